// Trimmed and restored copies on file systems of their own: blocks shared
// with the source where the file system can share them, even on a disk too
// full for a copy of its own; elsewhere the space reserved first, so a full
// disk fails before any data is written and leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/NDSRom.h"
#include "core/TrimSetup.h"
#include "jobs/CopyRoom.h"
#include "jobs/DropBatch.h"
#include "platform/Errors.h"
#include "support/LoopMount.h"
#include "support/RecordingView.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

// Bytes of the file that lie in blocks another file shares.
int64_t SharedBytes(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  constexpr unsigned kExtents = 256;
  std::vector<char> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = kExtents;
  int64_t shared = 0;
  if (ioctl(fd, FS_IOC_FIEMAP, map) == 0)
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
      if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED)
        shared += static_cast<int64_t>(map->fm_extents[i].fe_length);
  close(fd);
  return shared;
}

int64_t FreeBytes(const std::string& folder) {
  struct statvfs fs;
  return statvfs(folder.c_str(), &fs) == 0 ? int64_t(fs.f_bavail) * int64_t(fs.f_frsize) : -1;
}

// Takes about all but `leave` bytes of the free space, in smaller pieces
// where the file system's estimate of it was too kind.
void FillUpTo(const std::string& folder, int64_t leave) {
  const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  int64_t at = 0;
  for (int64_t take = FreeBytes(folder) - leave; fd >= 0 && take >= (1 << 20);) {
    if (fallocate(fd, 0, at, take) == 0)
      at += take;
    else
      take /= 2;
    take = std::min(take, FreeBytes(folder) - leave);
  }
  if (fd >= 0) close(fd);
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(dir);
  }
  return names;
}

// 12 MiB in use (not a whole number of blocks) of a 16 MiB retail image.
constexpr uint32_t kUsed = (12u << 20) + 0x1234;
constexpr uint8_t kCapacity16MiB = 7;

// A retail image on a file system of its own of the kind the parameter names.
class CopiesSharingBlocks : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fs_ = std::make_unique<LoopMount>(dir_.path(), GetParam(), 320 << 20);
    if (!fs_->Reason().empty()) GTEST_SKIP() << fs_->Reason();
    folder_ = fs_->Folder();
    ASSERT_TRUE(WriteRom(folder_ + "/g.nds", RetailRom(kUsed, kCapacity16MiB)));
    image_ = ReadAll(folder_ + "/g.nds");
  }
  void TearDown() override { fs_.reset(); }  // unmounted before the folder goes

  TestDir dir_;
  std::unique_ptr<LoopMount> fs_;
  std::string folder_, image_;
};

TEST_P(CopiesSharingBlocks, TrimmedAndRestoredCopiesShareTheSourcesBlocks) {
  {
    TNDSRom rom(folder_ + "/g.nds", /*readOnly=*/true);
    ASSERT_EQ(rom.TrimToFile(folder_ + "/t.nds"), trOK);
  }
  EXPECT_EQ(ReadAll(folder_ + "/t.nds"), image_.substr(0, kUsed + kSecureMargin));
  // All but the block the copy ends in, which the cut made its own.
  EXPECT_GE(SharedBytes(folder_ + "/t.nds"), int64_t{kUsed} - 65536);
  {
    TNDSRom rom(folder_ + "/t.nds", /*readOnly=*/true);
    ASSERT_EQ(rom.RestoreToFile(folder_ + "/r.nds"), trOK);
  }
  EXPECT_TRUE(ReadAll(folder_ + "/r.nds") == image_);
  EXPECT_GE(SharedBytes(folder_ + "/r.nds"), int64_t{kUsed} - 65536);
}

// A copy of its own would not fit; shared blocks cost next to nothing.
TEST_P(CopiesSharingBlocks, ACopyNeedsNoRoomForWhatItShares) {
  FillUpTo(folder_, 4 << 20);
  ASSERT_LT(FreeBytes(folder_), int64_t{kUsed});
  {
    TNDSRom rom(folder_ + "/g.nds", /*readOnly=*/true);
    EXPECT_EQ(rom.TrimToFile(folder_ + "/t.nds"), trOK);
  }
  EXPECT_EQ(ReadAll(folder_ + "/t.nds"), image_.substr(0, kUsed + kSecureMargin));
}

// A source cut short meanwhile by a program that ignores our lock gives no
// copy that claims to be whole: the clone is checked against what it made.
// The copy of a trimmed image clones up to the source's end, that of a
// padded one a range short of it.
TEST_P(CopiesSharingBlocks, ASourceCutShortMeanwhileGivesNoCopy) {
  {
    TNDSRom rom(folder_ + "/g.nds", /*readOnly=*/true);
    ASSERT_EQ(rom.TrimToFile(folder_ + "/t.nds"), trOK);
  }
  for (const char* source : {"/t.nds", "/g.nds"}) {
    SCOPED_TRACE(source);
    TNDSRom rom(folder_ + source, /*readOnly=*/true);
    ASSERT_EQ(truncate((folder_ + source).c_str(), kUsed / 2), 0);
    try {
      EXPECT_EQ(rom.TrimToFile(folder_ + "/again.nds"), trFailed);
    } catch (const platform::EReadError&) {
      // the source ended before the copy did: as good a refusal
    }
    EXPECT_EQ(access((folder_ + "/again.nds").c_str(), F_OK), -1);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CopiesSharingBlocks, ::testing::Values("xfs", "btrfs"));

// tmpfs shares no blocks: each copy is reserved whole before it is written.
TEST(CopiesOfTheirOwn, OnAFullDiskFailBeforeAnyDataAndLeaveTheTargetAsItWas) {
  TestDir dir;
  LoopMount fs(dir.path(), "tmpfs", 1 << 20);
  if (!fs.Reason().empty()) GTEST_SKIP() << fs.Reason();
  const std::string folder = fs.Folder();
  ASSERT_TRUE(WriteRom(dir / "g.nds", RetailRom(3u << 20, 5)));  // 4 MiB, 3 in use
  ASSERT_TRUE(WriteAll(dir / "trimmed.nds", ReadAll(dir / "g.nds").substr(0, (3u << 20) + 512)));
  const int64_t free = FreeBytes(folder);
  for (const bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "restore" : "trim");
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(existing ? "over an older file" : "a new name");
      const std::string target = folder + "/out.nds";
      if (existing) {
        ASSERT_TRUE(WriteAll(target, "an older copy"));
      }
      TNDSRom rom(dir / (restore ? "trimmed.nds" : "g.nds"), /*readOnly=*/true);
      try {
        if (restore)
          rom.RestoreToFile(target);
        else
          rom.TrimToFile(target);
        ADD_FAILURE() << "no error on a full disk";
      } catch (const platform::EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
      }
      EXPECT_EQ(Entries(folder),
                existing ? std::vector<std::string>{"out.nds"} : std::vector<std::string>{});
      if (existing) {
        EXPECT_EQ(ReadAll(target), "an older copy");
      }
      RemoveFile(target);
      EXPECT_EQ(FreeBytes(folder), free);
    }
  }
}

// The window's batch stops at errors: copies that do not fit raise before
// the first file, and the window shows the error in its box.
TEST(CopiesOfTheirOwn, ABatchWhoseCopiesDoNotFitRaisesBeforeItWrites) {
  TestDir dir;
  SettingsGuard settings;
  LoopMount fs(dir.path(), "tmpfs", 64 << 10);
  if (!fs.Reason().empty()) GTEST_SKIP() << fs.Reason();
  ASSERT_TRUE(WriteRom(dir / "a.nds", TitledRom(u"Alpha", "AALE", 0x20000)));
  ASSERT_TRUE(WriteRom(dir / "b.nds", TitledRom(u"Beta", "ABEE", 0x20000)));
  for (int i = 0; i < 2; ++i) {
    RomLayout big = TitledRom(u"Big", "ABIE", 0x40000);
    big.usedSize = 0x38000;
    ASSERT_TRUE(WriteRom(dir / ("big" + std::to_string(i) + ".nds"), big));
  }
  TrimSetup.Mode = tmTrimAndCopy;
  RecordingView view;
  // A copy folder made for the batch goes again with it.
  TrimSetup.CopyDest = fs.Folder() + "/new";
  EXPECT_THROW(TrimDropList({dir / "a.nds", dir / "big0.nds", dir / "big1.nds"}, view),
               ENoRoomError);
  EXPECT_FALSE(Exists(fs.Folder() + "/new"));
  TrimSetup.CopyDest = fs.Folder();
  EXPECT_THROW(TrimDropList({dir / "a.nds", dir / "big0.nds", dir / "big1.nds"}, view),
               ENoRoomError);
  EXPECT_TRUE(view.hints.empty());
  EXPECT_EQ(Entries(fs.Folder()), std::vector<std::string>{});
  // What fits is copied.
  EXPECT_EQ(TrimDropList({dir / "a.nds", dir / "b.nds"}, view), 2);
}

}  // namespace
