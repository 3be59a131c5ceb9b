#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "jobs/DropJob.h"
#include "support/RecordingView.h"
#include "support/TestDir.h"

namespace {

using List = std::vector<std::string>;

class DropList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d :
         {"roms", "roms/sub", "roms/sub/deeper", "roms/.hidden", "roms/x.nds", "empty"})
      MakeDir(dir / d);
    for (const char* f : {"y.nds", "x.rom", "a.NDS", "a.nds.bak", "readme.txt", "noext",
                          "roms/b.nds", "roms/a.nds", "roms/notes.txt", "roms/sub/c.nds",
                          "roms/sub/deeper/d.NDS", "roms/.hidden/e.nds", "roms/x.nds/f.nds"})
      WriteAll(dir / f, "x");
  }
  TestDir dir;
  SettingsGuard settings;
};

TEST_F(DropList, CleansFilesThenAppendsFolderContentsInDropOrder) {
  List list = {dir / "x.rom",      dir / "roms",  dir / "y.nds",
               dir / "gone.nds",   dir / "a.NDS", dir / "a.nds.bak",
               dir / "readme.txt", dir / "noext", dir / "empty"};
  ASSERT_TRUE(PrepareDropList(&list));
  EXPECT_EQ(list, (List{dir / "y.nds", dir / "gone.nds", dir / "a.NDS",
                        // roms: its own files first, then each subfolder depth first;
                        // hidden folders are searched, a folder named x.nds is not a file.
                        dir / "roms/a.nds", dir / "roms/b.nds", dir / "roms/.hidden/e.nds",
                        dir / "roms/sub/c.nds", dir / "roms/sub/deeper/d.NDS",
                        dir / "roms/x.nds/f.nds"}));
  EXPECT_EQ(settings.trace,
            (List{"New file drop event.", "Cleaning file list...", "Checking for directories...",
                  "Dir detected: " + dir / "roms" + "...", "6 new files added.",
                  "Dir detected: " + dir / "empty" + "...", "0 new files added.",
                  "Dir search complete: 6 files added to list"}));
}

TEST_F(DropList, WithoutSubfoldersAndWithDuplicates) {
  TrimSetup.IncludeSubDirs = false;
  List list = {dir / "roms", dir / "roms/b.nds"};
  ASSERT_TRUE(PrepareDropList(&list));
  EXPECT_EQ(list, (List{dir / "roms/b.nds", dir / "roms/a.nds", dir / "roms/b.nds"}));
}

TEST_F(DropList, EndsEarlyForNoListEmptyListAndOnlyNonRomFiles) {
  EXPECT_FALSE(PrepareDropList(nullptr));
  EXPECT_EQ(settings.trace.back(), "Invalid file list.");
  List empty;
  EXPECT_FALSE(PrepareDropList(&empty));
  EXPECT_EQ(settings.trace.back(), "Empty file list retrieved.");

  List junk = {dir / "readme.txt", dir / "x.rom"};
  RecordingView view;
  FileDropTargetFileDrop(&junk, view);
  EXPECT_TRUE(junk.empty());
  EXPECT_EQ(settings.trace.back(), "Checking for directories...");
  EXPECT_TRUE(view.hints.empty());
  EXPECT_TRUE(view.events.empty());
}

TEST_F(DropList, EmptyFoldersStillReachTheTrimLoop) {
  List list = {dir / "empty"};
  RecordingView view;
  FileDropTargetFileDrop(&list, view);
  EXPECT_EQ(view.hints, List{"0 of 0 ROM(s) trimmed."});
  EXPECT_EQ(view.gaugeMax, 0);
}

#ifndef _WIN32
TEST_F(DropList, LinksToFoldersAreNotFollowed) {
  ASSERT_EQ(symlink("..", (dir / "roms/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink("../y.nds", (dir / "roms/linked.nds").c_str()), 0);
  List list = {dir / "roms"};
  ASSERT_TRUE(PrepareDropList(&list));
  EXPECT_EQ(list.size(), 7u);  // the linked file counts, the loop does not
  EXPECT_EQ(list[2], dir / "roms/linked.nds");
}

// Only names listed as plain files skip the look before opening: a link to
// a device is looked at, and refused, before anything opens the device.
TEST_F(DropList, OnlyPlainFilesAreTakenAsPlainUnlooked) {
  ASSERT_EQ(symlink("/dev/null", (dir / "roms/device.nds").c_str()), 0);
  List list = {dir / "y.nds", dir / "roms"};
  std::vector<char> plain;
  TrimSetup.IncludeSubDirs = false;
  ASSERT_TRUE(PrepareDropList(&list, nullptr, &plain));
  ASSERT_EQ(list, (List{dir / "y.nds", dir / "roms/a.nds", dir / "roms/b.nds",
                        dir / "roms/device.nds"}));
  EXPECT_EQ(plain, (std::vector<char>{0, 1, 1, 0}));
  RecordingView view;
  BatchOptions options;
  options.stopOnError = false;
  options.plainFiles = &plain;
  TrimDropList(list, view, options);
  ASSERT_EQ(view.reports.size(), 4u);
  EXPECT_EQ(view.reports[3].kind, FileReport::Kind::kError);
  EXPECT_NE(view.reports[3].message.find("Operation not permitted"), std::string::npos)
      << view.reports[3].message;
}

TEST_F(DropList, ALinkThatLeadsNowhereIsNoRomAndStopsNothing) {
  ASSERT_EQ(symlink("gone.nds", (dir / "roms/a-dangling.nds").c_str()), 0);
  List list = {dir / "roms"};
  ASSERT_TRUE(PrepareDropList(&list));
  EXPECT_EQ(std::count(list.begin(), list.end(), dir / "roms/a-dangling.nds"), 0);
  // The window's batch, which stops at its first error, reaches every file.
  TrimSetup.IncludeSubDirs = false;
  RecordingView view;
  List drop = {dir / "roms"};
  FileDropTargetFileDrop(&drop, view);
  ASSERT_EQ(view.reports.size(), 2u);
  for (const FileReport& r : view.reports) EXPECT_EQ(r.kind, FileReport::Kind::kResult) << r.source;
}
#endif

}  // namespace
