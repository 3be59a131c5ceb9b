#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/TrimSetup.h"
#include "jobs/DropBatch.h"
#include "support/RecordingView.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

using List = std::vector<std::string>;

class DropList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d :
         {"roms", "roms/sub", "roms/sub/deeper", "roms/.hidden", "roms/x.nds", "empty"})
      MakeDir(dir / d);
    // The names probe the filter: an upper-case extension counts, while a further extension after
    // .nds, a foreign one or none at all does not.
    for (const char* f : {"y.nds", "x.rom", "a.NDS", "a.nds.bak", "readme.txt", "noext",
                          "roms/b.nds", "roms/a.nds", "roms/notes.txt", "roms/sub/c.nds",
                          "roms/sub/deeper/d.NDS", "roms/.hidden/e.nds", "roms/x.nds/f.nds"})
      WriteAll(dir / f, "x");
  }
  TestDir dir;
  SettingsGuard settings;
};

TEST_F(DropList, CleansFilesThenAppendsFolderContentsInDropOrder) {
  // gone.nds was not created and still stays in the result, so dropped files are kept by name
  // alone; x.rom, a.nds.bak, readme.txt and noext go. What the folders hold follows after all
  // files named directly, wherever the folder stood in the drop.
  List list = {dir / "x.rom",      dir / "roms",  dir / "y.nds",
               dir / "gone.nds",   dir / "a.NDS", dir / "a.nds.bak",
               dir / "readme.txt", dir / "noext", dir / "empty"};
  TDropList prepared;
  ASSERT_TRUE(PrepareDropList(&list, &prepared));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(prepared.Paths(), (List{dir / "y.nds", dir / "gone.nds", dir / "a.NDS",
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
  // Nothing removes duplicates: roms/b.nds comes first as a named file and again when its folder
  // is listed.
  List list = {dir / "roms", dir / "roms/b.nds"};
  TDropList prepared;
  ASSERT_TRUE(PrepareDropList(&list, &prepared));
  EXPECT_EQ(prepared.Paths(), (List{dir / "roms/b.nds", dir / "roms/a.nds", dir / "roms/b.nds"}));
}

TEST_F(DropList, EndsEarlyForNoListEmptyListAndOnlyNonRomFiles) {
  TDropList prepared;
  EXPECT_FALSE(PrepareDropList(nullptr, &prepared));
  EXPECT_EQ(settings.trace.back(), "Invalid file list.");
  List empty;
  EXPECT_FALSE(PrepareDropList(&empty, &prepared));
  EXPECT_EQ(settings.trace.back(), "Empty file list retrieved.");

  // With only foreign names and no folder the drop ends at the folder check, so the view gets no
  // summary. A dropped empty folder, in the next test, does reach the batch and yields "0 of 0".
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

// Names of every length, with and without the ".nds" the list keeps once,
// sharing a little or more than a byte can count with the name before,
// folders that change and a list far larger than one block all come back as
// they went in, in order.
TEST(CompactDropList, GivesBackEveryPathInOrder) {
  TDropList list;
  List expected;
  std::vector<bool> plain;
  for (int i = 0; i < 40000; ++i) {
    if (i % 997 == 0) {
      const std::string path =
          "named/" + std::string(static_cast<size_t>(i % 5000), 'n') + (i % 2 ? ".nds" : "");
      list.AddNamed(path);
      expected.push_back(path);
      plain.push_back(false);
    }
    if (i % 300 == 0) list.BeginFolder("/roms/set" + std::to_string(i / 300));
    // 0 to 299 bytes: one- and two-byte lengths.
    static const char* const kEnds[] = {"", ".nds", ".NDS", ".nds.nds", ".ndsx", "nds"};
    const std::string name = (i % 7 < 3 ? std::string(40, 'p') : std::string()) +
                             std::to_string(i) + std::string(static_cast<size_t>(i % 300), 'x') +
                             kEnds[i % 6];
    list.AddFound(name, i % 3 == 0);
    expected.push_back(JoinPath("/roms/set" + std::to_string(i / 300), name));
    plain.push_back(i % 3 == 0);
  }
  EXPECT_EQ(list.Size(), expected.size());
  EXPECT_EQ(list.Paths(), expected);
  size_t k = 0;
  for (const TDropList::Entry& e : list) {
    ASSERT_EQ(e.plainFile, plain[k]) << k;
    ASSERT_EQ(e.name.data()[e.name.size()], '\0') << k;  // handed to the system as it lies
    ++k;
  }
  EXPECT_TRUE(TDropList().Paths().empty());
}

#ifndef _WIN32
// What a search finds is taken as it is: a link, to a folder, a file or
// nowhere, is never followed; a link to a file is left out with its reason.
TEST_F(DropList, LinksFoundInFoldersAreNotFollowed) {
  ASSERT_EQ(symlink("..", (dir / "roms/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink("../y.nds", (dir / "roms/linked.nds").c_str()), 0);
  ASSERT_EQ(symlink("gone.nds", (dir / "roms/sub/dangling.nds").c_str()), 0);
  List list = {dir / "roms"};
  TDropList prepared;
  std::vector<SkippedFile> skipped;
  ASSERT_TRUE(PrepareDropList(&list, &prepared, nullptr, &skipped));
  const List paths = prepared.Paths();
  EXPECT_EQ(paths.size(), 6u);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), dir / "roms/linked.nds"), 0);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0].path, dir / "roms/linked.nds");
  EXPECT_EQ(skipped[1].path, dir / "roms/sub/dangling.nds");
  for (const SkippedFile& s : skipped) {
    EXPECT_EQ(s.reason, "a link: links found in folders are not followed");
    EXPECT_FALSE(s.failure);
  }
}

// A link put in the place of a found file after the search is refused
// when the batch opens it; the file it leads to stays as it was.
TEST_F(DropList, ALinkPutInPlaceOfAFoundFileIsRefused) {
  TrimSetup.IncludeSubDirs = false;
  TrimSetup.Mode = tmDirectTrim;
  ASSERT_TRUE(WriteRom(dir / "other.nds", RomLayout()));
  const std::string before = ReadAll(dir / "other.nds");
  List list = {dir / "roms"};
  TDropList prepared;
  ASSERT_TRUE(PrepareDropList(&list, &prepared));
  ASSERT_EQ(unlink((dir / "roms/a.nds").c_str()), 0);
  ASSERT_EQ(symlink("../other.nds", (dir / "roms/a.nds").c_str()), 0);
  RecordingView view;
  BatchOptions options;
  options.stopOnError = false;
  TrimDropList(prepared, view, options);
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[0].kind, FileReport::Kind::kError);
  EXPECT_NE(view.reports[0].message.find("It is a link: links found in folders are not followed"),
            std::string::npos)
      << view.reports[0].message;
  EXPECT_EQ(ReadAll(dir / "other.nds"), before);
}

// Only names listed as plain files skip the look before opening; a FIFO
// found by its name is refused as what it is, before it could block.
TEST_F(DropList, OnlyPlainFilesAreTakenAsPlainUnlooked) {
  ASSERT_EQ(mkfifo((dir / "roms/pipe.nds").c_str(), 0600), 0);
  List list = {dir / "y.nds", dir / "roms"};
  TrimSetup.IncludeSubDirs = false;
  TDropList prepared;
  ASSERT_TRUE(PrepareDropList(&list, &prepared));
  ASSERT_EQ(prepared.Paths(),
            (List{dir / "y.nds", dir / "roms/a.nds", dir / "roms/b.nds", dir / "roms/pipe.nds"}));
  std::vector<bool> plain;
  for (const TDropList::Entry& e : prepared) plain.push_back(e.plainFile);
  EXPECT_EQ(plain, (std::vector<bool>{false, true, true, false}));
  RecordingView view;
  BatchOptions options;
  options.stopOnError = false;
  TrimDropList(prepared, view, options);
  ASSERT_EQ(view.reports.size(), 4u);
  EXPECT_EQ(view.reports[3].kind, FileReport::Kind::kError);
  EXPECT_NE(view.reports[3].message.find("It is not a regular file: it is a named pipe (FIFO)."),
            std::string::npos)
      << view.reports[3].message;
}

TEST_F(DropList, ALinkThatLeadsNowhereIsNoRomAndStopsNothing) {
  ASSERT_EQ(symlink("gone.nds", (dir / "roms/a-dangling.nds").c_str()), 0);
  List list = {dir / "roms"};
  TDropList prepared;
  ASSERT_TRUE(PrepareDropList(&list, &prepared));
  const List paths = prepared.Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), dir / "roms/a-dangling.nds"), 0);
  // The window's batch, which stops at its first error, reaches every file.
  TrimSetup.IncludeSubDirs = false;
  RecordingView view;
  List drop = {dir / "roms"};
  FileDropTargetFileDrop(&drop, view);
  ASSERT_EQ(view.reports.size(), 2u);
}
#endif

}  // namespace
