// Files, ROM images and collections the lines work on.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runner/Runner.h"

namespace ndst_bench {

namespace {

void PutU32(std::vector<unsigned char>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// The checks before a cut read the file table, as they read a real image's.
std::vector<unsigned char> RomHeader(uint32_t usedSize, unsigned char capacityByte) {
  constexpr uint32_t kFat = 0x200, kFiles = 16;
  std::vector<unsigned char> h(kFat + kFiles * 8, 0);
  std::memcpy(&h[0x00], "NDSTBENCH", 9);
  std::memcpy(&h[0x0C], "ABCE", 4);
  h[0x14] = capacityByte;  // 0x09: a 64 MiB chip; the banner offset at 0x68 stays 0: no banner
  PutU32(h, 0x20, 0x400);  // ARM9
  PutU32(h, 0x2C, 0x800);
  PutU32(h, 0x30, 0xC00);  // ARM7
  PutU32(h, 0x3C, 0x400);
  PutU32(h, 0x48, kFat);
  PutU32(h, 0x4C, kFiles * 8);
  PutU32(h, 0x80, usedSize);
  for (uint32_t i = 0; i < kFiles; ++i) {
    PutU32(h, kFat + 8 * i, 0x1000 + i * 0x200);
    PutU32(h, kFat + 8 * i + 4, 0x1000 + i * 0x200 + 0x100);
  }
  uint16_t crc = 0xFFFF;  // CRC-16/MODBUS of bytes 0..0x15D, at 0x15E
  for (size_t i = 0; i < 0x15E; ++i) {
    crc ^= h[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  h[0x15E] = static_cast<unsigned char>(crc);
  h[0x15F] = static_cast<unsigned char>(crc >> 8);
  return h;
}

void MakeSparseRom(int dfd, const std::string& name, const std::vector<unsigned char>& header,
                   off_t size) {
  const int fd = openat(dfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw SysError("cannot create " + name);
  const bool ok = pwrite(fd, header.data(), header.size(), 0) == ssize_t(header.size()) &&
                  ftruncate(fd, size) == 0;
  const int e = errno;
  close(fd);
  errno = e;
  if (!ok) throw SysError("cannot write " + name);
}

void MakeEmptyFile(int dfd, const std::string& name) {
  if (mknodat(dfd, name.c_str(), S_IFREG | 0644, 0) != 0) throw SysError("cannot create " + name);
}

int MakeFolderAt(int dfd, const std::string& name) {
  if (mkdirat(dfd, name.c_str(), 0755) != 0) throw SysError("cannot create " + name);
  const int fd = openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw SysError("cannot open " + name);
  return fd;
}

// Names are deleted while reading and the folder read again until it is
// empty: no list of names is kept, so the runner stays small (a child it
// forks starts as a copy of it). A pass that removes nothing ends it, so an
// entry that cannot go stops no one.
bool RemoveAt(int dfd, const char* name) {
  struct stat st;
  if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dfd, name, 0) == 0;
  const int fd = openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* dir = fdopendir(fd)) {
      for (bool removed = true; removed;) {
        removed = false;
        rewinddir(dir);
        while (dirent* e = readdir(dir)) {
          if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
          if (RemoveAt(fd, e->d_name)) removed = true;
        }
      }
      closedir(dir);
    } else {
      close(fd);
    }
  }
  return unlinkat(dfd, name, AT_REMOVEDIR) == 0;
}

void RemoveTree(const std::string& path) {
  RemoveAt(AT_FDCWD, path.c_str());
}

void WriteFile(const std::string& path, const std::string& text) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0 || write(fd.get(), text.data(), text.size()) != ssize_t(text.size()))
    throw SysError("cannot write " + path);
}

std::string Tail(const std::string& path, size_t count) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) return std::string();
  const off_t from = st.st_size > off_t(count) ? st.st_size - off_t(count) : 0;
  std::string text(size_t(st.st_size - from), '\0');
  const ssize_t n = pread(fd.get(), &text[0], text.size(), from);
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

off_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string FileSystemName(const std::string& path) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return "?";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x01021994:
      return "tmpfs";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x794C7630:
      return "overlayfs";
    case 0x2FC12FC1:
      return "zfs";
    case 0xF2F52010:
      return "f2fs";
    default:
      return "other";
  }
}

void SyncFileSystem(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) syncfs(fd.get());
}

// --- ROM images and collections ---------------------------------------------------

void MakeFlatRoms(const std::string& dir, int count) {
  RemoveTree(dir);
  if (mkdir(dir.c_str(), 0755) != 0) throw SysError("cannot create " + dir);
  Fd dfd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::vector<unsigned char> header = RomHeader(kSmallRomUsed);
  char name[32];
  for (int i = 0; i < count; ++i) {
    CheckStop();
    std::snprintf(name, sizeof name, "rom%05d.nds", i);
    MakeSparseRom(dfd.get(), name, header, kSmallRomSize);
  }
}

void CheckTrimmed(const std::string& dir, int count, const std::string& who) {
  char name[32];
  Fd dfd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "rom%05d.nds", i);
    struct stat st {};
    if (fstatat(dfd.get(), name, &st, 0) != 0 || st.st_size != kSmallRomUsed)
      throw std::runtime_error(who + " left " + name + " at " +
                               std::to_string(static_cast<long long>(st.st_size)) + " bytes, not " +
                               std::to_string(kSmallRomUsed));
  }
}

void MakeCollection(const std::string& dir, int sets, int parts, int romsPerPart,
                    int othersPerPart) {
  RemoveTree(dir);
  if (mkdir(dir.c_str(), 0755) != 0) throw SysError("cannot create " + dir);
  Fd top(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::vector<unsigned char> header = RomHeader(kSmallRomUsed);
  static const char* const kOther[] = {"sav", "png", "txt", "sav"};
  char name[32];
  for (int set = 0; set < sets; ++set) {
    std::snprintf(name, sizeof name, "set%02d", set);
    Fd setFd(MakeFolderAt(top.get(), name));
    for (int part = 0; part < parts; ++part) {
      CheckStop();
      std::snprintf(name, sizeof name, "part%d", part);
      Fd partFd(MakeFolderAt(setFd.get(), name));
      for (int i = 0; i < romsPerPart; ++i) {
        std::snprintf(name, sizeof name, i % 10 ? "game%03d.nds" : "GAME%03d.NDS", i);
        MakeSparseRom(partFd.get(), name, header, kSmallRomSize);
      }
      for (int i = 0; i < othersPerPart; ++i) {
        std::snprintf(name, sizeof name, "game%03d.%s", i, kOther[i % 4]);
        MakeEmptyFile(partFd.get(), name);
      }
    }
  }
}

void MakeRomImage(const std::string& path, off_t size, uint32_t used, uint8_t capacityByte,
                  Fill fill) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw SysError("cannot create " + path);
  const off_t written = fill == Fill::kWritten ? size : std::min<off_t>(size, used);
  std::vector<unsigned char> chunk(1 << 20);
  for (off_t at = 0; at < written; at += off_t(chunk.size())) {
    CheckStop();
    const size_t n = size_t(std::min<off_t>(written - at, off_t(chunk.size())));
    for (size_t i = 0; i < n; ++i)
      chunk[i] = at + off_t(i) < used ? static_cast<unsigned char>((at + i) * 7 + 1) : 0xFF;
    if (at == 0) {
      const std::vector<unsigned char> header = RomHeader(used, capacityByte);
      std::copy(header.begin(), header.end(), chunk.begin());
    }
    if (pwrite(fd.get(), chunk.data(), n, at) != ssize_t(n)) throw SysError("cannot write " + path);
  }
  if (written < size && ftruncate(fd.get(), size) != 0) throw SysError("cannot write " + path);
  if (fsync(fd.get()) != 0) throw SysError("cannot write " + path);
}

}  // namespace ndst_bench
