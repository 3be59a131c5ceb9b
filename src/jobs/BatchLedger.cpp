#include "jobs/BatchLedger.h"

#include <algorithm>

#include "core/TitleName.h"
#include "jobs/TargetName.h"
#include "platform/Errors.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using platform::ExtractFilePath;

namespace batch {

namespace {

// Relative in the plain sense: no delimiter first and, on Windows, no drive.
bool PlainRelative(const std::string& path) {
  return !path.empty() && !platform::IsPathDelimiter(path, 0) &&
         !(platform::kPathDelim == '\\' && path.size() > 1 && path[1] == ':');
}

std::string CurrentFolder() {
  std::string folder = platform::ExpandFileName("x");
  folder.pop_back();
  return folder;
}

}  // namespace

std::string PathKey(const std::string& path, const std::string& base) {
  const std::string full =
      !base.empty() && PlainRelative(path) ? base + path : platform::ExpandFileName(path);
  // The drive ("C:") of a Windows path is never folded away.
  const size_t keep = platform::IsPathDelimiter(full, 0) ? 0 : 1;
  // Built in place, part by part: where each part starts (its delimiter
  // included) is all ".." needs to take one back. Asked twice for each
  // copy, so no list of parts is made.
  std::string key = keep ? std::string() : std::string(1, platform::kPathDelim);
  key.reserve(full.size() + 1);
  std::vector<size_t> starts;
  starts.reserve(static_cast<size_t>(std::count(full.begin(), full.end(), platform::kPathDelim)) +
                 1);
  for (size_t start = 0; start <= full.size();) {
    size_t end = start;
    while (end < full.size() && !platform::IsPathDelimiter(full, end)) ++end;
    const size_t length = end - start;
    const char* part = full.data() + start;
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      if (starts.size() > keep) {
        key.resize(starts.back());
        starts.pop_back();
      }
    } else if (length > 0 && !(length == 1 && part[0] == '.')) {
      starts.push_back(key.size());
      if (starts.size() > 1) key += platform::kPathDelim;
      key.append(part, length);
    }
    start = end + 1;
  }
  return platform::kNamesIgnoreCase ? platform::FoldCase(key) : key;
}

BatchLedger::BatchLedger(const TDropList& sources, bool dryRun)
    : sources_(sources), dryRun_(dryRun), base_(CurrentFolder()) {}

platform::NameCase BatchLedger::CaseOf(const std::string& folder) const {
  if (platform::kNamesIgnoreCase) return platform::NameCase::kIgnored;
  const std::string key = PathKey(folder.empty() ? "." : folder, base_);
  const auto known = case_.find(key);
  if (known != case_.end()) return known->second;
  return case_[key] = platform::FolderCase(folder);
}

std::string BatchLedger::Key(const std::string& path) const {
  std::string key = PathKey(path, base_);
  if (!platform::kNamesIgnoreCase &&
      CaseOf(ExtractFilePath(path)) != platform::NameCase::kSensitive)
    key = platform::FoldCase(key);
  return key;
}

std::string BatchLedger::CopyRefusal(const platform::FileId& sourceId, const std::string& target,
                                     platform::FileInFolder place, platform::NameUse& seen) {
  seen = platform::NameUse::kOther;
  const auto planned = planned_.find(KeyOf(target));
  if (planned != planned_.end()) return WrittenBefore(target, planned->second);
  platform::FileId id;
  seen = platform::LookUpName(target, id, place);
  if (seen != platform::NameUse::kNames) return std::string();
  if (id == sourceId)
    throw platform::EFCreateError("Cannot create file \"" + platform::ExpandFileName(target) +
                                  "\". The copy would be the ROM itself.");
  const auto& writtenIds = WrittenIds();
  const auto written = writtenIds.find(id);
  if (written != writtenIds.end()) return WrittenBefore(target, written->second);
  if (!SourceIds().count(id)) return std::string();
  return "not written: " + Quote(target) + " is one of this batch's sources";
}

platform::FileInFolder BatchLedger::TargetPlace(const std::string& target) {
  const std::string folder = platform::ExtractFilePath(target);
  if (!targetFolder_ || folder != targetFolderPath_) {
    // The path is stored after the folder is opened, so if opening throws, both members still
    // describe the previous folder.
    targetFolder_ = std::make_unique<platform::TFolder>(folder);
    targetFolderPath_ = folder;
  }
  targetName_ = platform::ExtractFileName(target);
  return {targetFolder_.get(), targetName_.c_str()};
}

void BatchLedger::CopyWritten(const std::string& source, const std::string& target, bool written) {
  planned_[KeyOf(target)] = source;
  if (!written) foundThere_.insert(KeyOf(target));
  if (!dryRun_) unasked_.emplace_back(target, source);
}

const std::string& BatchLedger::KeyOf(const std::string& target) {
  if (target != lastTarget_ || lastKey_.empty()) {
    lastKey_ = Key(target);
    lastTarget_ = target;
  }
  return lastKey_;
}

const std::map<platform::FileId, std::string>& BatchLedger::WrittenIds() {
  platform::FileId id;
  // A copy that can no longer be identified drops out here, as the queue is cleared afterwards.
  // When two copies share an identity, emplace keeps the earlier source.
  for (const auto& [target, source] : unasked_)
    if (platform::GetFileId(target, id)) written_.emplace(id, source);
  unasked_.clear();
  return written_;
}

std::string BatchLedger::SameFileAs(const platform::FileId& id, const std::string& source,
                                    bool named) {
  if (named) {
    const auto [it, added] = named_.emplace(id, source);
    return added ? std::string() : it->second;
  }
  const auto it = named_.find(id);
  return it == named_.end() ? std::string() : it->second;
}

std::string BatchLedger::RenamedAwayFrom(const std::string& source) const {
  if (renamedFrom_.empty()) return std::string();
  const auto it = renamedFrom_.find(Key(source));
  return it == renamedFrom_.end() ? std::string() : it->second;
}

bool BatchLedger::NameTaken(const std::string& path) const {
  const std::string key = Key(path);
  if (taken_.count(key)) return true;
  if (vacated_.count(key)) return false;
  return platform::KindOf(path) != platform::EntryKind::kNone;
}

void BatchLedger::Renamed(const std::string& from, const std::string& to, bool isRom) {
  if (dryRun_) {
    taken_.erase(Key(from));
    vacated_.insert(Key(from));
    vacated_.erase(Key(to));
    taken_.insert(Key(to));
  } else if (isRom) {
    // Still one of the sources under its new name.
    renamedSources_.push_back(to);
    renamedFrom_.emplace(Key(from), from);
    platform::FileId id;
    if (sourceIdsKnown_ && platform::GetFileId(to, id)) sourceIds_.insert(id);
  }
  auto fromIndex = saves_.find(PathKey(platform::ExtractFilePath(from), base_));
  if (fromIndex != saves_.end()) {
    auto& names =
        fromIndex->second.names[platform::AsciiLowerCase(platform::ExtractFileName(from))];
    names.erase(std::remove(names.begin(), names.end(), platform::ExtractFileName(from)),
                names.end());
  }
  auto toIndex = saves_.find(PathKey(platform::ExtractFilePath(to), base_));
  if (toIndex != saves_.end())
    toIndex->second.names[platform::AsciiLowerCase(platform::ExtractFileName(to))].push_back(
        platform::ExtractFileName(to));
}

std::vector<std::string> BatchLedger::SavesIn(const std::string& folder, FolderSaves& index,
                                              const std::string& want) {
  const auto& names = index.names[platform::AsciiLowerCase(want)];
  std::vector<std::string> found;
  for (const std::string& name : names) {
    if (name == want) return {folder + name};
    found.push_back(folder + name);
  }
  return found;
}

std::vector<BatchLedger::SavePlace> BatchLedger::SavePlacesOf(const std::string& rom) {
  const std::string folder = ExtractFilePath(rom);
  const std::string want = ExtractBaseName(rom) + kSaveExt;
  std::vector<SavePlace> places(1);
  FolderSaves& beside = SaveIndex(folder);
  places[0] = {folder, SavesIn(folder, beside, want), beside.error};
  if (!beside.savesFolder.empty()) {
    const std::string saves = folder + beside.savesFolder + platform::kPathDelim;
    FolderSaves& inSaves = SaveIndex(saves);
    places.push_back({saves, SavesIn(saves, inSaves, want), inSaves.error});
  }
  return places;
}

std::vector<std::string> BatchLedger::RomsSharingSaves(const std::string& rom) {
  const std::string folder = ExtractFilePath(rom);
  FolderSaves& index = SaveIndex(folder);
  std::vector<std::string> others;
  for (const std::string& name :
       index.names[platform::AsciiLowerCase(ExtractBaseName(rom)) + kRomExt])
    if (name != platform::ExtractFileName(rom)) others.push_back(folder + name);
  return others;
}

BatchLedger::FolderSaves& BatchLedger::SaveIndex(const std::string& folder) {
  auto [it, added] = saves_.try_emplace(PathKey(folder, base_));
  if (added) {
    FolderSaves& saves = it->second;
    for (const platform::FoundEntry e : platform::FindEntries(folder, "*", &saves.error)) {
      if (e.isDirectory) {
        // The launchers' folder, in the spelling the folder has; "saves"
        // itself where two spellings are there.
        if (!e.isLinkedFolder && platform::SameTextAscii(std::string(e.name), "saves") &&
            saves.savesFolder != "saves")
          saves.savesFolder = std::string(e.name);
        continue;
      }
      const std::string lower = platform::AsciiLowerCase(std::string(e.name));
      const std::string ext = platform::ExtractFileExt(lower);
      if (ext == kSaveExt || ext == kRomExt) saves.names[lower].emplace_back(e.name);
    }
  }
  return it->second;
}

const std::set<platform::FileId>& BatchLedger::SourceIds() {
  if (!sourceIdsKnown_) {
    // Sources that cannot be identified are passed over and not tried again on later calls.
    sourceIdsKnown_ = true;
    platform::FileId id;
    for (const TDropList::Entry& source : sources_)
      if (platform::GetFileId(source.Path(), id)) sourceIds_.insert(id);
    for (const std::string& source : renamedSources_)
      if (platform::GetFileId(source, id)) sourceIds_.insert(id);
  }
  return sourceIds_;
}

std::string BatchLedger::WrittenBefore(const std::string& target, const std::string& source) const {
  // A target that held its copy already was not written either.
  if (foundThere_.count(Key(target)))
    return "not written: " + Quote(target) + " holds the copy of " + Quote(source) +
           ", found there earlier in this batch";
  return "not written: " + Quote(target) + (dryRun_ ? " would be" : " was") + " written from " +
         Quote(source) + " earlier in this batch";
}

}  // namespace batch
