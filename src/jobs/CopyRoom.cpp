#include "jobs/CopyRoom.h"

#include <map>

#include "platform/FileOps.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"

using platform::ExtractFilePath;

namespace {

int64_t InBlocks(int64_t bytes, int64_t block) {
  return block > 0 ? (bytes + block - 1) / block * block : bytes;
}

struct Need {
  platform::VolumeInfo volume;
  int64_t bytes = 0;
  int64_t reclaimed = 0;  // partial copies the batch removes there
};

}  // namespace

std::string SizeText(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  long double size = static_cast<long double>(bytes) / 1024;
  int unit = 0;
  while (unit < 3 && size >= 1023.95L) {
    size /= 1024;
    ++unit;
  }
  const auto tenths = static_cast<int64_t>(size * 10 + 0.5L);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
}

bool CopiesSurelyFit(const TDropList& sources, const std::string& folder) {
  std::map<std::string, platform::VolumeInfo> volumes;
  const auto volumeOf = [&](const std::string& path, platform::VolumeInfo** info) {
    auto known = volumes.find(path);
    if (known == volumes.end()) {
      platform::VolumeInfo asked;
      if (!platform::GetVolumeInfo(path, asked)) return false;
      known = volumes.emplace(path, asked).first;
    }
    *info = &known->second;
    return true;
  };
  std::map<uint64_t, std::pair<int64_t, int64_t>> needs;  // volume -> need, free
  for (const TDropList::Entry& entry : sources) {
    const std::string path = entry.Path();
    const std::string from = entry.folder ? *entry.folder : ExtractFilePath(path);
    platform::VolumeInfo *source, *target;
    if (!volumeOf(from, &source) || !volumeOf(folder.empty() ? from : folder, &target))
      return false;
    auto& [need, room] = needs[target->id];
    room = target->freeBytes;
    // A copy that shares the source's blocks takes no room: its size is not
    // even asked.
    if (target->sharesBlocks && source->id == target->id) continue;
    const int64_t size = platform::FileSizeOf(path);
    if (size < 0) continue;  // the batch reports it
    need += InBlocks(size, target->blockSize);
  }
  for (const auto& [id, figures] : needs)
    if (figures.first > figures.second) return false;
  return true;
}

void CheckRoom(const std::vector<FileReport>& plan) {
  std::map<std::string, platform::VolumeInfo> folders;  // asked once each
  const auto volumeOf = [&](const std::string& folder, platform::VolumeInfo* info) {
    auto known = folders.find(folder);
    if (known == folders.end()) {
      platform::VolumeInfo asked;
      if (!platform::GetVolumeInfo(folder, asked)) asked.freeBytes = -1;
      known = folders.emplace(folder, asked).first;
    }
    *info = known->second;
    return info->freeBytes >= 0;
  };
  std::map<uint64_t, Need> needs;
  for (const FileReport& r : plan) {
    if (r.kind != FileReport::Kind::kResult || r.result == trFailed || r.target.empty() ||
        r.alreadyThere || r.sizeAfter < 0)
      continue;
    const std::string folder = ExtractFilePath(r.target);
    platform::VolumeInfo target, source;
    // Where the file system cannot be asked, the copy finds out itself.
    if (!volumeOf(folder, &target)) continue;
    auto [it, added] = needs.try_emplace(target.id);
    Need& need = it->second;
    if (added) {
      need.volume = target;
      for (const std::string& name : platform::RemoveAbandonedPartials(folder, /*dryRun=*/true))
        need.reclaimed += std::max<int64_t>(0, platform::FileSizeOf(folder + name));
    }
    int64_t bytes = r.sizeAfter;
    if (target.sharesBlocks && volumeOf(ExtractFilePath(r.source), &source) &&
        source.id == target.id)
      bytes -= std::min(bytes, std::max<int64_t>(0, r.sizeBefore));
    need.bytes += InBlocks(bytes, target.blockSize);
  }
  for (const auto& [id, need] : needs) {
    const int64_t room = need.volume.freeBytes + need.reclaimed;
    if (need.bytes > room)
      throw ENoRoomError("needs " + SizeText(need.bytes) + " on " + need.volume.mountPoint + ", " +
                         SizeText(room) + (room == 1 ? " is" : " are") +
                         " free: nothing was copied");
  }
}
