#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FileStream.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/TestDir.h"

using namespace platform;

namespace {

TEST(Paths, PartsOfAPath) {
  EXPECT_EQ(ExtractFilePath("/roms/sub/Game.nds"), "/roms/sub/");
  EXPECT_EQ(ExtractFileName("/roms/sub/Game.nds"), "Game.nds");
  EXPECT_EQ(ExtractFileExt("/roms/a.tar.NDS"), ".NDS");
  EXPECT_EQ(ExtractFileExt("/ro.ms/readme"), "");
  EXPECT_EQ(ExtractFilePath("Game.nds"), "");
  // A colon is an ordinary character here.
  EXPECT_EQ(ExtractFileName("C:Game.nds"), "C:Game.nds");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/roms"), "/roms/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/roms/"), "/roms/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
}

TEST(FileOps, HeldFileCannotBeDeletedOrCreatedUnderAnySpelling) {
  TestDir dir;
  WriteAll(dir / "rom.nds", "data");
  ASSERT_EQ(link((dir / "rom.nds").c_str(), (dir / "link.nds").c_str()), 0);
  ASSERT_EQ(symlink("rom.nds", (dir / "sym.nds").c_str()), 0);
  {
    TFileStream held(dir / "rom.nds", OpenMode::kOpenReadWriteDenyWrite);
    for (const std::string& name : {dir / "rom.nds", std::string("./rom.nds"), dir / "link.nds"}) {
      EXPECT_FALSE(EraseFile(name)) << name;
      EXPECT_THROW(TFileStream(name, OpenMode::kCreateExclusive), EFCreateError) << name;
    }
    EXPECT_THROW(TFileStream(dir / "sym.nds", OpenMode::kCreateExclusive), EFCreateError);
    // A second holder is refused too, as another program would be.
    EXPECT_THROW(TFileStream(dir / "link.nds", OpenMode::kOpenReadWriteDenyWrite), EFOpenError);
    EXPECT_EQ(ReadAll(dir / "rom.nds"), "data");
    // Deleting the symbolic link removes the link, not the held file.
    EXPECT_TRUE(EraseFile(dir / "sym.nds"));
  }
  EXPECT_TRUE(EraseFile(dir / "link.nds"));
  EXPECT_TRUE(EraseFile(dir / "rom.nds"));
  EXPECT_FALSE(Exists(dir / "rom.nds"));
}

TEST(FileOps, StreamsOpenPlainFilesOnlyAndRespectReadOnlyFiles) {
  TestDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.nds").c_str(), 0666), 0);
  // A pipe would block the open; a device could be written to.
  EXPECT_THROW(TFileStream(dir / "pipe.nds", OpenMode::kOpenReadDenyWrite), EFOpenError);
  EXPECT_THROW(TFileStream(dir / "pipe.nds", OpenMode::kOpenReadWriteDenyWrite), EFOpenError);
  EXPECT_THROW(TFileStream(dir / "pipe.nds", OpenMode::kCreateExclusive), EFCreateError);
  EXPECT_THROW(TFileStream("/dev/null", OpenMode::kCreateExclusive), EFCreateError);

  // Without write permission a file is read-only, whoever runs the program.
  WriteAll(dir / "ro.nds", "data");
  ASSERT_TRUE(MakeReadOnly(dir / "ro.nds"));
  EXPECT_NO_THROW(TFileStream(dir / "ro.nds", OpenMode::kOpenReadDenyWrite));
  EXPECT_THROW(TFileStream(dir / "ro.nds", OpenMode::kOpenReadWriteDenyWrite), EFOpenError);
  EXPECT_THROW(TFileStream(dir / "ro.nds", OpenMode::kCreateExclusive), EFCreateError);
  EXPECT_FALSE(EraseFile(dir / "ro.nds"));
  EXPECT_NE(WriteAccessError(dir / "ro.nds"), 0);
  EXPECT_EQ(ReadAll(dir / "ro.nds"), "data");
}

TEST(FileOps, ReadersShareButExcludeWriters) {
  TestDir dir;
  WriteAll(dir / "rom.nds", "data");
  TFileStream a(dir / "rom.nds", OpenMode::kOpenReadDenyWrite);
  EXPECT_NO_THROW(TFileStream(dir / "rom.nds", OpenMode::kOpenReadDenyWrite));
  EXPECT_THROW(TFileStream(dir / "rom.nds", OpenMode::kOpenReadWriteDenyWrite), EFOpenError);
  EXPECT_FALSE(EraseFile(dir / "rom.nds"));
}

TEST(FileOps, MoveNeverReplaces) {
  TestDir dir;
  WriteAll(dir / "a", "A");
  WriteAll(dir / "b", "B");
  EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "b"));
  EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "a"));
  EXPECT_EQ(ReadAll(dir / "a"), "A");
  EXPECT_EQ(ReadAll(dir / "b"), "B");
  EXPECT_TRUE(RenameNoReplace(dir / "a", dir / "c"));
  EXPECT_EQ(ReadAll(dir / "c"), "A");
  EXPECT_FALSE(RenameNoReplace(dir / "missing", dir / "d"));
}

TEST(FileOps, ExistenceTestsAndFolders) {
  TestDir dir;
  WriteAll(dir / "f", "x");
  EXPECT_TRUE(FileExists(dir / "f"));
  EXPECT_FALSE(DirectoryExists(dir / "f"));
  EXPECT_TRUE(DirectoryExists(dir.path()));
  EXPECT_FALSE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir / "nothing"));
  EXPECT_TRUE(ForceDirectories(dir / "x/y/z"));
  EXPECT_TRUE(DirectoryExists(dir / "x/y/z"));
  EXPECT_FALSE(ForceDirectories(dir / "f/sub"));
  EXPECT_FALSE(EraseFile(dir / "x"));  // folders are not files
}

TEST(FindFiles, MatchesWithoutRegardToCaseAndFlagsLinkedFolders) {
  TestDir dir;
  MakeDir(dir / "d");
  for (const char* n : {"b.nds", "A.NDS", ".hidden.nds", "c.nds.bak", "readme.txt"})
    WriteAll(dir / (std::string("d/") + n), "x");
  MakeDir(dir / "d/folder.nds");
  ASSERT_EQ(symlink("folder.nds", (dir / "d/link.nds").c_str()), 0);

  std::vector<std::string> names;
  for (const FoundEntry& e : FindEntries(dir / "d", "*.nds"))
    names.push_back(e.name + (e.isDirectory ? "/" : "") + (e.isLinkedFolder ? "@" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.nds", "A.NDS", "b.nds", "folder.nds/",
                                             "link.nds/@"}));
  EXPECT_EQ(FindEntries(dir / "d", "*.*").size(), 7u);
  EXPECT_TRUE(FindEntries(dir / "missing", "*.*").empty());

  EXPECT_TRUE(MatchesMask("Game.NdS", "*.nds"));
  EXPECT_TRUE(MatchesMask("noext", "*.*"));
  EXPECT_TRUE(MatchesMask("a1.nds", "a?.nds"));
  EXPECT_FALSE(MatchesMask("game.nds.bak", "*.nds"));
}

}  // namespace
