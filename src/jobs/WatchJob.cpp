#include "jobs/WatchJob.h"

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "core/DropList.h"
#include "core/TrimSetup.h"
#include "jobs/CopyFolder.h"
#include "jobs/CopyRoom.h"
#include "jobs/DropBatch.h"
#include "platform/FileOps.h"
#include "platform/FindFiles.h"
#include "platform/FolderWatch.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kRomPattern[] = "*.nds";

// Passes everything on to the watch's view, and keeps the names each batch
// reports, whose files the watch then knows as its own.
class KeepingView : public TrimView {
 public:
  explicit KeepingView(TrimView& view) : view_(view) {}
  void SetHint(const std::string& text) override { view_.SetHint(text); }
  void SetGaugeMax(int max) override { view_.SetGaugeMax(max); }
  void SetGaugeProgress(int progress) override { view_.SetGaugeProgress(progress); }
  int GaugeProgress() const override { return view_.GaugeProgress(); }
  void ProcessMessages() override { view_.ProcessMessages(); }
  void FileDone(const FileReport& report) override {
    names.push_back(report.source);
    if (!report.target.empty()) names.push_back(report.target);
    view_.FileDone(report);
  }
  bool ShowsStatusLine() const override { return view_.ShowsStatusLine(); }
  bool ShowsBanner() const override { return view_.ShowsBanner(); }
  void SetIcon(const TBannerIcon* icon) override { view_.SetIcon(icon); }
  void Notice(const std::string& text) override { view_.Notice(text); }
  void BatchError(const std::string& text) override { view_.BatchError(text); }

  std::vector<std::string> names;

 private:
  TrimView& view_;
};

class Watch {
 public:
  Watch(const std::vector<std::string>& folders, WatchView& view, const BatchOptions& options,
        const WatchTimes& times)
      : folders_(folders),
        view_(view),
        options_(options),
        times_(times),
        subfolders_(TrimSetup.IncludeSubDirs),
        watch_(subfolders_) {
    options_.stopRequested = &platform::StopRequested;
    // The copies go there: what appears in it is ours, whoever watches it.
    if (TrimSetup.Mode >= tmTrimAndCopy) copyFolder_ = TrimSetup.CopyDest;
  }

  WatchEnd Run() {
    // Watched before the first batch: what arrives while it runs is seen.
    for (const std::string& folder : folders_) watch_.Add(folder);
    FirstPass();
    view_.Watching(folders_, subfolders_);
    while (!platform::StopRequested()) {
      for (const platform::FolderChange& change : watch_.Wait(WaitMs())) Take(change);
      if (watch_.Watched() == 0) return WatchEnd::kNoFolderLeft;
      if (!platform::StopRequested()) HandleDue();
    }
    return WatchEnd::kStopped;
  }

 private:
  struct Pending {
    Clock::time_point due;
    bool folder = false;
    bool stamped = false;  // seen holds the file as it was when last reported
    platform::FileStamp seen;
  };

  void FirstPass() {
    std::vector<std::string> paths = folders_;
    std::vector<SearchError> unread;
    std::vector<SkippedFile> skipped;
    TDropList found;
    PrepareDropList(&paths, &found, &unread, &skipped);
    for (const SkippedFile& s : skipped) view_.FileSkipped(s);
    for (const SearchError& e : unread) view_.FolderUnread(e);
    // A file still being written is left for when it is complete; the
    // watch will tell.
    TDropList list = Kept(found, [&](const std::string& path) {
      if (InCopyFolder(path)) return false;
      if (platform::LookAtArrival(path) != platform::Arrival::kBusy) return true;
      Expect(path, false, times_.pollMs);
      return false;
    });
    Trim(list);
    view_.FirstPassDone();
  }

  // The entries for which keep holds, in their order.
  static TDropList Kept(const TDropList& list,
                        const std::function<bool(const std::string&)>& keep) {
    TDropList kept;
    const std::string* folder = nullptr;
    for (const TDropList::Entry& e : list) {
      if (!keep(e.Path())) continue;
      if (!e.folder) {
        kept.AddNamed(e.name);
        continue;
      }
      if (e.folder != folder) kept.BeginFolder(*e.folder);
      folder = e.folder;
      kept.AddFound(e.name, e.plainFile);
    }
    return kept;
  }

  void Trim(const TDropList& list) {
    KeepingView keeping(view_);
    view_.PassStarts();
    try {
      TrimDropList(list, keeping, options_);
    } catch (const ENoRoomError& e) {
      // Nothing of this batch was copied; the watch goes on, and room made
      // meanwhile serves the next.
      view_.BatchError(e.what());
    } catch (const ECopyFolderError& e) {
      view_.BatchError(e.what());
    } catch (...) {
      Remember(keeping.names);
      throw;
    }
    Remember(keeping.names);
  }

  // What a batch handled or wrote, as it is now.
  void Remember(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      platform::FileStamp stamp;
      if (platform::GetFileStamp(name, stamp)) known_.insert(stamp);
    }
  }

  // Whether path lies in the copy folder, however either is spelled.
  bool InCopyFolder(const std::string& path) const {
    platform::FileId copies, at;
    if (copyFolder_.empty() || !platform::GetFileId(copyFolder_, copies)) return false;
    std::string folder = platform::ExtractFilePath(path);
    for (int depth = 0; depth < 256 && !folder.empty(); ++depth) {
      if (platform::GetFileId(folder, at) && at == copies) return true;
      // The folder above: drop the delimiter, then the last name.
      const std::string up = platform::ExtractFilePath(folder.substr(0, folder.size() - 1));
      if (up == folder) break;
      folder = up;
    }
    return false;
  }

  void Expect(const std::string& path, bool folder, int afterMs) {
    Pending& p = pending_[path];
    p.due = Clock::now() + std::chrono::milliseconds(afterMs);
    p.folder = p.folder || folder;
    if (!p.folder) p.stamped = platform::GetFileStamp(path, p.seen);
  }

  void Take(const platform::FolderChange& change) {
    using Kind = platform::FolderChange::Kind;
    switch (change.kind) {
      case Kind::kFile:
        if (platform::MatchesMask(platform::ExtractFileName(change.path), kRomPattern))
          Expect(change.path, false, times_.settleMs);
        break;
      case Kind::kFolder:
        // A folder that arrives holds what a search of it finds.
        if (subfolders_) Expect(change.path, true, times_.settleMs);
        break;
      case Kind::kGone:
        view_.FolderGone(change.path);
        break;
      case Kind::kUnwatched:
        view_.FolderUnread({change.path, "cannot watch it: " + change.message});
        break;
      case Kind::kOverflow:
        for (const std::string& folder : folders_) Expect(folder, true, times_.settleMs);
        break;
    }
  }

  int WaitMs() const {
    if (pending_.empty()) return -1;
    Clock::time_point first = Clock::time_point::max();
    for (const auto& [path, p] : pending_) first = std::min(first, p.due);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()) + 1);
  }

  // The arrivals whose time has come, as one batch.
  void HandleDue() {
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<std::string, Pending>> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->second.due > now) {
        ++it;
        continue;
      }
      due.emplace_back(it->first, it->second);
      it = pending_.erase(it);
    }
    TDropList list;
    taken_.clear();
    for (const auto& [path, p] : due) {
      if (p.folder)
        Search(path, list);
      else
        Consider(path, p, list);
    }
    if (!list.Empty()) Trim(list);
  }

  void Search(const std::string& folder, TDropList& list) {
    TDropList found;
    std::vector<SearchError> unread;
    std::vector<SkippedFile> skipped;
    SearchFiles(folder, found, kRomPattern, subfolders_, &unread, &skipped);
    for (const SkippedFile& s : skipped) view_.FileSkipped(s);
    for (const SearchError& e : unread) view_.FolderUnread(e);
    for (const TDropList::Entry& e : found) Consider(e.Path(), Pending(), list);
  }

  // A name that arrived, taken into the batch once it is a file that is
  // complete and new to the watch.
  void Consider(const std::string& path, const Pending& p, TDropList& list) {
    // A file in a folder that arrived is reported itself too.
    if (taken_.count(path) || InCopyFolder(path)) return;
    switch (platform::LookAtArrival(path)) {
      case platform::Arrival::kNone:
        return;
      case platform::Arrival::kLink:
        view_.FileSkipped({path, platform::kFoundLinkReason, /*failure=*/false});
        return;
      case platform::Arrival::kFolder:
        if (subfolders_) Expect(path, true, 0);
        return;
      case platform::Arrival::kBusy:
        Expect(path, false, times_.pollMs);
        return;
      case platform::Arrival::kFile:
      case platform::Arrival::kOther:
        break;
    }
    platform::FileStamp stamp;
    if (platform::GetFileStamp(path, stamp)) {
      if (known_.count(stamp)) return;
      // Changed since it was reported: a writer that the system cannot
      // tell of may still be at it.
      if (p.stamped && !(stamp == p.seen)) {
        Expect(path, false, times_.settleMs);
        return;
      }
    }
    taken_.insert(path);
    list.BeginFolder(platform::ExtractFilePath(path));
    list.AddFound(platform::ExtractFileName(path), false);
  }

  const std::vector<std::string> folders_;
  WatchView& view_;
  BatchOptions options_;
  const WatchTimes times_;
  const bool subfolders_;
  platform::TFolderWatch watch_;
  std::string copyFolder_;
  std::map<std::string, Pending> pending_;
  std::set<platform::FileStamp> known_;
  std::set<std::string> taken_;  // the paths of the batch being gathered
};

}  // namespace

WatchEnd WatchFolders(const std::vector<std::string>& folders, WatchView& view,
                      const BatchOptions& options, const WatchTimes& times) {
  return Watch(folders, view, options, times).Run();
}
