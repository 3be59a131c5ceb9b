#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FileStream.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/System.h"
#include "platform/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"

using namespace platform;

namespace {

TEST(Paths, PartsOfAPath) {
  EXPECT_EQ(ExtractFilePath("/roms/sub/Game.nds"), "/roms/sub/");
  EXPECT_EQ(ExtractFileName("/roms/sub/Game.nds"), "Game.nds");
  // The extension starts at the last dot, includes it and keeps its letter case.
  EXPECT_EQ(ExtractFileExt("/roms/a.tar.NDS"), ".NDS");
  // The only dot belongs to the folder, so a plain search for the last dot would wrongly give
  // ".ms/readme".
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
      EXPECT_THROW(TFileStream(name, OpenMode::kCreateNew), EFCreateError) << name;
    }
    EXPECT_THROW(TFileStream(dir / "sym.nds", OpenMode::kCreateNew), EFCreateError);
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
  EXPECT_THROW(TFileStream(dir / "pipe.nds", OpenMode::kCreateNew), EFCreateError);
  EXPECT_THROW(TFileStream("/dev/null", OpenMode::kCreateNew), EFCreateError);

  // Without write permission a file is read-only, whoever runs the program.
  WriteAll(dir / "ro.nds", "data");
  ASSERT_TRUE(MakeReadOnly(dir / "ro.nds"));
  EXPECT_NO_THROW(TFileStream(dir / "ro.nds", OpenMode::kOpenReadDenyWrite));
  EXPECT_THROW(TFileStream(dir / "ro.nds", OpenMode::kOpenReadWriteDenyWrite), EFOpenError);
  EXPECT_THROW(TFileStream(dir / "ro.nds", OpenMode::kCreateNew), EFCreateError);
  EXPECT_FALSE(EraseFile(dir / "ro.nds"));
  EXPECT_NE(WriteAccessError(dir / "ro.nds"), 0);
  EXPECT_EQ(ReadAll(dir / "ro.nds"), "data");
}

TEST(FileOps, ReadersShareButExcludeWriters) {
  TestDir dir;
  WriteAll(dir / "rom.nds", "data");
  TFileStream a(dir / "rom.nds", OpenMode::kOpenReadDenyWrite);
  // This second reader is a temporary, closed at the end of the statement, so the refusals below
  // are owed to "a" alone.
  EXPECT_NO_THROW(TFileStream(dir / "rom.nds", OpenMode::kOpenReadDenyWrite));
  EXPECT_THROW(TFileStream(dir / "rom.nds", OpenMode::kOpenReadWriteDenyWrite), EFOpenError);
  EXPECT_FALSE(EraseFile(dir / "rom.nds"));
}

TEST(FileOps, MoveNeverReplaces) {
  TestDir dir;
  WriteAll(dir / "a", "A");
  WriteAll(dir / "b", "B");
  EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "b"));
  // The system's rename reports success when both names are the same file; here the target exists,
  // so the answer is false.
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
  // "f" is a plain file and cannot become a parent folder, so the failure is reported instead of
  // the file being replaced.
  EXPECT_FALSE(ForceDirectories(dir / "f/sub"));
  EXPECT_FALSE(EraseFile(dir / "x"));  // folders are not files
}

// Names that share their first eight bytes, names shorter than eight, bytes
// above 0x7F and more names than one block holds: the order is std::string's.
// Copies go to the home folder by default; a home of "/" is the root, not
// the current folder.
TEST(System, DefaultCopyFolderIsTheHome) {
  const char* saved = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate the pointer from getenv. Afterwards
  // "saved" serves only to tell a variable that was set from one that was not.
  const std::string before = saved ? saved : "";
  for (const auto& [home, folder] : {std::pair<const char*, const char*>{"/", "/"},
                                     {"/home/someone/", "/home/someone"}}) {
    setenv("HOME", home, 1);
    EXPECT_EQ(DefaultCopyFolder(), folder) << home;
  }
  if (saved)
    setenv("HOME", before.c_str(), 1);
  else
    unsetenv("HOME");
}

// The messages locale as Windows names it: LANGUAGE first, as Qt reads it
// for its own texts, then LC_ALL, LC_MESSAGES, LANG; a country not listed
// takes its language's default.
TEST(System, AbbreviatedLanguageNameOfTheMessagesLocale) {
  // The order must match that of the values array in the loop below, since both are indexed
  // together.
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<const char*, std::string>> saved;
  for (const char* name : names)
    if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
  // Traced: "eo:fr_BE:de" skips eo, which has no abbreviation, and takes fr_BE, giving FRB even
  // though LANG is C.UTF-8. With "eo" alone the search moves on to LANG and es_ES gives ESN.
  // it_CH.UTF-8@euro loses its encoding and modifier and gives ITS, while de_BE falls back to DEU.
  struct Case {
    const char *language, *all, *messages, *lang, *abbrev;
  } cases[] = {
      {"", "", "", "de_AT.UTF-8", "DEA"},
      {"", "", "", "de_BE.UTF-8", "DEU"},
      {"", "", "fr_CA.UTF-8", "de_DE.UTF-8", "FRC"},
      {"", "it_CH.UTF-8@euro", "fr_FR.UTF-8", "de_DE.UTF-8", "ITS"},
      {"", "", "", "es_CU.UTF-8", "ESN"},
      {"", "", "", "es_MX", "ESM"},
      {"", "", "", "ja_JP.UTF-8", "JPN"},
      {"ja:en", "", "", "de_DE.UTF-8", "JPN"},
      {"eo:fr_BE:de", "", "", "C.UTF-8", "FRB"},
      {"eo", "", "", "es_ES.UTF-8", "ESN"},
      {"", "", "", "C.UTF-8", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const char* values[] = {c.language, c.all, c.messages, c.lang};
    for (size_t i = 0; i < 4; ++i) setenv(names[i], values[i], 1);
    EXPECT_EQ(AbbreviatedLanguageName(), c.abbrev)
        << c.language << " " << c.all << " " << c.messages << " " << c.lang;
  }
  // Clearing all four first leaves those that were not set before the test unset again; the next
  // line puts back the others.
  for (const char* name : names) unsetenv(name);
  for (const auto& [name, value] : saved) setenv(name, value.c_str(), 1);
}

TEST(FindFiles, EntriesSortAsStringsDo) {
  std::vector<std::string> names = {"abcdefghZ", "abcdefgh", "abcdefghA", "ab", "b", "a",
                                    "\xC3\xA9t\xC3\xA9", "Zz", "abcdefgh~", "abcdefg"};
  // 7919 and 9000 share no factor, so the numbers 0 to 8999 come up once each in scattered order:
  // i = 1 gives "game7919_", i = 2 "game6838__". Unique names leave one correct order, so the
  // flags can be checked entry by entry.
  for (int i = 0; i < 9000; ++i)
    names.push_back("game" + std::to_string((i * 7919) % 9000) + std::string(i % 9, '_'));
  // The flags follow from the index at which a name was added, so a sort that moved names without
  // their flags would show up below.
  FoundEntries entries;
  for (size_t i = 0; i < names.size(); ++i)
    entries.Add(names[i], i % 2 == 0, i % 3 == 0, i % 5 == 0);
  entries.SortByName();
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // This is the reference order. std::string compares bytes as unsigned, which puts the name
  // starting with 0xC3 after the ASCII ones.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
  ASSERT_EQ(entries.size(), names.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const FoundEntry e = entries[k];
    // The index at which the k-th name was added, from which its flags are worked out again.
    const size_t i = order[k];
    ASSERT_EQ(e.name, names[i]) << k;
    // Reads the byte just past the name: it must be a terminator, so that data() can be handed to
    // functions taking C strings.
    ASSERT_EQ(e.name.data()[e.name.size()], '\0') << k;
    ASSERT_EQ(e.isDirectory, i % 2 == 0) << k;
    ASSERT_EQ(e.isLinkedFolder, i % 3 == 0) << k;
    ASSERT_EQ(e.isPlainFile, i % 5 == 0) << k;
  }
}

TEST(FindFiles, MatchesWithoutRegardToCaseAndFlagsLinks) {
  TestDir dir;
  MakeDir(dir / "d");
  for (const char* n : {"b.nds", "A.NDS", ".hidden.nds", "c.nds.bak", "readme.txt"})
    WriteAll(dir / (std::string("d/") + n), "x");
  MakeDir(dir / "d/folder.nds");
  ASSERT_EQ(symlink("folder.nds", (dir / "d/link.nds").c_str()), 0);

  std::vector<std::string> names;
  for (const FoundEntry& e : FindEntries(dir / "d", "*.nds"))
    names.push_back(std::string(e.name) + (e.isDirectory ? "/" : "") + (e.isLink ? "@" : ""));
  // A link is taken as it is, whatever it leads to: never a folder to search.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.nds", "A.NDS", "b.nds", "folder.nds/",
                                             "link.nds@"}));
  EXPECT_EQ(FindEntries(dir / "d", "*.*").size(), 7u);
  EXPECT_TRUE(FindEntries(dir / "missing", "*.*").empty());

  EXPECT_TRUE(MatchesMask("Game.NdS", "*.nds"));
  EXPECT_TRUE(MatchesMask("noext", "*.*"));
  EXPECT_TRUE(MatchesMask("a1.nds", "a?.nds"));
  EXPECT_FALSE(MatchesMask("game.nds.bak", "*.nds"));
}

}  // namespace

namespace {

// Every name in the folder but TestDir's own home, for checks that nothing
// was left behind.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const FoundEntry& e : FindEntries(folder, "*"))
    if (e.name != "home") names.emplace_back(e.name);
  return names;
}

}  // namespace

TEST(ReplacementFile, TakesTheNameOnlyWhenCommitted) {
  TestDir dir;
  WriteAll(dir / "game.nds", "old");
  {
    TReplacementFile file(dir / "game.nds");
    file.Stream().WriteBuffer("new", 3);
    // Written data stays out of sight until Commit: a reader of the name still gets the old
    // contents.
    EXPECT_EQ(ReadAll(dir / "game.nds"), "old");
  }  // never committed
  EXPECT_EQ(ReadAll(dir / "game.nds"), "old");
  // Giving up must also clear away whatever held the unfinished data.
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nds"});

  // A mode a newly created file would hardly get by default, so keeping it shows that it was
  // carried over from the replaced file.
  chmod((dir / "game.nds").c_str(), 0640);
  {
    TReplacementFile file(dir / "game.nds");
    file.Stream().WriteBuffer("new", 3);
    file.Commit();
  }
  EXPECT_EQ(ReadAll(dir / "game.nds"), "new");
  struct stat st;
  ASSERT_EQ(stat((dir / "game.nds").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"game.nds"});

  // Followed where asked (the settings file): the file behind it is
  // replaced, the link stays.
  ASSERT_EQ(symlink("game.nds", (dir / "link.nds").c_str()), 0);
  {
    TReplacementFile file(dir / "link.nds", platform::LinkAtName::kFollow);
    file.Stream().WriteBuffer("via link", 8);
    file.Commit(/*durable=*/true);
  }
  EXPECT_EQ(ReadAll(dir / "game.nds"), "via link");
  struct stat lst;
  // lstat looks at the link itself, where stat would report on the file behind it.
  ASSERT_EQ(lstat((dir / "link.nds").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));

  // Else the link itself gives way, and what it names stays.
  {
    TReplacementFile file(dir / "link.nds");
    file.Stream().WriteBuffer("own", 3);
    file.Commit();
  }
  EXPECT_EQ(ReadAll(dir / "game.nds"), "via link");
  ASSERT_EQ(lstat((dir / "link.nds").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISREG(lst.st_mode));
  EXPECT_EQ(ReadAll(dir / "link.nds"), "own");
}

TEST(ReplacementFile, RefusesWhatMustNotBeReplaced) {
  TestDir dir;
  WriteAll(dir / "held.nds", "held");
  WriteAll(dir / "ro.nds", "read-only");
  MakeReadOnly(dir / "ro.nds");
  MakeDir(dir / "folder.nds");
  TFileStream held(dir / "held.nds", OpenMode::kOpenReadDenyWrite);
  ASSERT_TRUE(HardLink(dir / "held.nds", dir / "hardlink.nds"));
  for (const char* name : {"held.nds", "hardlink.nds", "ro.nds", "folder.nds", "no/such.nds"}) {
    SCOPED_TRACE(name);
    try {
      // The refusal is due in the constructor, before a caller spends time writing data that could
      // never take the name.
      TReplacementFile file(dir / name);
      ADD_FAILURE() << "accepted";
    } catch (const EFCreateError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadAll(dir / "held.nds"), "held");
  EXPECT_EQ(ReadAll(dir / "ro.nds"), "read-only");
}

// A copy to a free name never replaces what came there while it was
// written: another run's copy, or a file the user saved meanwhile.
TEST(ReplacementFile, LeavesAFileThatCameToItsNameMeanwhile) {
  TestDir dir;
  {
    // The name is free at this point, unlike in the tests above where an old file was there to be
    // replaced. That difference is what makes Commit refuse the newcomer's file.
    TReplacementFile file(dir / "copy.nds");
    file.Stream().WriteBuffer("ours", 4);
    WriteAll(dir / "copy.nds", "saved meanwhile");
    EXPECT_THROW(file.Commit(), EFCreateError);
  }
  EXPECT_EQ(ReadAll(dir / "copy.nds"), "saved meanwhile");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"copy.nds"});
}

TEST(ReplacementFile, AWriteBeyondTheFileSizeLimitIsAnErrorAndChangesNothing) {
  TestDir dir;
  WriteAll(dir / "copy.nds", "the copy from last week");
  const std::string big(64 * 1024, 'x');
  {
    FileSizeLimit limit(16 * 1024);
    TReplacementFile file(dir / "copy.nds");
    EXPECT_THROW(file.Stream().WriteBuffer(big.data(), big.size()), EWriteError);
    // A reservation gives the file no size; the write after it fails alike.
    try {
      TReplacementFile other(dir / "copy.nds");
      other.Stream().Reserve(static_cast<int64_t>(big.size()));
      EXPECT_EQ(other.Stream().Size(), 0);
      other.Stream().WriteBuffer(big.data(), big.size());
      ADD_FAILURE() << "written beyond the limit";
    } catch (const EWriteError& e) {
      EXPECT_NE(std::string(e.what()).find("copy.nds"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadAll(dir / "copy.nds"), "the copy from last week");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"copy.nds"});
}

TEST(FileStream, FindsTheHolesOfASparseFile) {
  TestDir dir;
  constexpr int64_t kMiB = 1 << 20;
  const std::string block(64 * 1024, 'd');
  {
    // Data, a hole of a MiB less the data, data again.
    TFileStream f(dir / "sparse.nds", OpenMode::kCreateNew);
    f.WriteBuffer(block.data(), block.size());
    f.Seek(kMiB);
    f.WriteBuffer(block.data(), block.size());
  }
  TFileStream f(dir / "sparse.nds", OpenMode::kOpenReadDenyWrite);
  const int64_t size = kMiB + static_cast<int64_t>(block.size());
  ASSERT_EQ(f.Size(), size);
  EXPECT_EQ(f.NextData(0), 0);
  EXPECT_EQ(f.NextData(size), size);
  EXPECT_EQ(f.NextHole(size), size);
  EXPECT_EQ(f.NextHole(kMiB), size);  // the end counts as a hole
  if (f.NextHole(0) == size) GTEST_SKIP() << "this file system shows no holes";
  EXPECT_EQ(f.NextHole(0), static_cast<int64_t>(block.size()));
  EXPECT_EQ(f.NextData(static_cast<int64_t>(block.size())), kMiB);
  EXPECT_EQ(f.NextData(kMiB / 2), kMiB);
  EXPECT_EQ(f.NextHole(kMiB / 2), kMiB / 2);
  // Only a hole to the end: the size.
  {
    TFileStream w(dir / "tail.nds", OpenMode::kCreateNew);
    w.WriteBuffer(block.data(), block.size());
    w.SetSize(kMiB);
  }
  TFileStream tail(dir / "tail.nds", OpenMode::kOpenReadDenyWrite);
  EXPECT_EQ(tail.NextData(static_cast<int64_t>(block.size())), kMiB);
}

TEST(TextFiles, OnlyPlainFilesOfSaneSizeAreRead) {
  TestDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.ini").c_str(), 0666), 0);
  // One byte over the limit. The file opens as a plain file, so the error is about reading, not
  // opening.
  WriteAll(dir / "huge.ini", std::string(kMaxTextFileSize + 1, 'a'));
  WriteAll(dir / "fine.ini", "[Options]\r\n");
  // A pipe would hang the reader, /dev/zero would grow it without end.
  EXPECT_THROW(ReadFileBytes(dir / "pipe.ini"), EFOpenError);
  EXPECT_THROW(ReadFileBytes("/dev/zero"), EFOpenError);
  // Linux lets a folder be opened for reading and fails only at the read, so reporting this as an
  // open error takes a check of the file's type.
  EXPECT_THROW(ReadFileBytes(dir.path()), EFOpenError);
  EXPECT_THROW(ReadFileBytes(dir / "huge.ini"), EReadError);
  // Line ends come back as stored, with no conversion of CR LF.
  EXPECT_EQ(ReadFileBytes(dir / "fine.ini"), "[Options]\r\n");
}
