#include <gtest/gtest.h>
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

TEST(Strings, TrimRemovesControlCharactersAndBlanksOnly) {
  EXPECT_EQ(Trim(std::string("\x01\t  a b \r\n\0", 10)), "a b");
  EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");  // bytes above 127 are text
  EXPECT_EQ(Trim("   "), "");
}

TEST(Strings, IntegerConversion) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"12", true, 12},          {"-1", true, -1},         {"+7", true, 7},
      {"$1F", true, 31},         {"x1f", true, 31},        {"0X10", true, 16},
      {"$FFFFFFFF", true, -1},   {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},  {"$100000000", false, 0}, {"", false, 0},
      {"12x", false, 0},         {" 12", false, 0},        {"1 2", false, 0},
      {"-", false, 0},           {"$", false, 0},          {"0x", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  try {
    StrToInt(";10108");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find(";10108"), std::string::npos);
  }
}

TEST(Strings, SplitLinesOnEveryKindOfBreak) {
  using L = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (L{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\n\nb\r\n"), (L{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\n\r\nb"), (L{"a", "", "b"}));
  EXPECT_EQ(SplitLines(std::string("a\nb\0c\nd", 7)), (L{"a", "b"}));
  EXPECT_EQ(SplitLines(""), L{});
}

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
      EXPECT_FALSE(DeleteFile(name)) << name;
      EXPECT_THROW(TFileStream(name, OpenMode::kCreateExclusive), EFCreateError) << name;
    }
    EXPECT_THROW(TFileStream(dir / "sym.nds", OpenMode::kCreateExclusive), EFCreateError);
    // A second holder is refused too, as another program would be.
    EXPECT_THROW(TFileStream(dir / "link.nds", OpenMode::kOpenReadWriteDenyWrite), EFOpenError);
    EXPECT_EQ(ReadAll(dir / "rom.nds"), "data");
    // Deleting the symbolic link removes the link, not the held file.
    EXPECT_TRUE(DeleteFile(dir / "sym.nds"));
  }
  EXPECT_TRUE(DeleteFile(dir / "link.nds"));
  EXPECT_TRUE(DeleteFile(dir / "rom.nds"));
  EXPECT_FALSE(Exists(dir / "rom.nds"));
}

TEST(FileOps, ReadersShareButExcludeWriters) {
  TestDir dir;
  WriteAll(dir / "rom.nds", "data");
  TFileStream a(dir / "rom.nds", OpenMode::kOpenReadDenyWrite);
  EXPECT_NO_THROW(TFileStream(dir / "rom.nds", OpenMode::kOpenReadDenyWrite));
  EXPECT_THROW(TFileStream(dir / "rom.nds", OpenMode::kOpenReadWriteDenyWrite), EFOpenError);
  EXPECT_FALSE(DeleteFile(dir / "rom.nds"));
}

TEST(FileOps, MoveNeverReplaces) {
  TestDir dir;
  WriteAll(dir / "a", "A");
  WriteAll(dir / "b", "B");
  EXPECT_FALSE(MoveFile(dir / "a", dir / "b"));
  EXPECT_FALSE(MoveFile(dir / "a", dir / "a"));
  EXPECT_EQ(ReadAll(dir / "a"), "A");
  EXPECT_EQ(ReadAll(dir / "b"), "B");
  EXPECT_TRUE(MoveFile(dir / "a", dir / "c"));
  EXPECT_EQ(ReadAll(dir / "c"), "A");
  EXPECT_FALSE(MoveFile(dir / "missing", dir / "d"));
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
  EXPECT_FALSE(DeleteFile(dir / "x"));  // folders are not files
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
