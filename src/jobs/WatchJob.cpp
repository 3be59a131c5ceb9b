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
// A batch that could not run as a whole (no room, no copy folder) is tried
// again this much later.
constexpr int kRetryMs = 60 * 1000;
constexpr size_t kForgetAtLeast = 4096;

// Passes everything on to the watch's view, and tells the watch of each
// file a batch handled or wrote, as it is right then, so that the watch
// knows it as its own.
class KeepingView : public TrimView {
 public:
  KeepingView(TrimView& view, std::function<void(const std::string&)> keep)
      : keep(std::move(keep)), view_(view) {}
  void SetHint(const std::string& text) override { view_.SetHint(text); }
  void SetGaugeMax(int max) override { view_.SetGaugeMax(max); }
  void SetGaugeProgress(int progress) override { view_.SetGaugeProgress(progress); }
  int GaugeProgress() const override { return view_.GaugeProgress(); }
  void ProcessMessages() override { view_.ProcessMessages(); }
  void FileDone(const FileReport& report) override {
    keep(report.source);
    if (!report.target.empty()) keep(report.target);
    view_.FileDone(report);
  }
  bool ShowsStatusLine() const override { return view_.ShowsStatusLine(); }
  bool ShowsBanner() const override { return view_.ShowsBanner(); }
  void SetIcon(const TBannerIcon* icon) override { view_.SetIcon(icon); }
  void Notice(const std::string& text) override { view_.Notice(text); }
  void BatchError(const std::string& text) override { view_.BatchError(text); }

  const std::function<void(const std::string&)> keep;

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
    int afterMs = 0;  // how long after seen it is looked at again
  };

  void FirstPass() {
    ForgetFolders();
    std::vector<std::string> paths = folders_;
    std::vector<SearchError> unread;
    std::vector<SkippedFile> skipped;
    TDropList found;
    PrepareDropList(&paths, &found, &unread, &skipped);
    for (const SkippedFile& s : skipped) view_.FileSkipped(s);
    for (const SearchError& e : unread) view_.FolderUnread(e);
    // A file still being written is left for when it is complete, and one
    // whose writers the system cannot tell of until it stays the same.
    TDropList list = Kept(found, [&](const std::string& path) {
      if (InCopyFolder(path)) return false;
      switch (platform::LookAtArrival(path)) {
        case platform::Arrival::kBusy:
          Expect(path, false, times_.pollMs);
          return false;
        case platform::Arrival::kUnsure:
          Expect(path, false, times_.quietMs);
          return false;
        default:
          return true;
      }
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
    KeepingView keeping(view_, [this](const std::string& name) { Remember(name); });
    view_.PassStarts();
    try {
      TrimDropList(list, keeping, options_);
    } catch (const ENoRoomError& e) {
      // Nothing of this batch was copied: told, and tried again later, when
      // room may have been made.
      BatchFailed(list, e.what());
    } catch (const ECopyFolderError& e) {
      BatchFailed(list, e.what());
    }
  }

  void BatchFailed(const TDropList& list, const std::string& why) {
    view_.BatchError(why);
    for (const TDropList::Entry& e : list) Expect(e.Path(), false, kRetryMs);
  }

  // A file a batch handled or wrote, as it is now. What is gone is
  // forgotten now and then, so that a watch of months keeps no more than
  // what is there.
  void Remember(const std::string& name) {
    platform::FileStamp stamp;
    if (!platform::GetFileStamp(name, stamp)) return;
    known_[stamp] = name;
    if (known_.size() < forgetAt_) return;
    for (auto it = known_.begin(); it != known_.end();) {
      platform::FileStamp now;
      if (platform::GetFileStamp(it->second, now) && now == it->first)
        ++it;
      else
        it = known_.erase(it);
    }
    forgetAt_ = std::max<size_t>(kForgetAtLeast, 2 * known_.size());
  }

  // Whether path lies in the copy folder, however either is spelled: the
  // copies go there, not into folders below it. Asked of each folder once
  // while a batch is gathered (ForgetFolders).
  bool InCopyFolder(const std::string& path) {
    if (copyFolder_.empty()) return false;
    const std::string folder = platform::ExtractFilePath(path);
    const auto known = inCopyFolder_.find(folder);
    if (known != inCopyFolder_.end()) return known->second;
    if (!copiesLookedUp_) copiesThere_ = platform::GetFileId(copyFolder_, copies_);
    copiesLookedUp_ = true;
    platform::FileId at;
    const bool in =
        copiesThere_ && platform::GetFileId(folder.empty() ? "." : folder, at) && at == copies_;
    return inCopyFolder_[folder] = in;
  }

  // Folders, the copy folder too, may have come or gone since.
  void ForgetFolders() {
    inCopyFolder_.clear();
    copiesLookedUp_ = false;
  }

  void Expect(const std::string& path, bool folder, int afterMs) {
    Pending& p = pending_[path];
    p.due = Clock::now() + std::chrono::milliseconds(afterMs);
    p.afterMs = afterMs;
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
    ForgetFolders();
    for (const auto& [path, p] : due) {
      if (p.folder)
        Search(path, list);
      else
        Consider(path, p, list);
    }
    if (!list.Empty()) Trim(list);
  }

  void Search(const std::string& folder, TDropList& list) {
    // Gone again already (made and removed at once): no news.
    if (platform::LookAtArrival(folder) != platform::Arrival::kFolder) return;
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
    if (InCopyFolder(path)) return;
    const platform::Arrival arrival = platform::LookAtArrival(path);
    switch (arrival) {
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
      case platform::Arrival::kUnsure:
      case platform::Arrival::kOther:
        break;
    }
    platform::FileStamp stamp;
    if (platform::GetFileStamp(path, stamp)) {
      if (known_.count(stamp)) return;
      // Changed since it was reported: a writer may still be at it. Where
      // the system cannot tell of writers, a file is taken only once it
      // has stayed the same for a while.
      const bool unsure = arrival == platform::Arrival::kUnsure;
      if (!(p.stamped && stamp == p.seen) && (p.stamped || unsure)) {
        Expect(path, false, unsure ? times_.quietMs : times_.settleMs);
        return;
      }
      if (unsure && p.afterMs < times_.quietMs) {
        Expect(path, false, times_.quietMs);
        return;
      }
      // A file in a folder that arrived is reported itself too, and a
      // folder named twice reports its files twice (on Windows).
      if (!taken_.insert(stamp.id).second) return;
    }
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
  platform::FileId copies_;  // the copy folder's, where copiesThere_
  bool copiesLookedUp_ = false, copiesThere_ = false;
  std::map<std::string, bool> inCopyFolder_;  // by folder, while a batch is gathered
  std::map<std::string, Pending> pending_;
  // The files the batches handled or wrote, as they were then, and a name
  // of each; forgotten once gone, looked at when there are forgetAt_.
  std::map<platform::FileStamp, std::string> known_;
  size_t forgetAt_ = kForgetAtLeast;
  std::set<platform::FileId> taken_;  // the files of the batch being gathered
};

}  // namespace

WatchEnd WatchFolders(const std::vector<std::string>& folders, WatchView& view,
                      const BatchOptions& options, const WatchTimes& times) {
  return Watch(folders, view, options, times).Run();
}
