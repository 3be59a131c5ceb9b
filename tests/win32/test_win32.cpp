// What only the Windows build can show: share modes enforced by the system,
// names in any script and beyond MAX_PATH, devices, the locale and the
// application-data folder.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <thread>

#include "core/FileSearch.h"
#include "core/IniFile.h"
#include "core/LanguageTable.h"
#include "core/NDSRom.h"
#include "core/SettingsFile.h"
#include "core/TitleName.h"
#include "core/TrimSetup.h"
#include "jobs/DropBatch.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FileStream.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/ShellVerb.h"
#include "platform/System.h"
#include "platform/win32/Unicode.h"
#include "support/RecordingView.h"
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

namespace {

TEST(Win32Paths, BackslashSlashAndDriveColonAreDelimiters) {
  using namespace platform;
  EXPECT_EQ(ExtractFilePath("C:\\roms\\Game.nds"), "C:\\roms\\");
  // Without a backslash the name is relative to the current folder of drive C. Adding one would
  // point it at the root instead.
  EXPECT_EQ(ExtractFilePath("C:Game.nds"), "C:");
  EXPECT_EQ(ExtractFileName("C:Game.nds"), "Game.nds");
  EXPECT_EQ(ExtractFilePath("roms/sub/Game.nds"), "roms/sub/");
  // The only dot belongs to the folder ro.ms, and a dot before the last delimiter starts no
  // extension.
  EXPECT_EQ(ExtractFileExt("C:\\ro.ms\\readme"), "");
  EXPECT_EQ(IncludeTrailingPathDelimiter("D:\\"), "D:\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("D:\\roms"), "D:\\roms\\");
  // A drive root already ends in a delimiter, so none is added; the next line is the case where
  // one is.
  EXPECT_EQ(JoinPath("D:\\", "*.nds"), "D:\\*.nds");
  EXPECT_EQ(JoinPath("D:\\roms", "a.nds"), "D:\\roms\\a.nds");
  EXPECT_EQ(ExtractBaseName("C:\\roms\\Tile Garden (U).nds"), "Tile Garden (U)");
}

// Also run under a Japanese locale: 表 is 0x95 0x5C in its code page, whose
// second byte has the value of '\'. In UTF-8 no byte of it does.
TEST(Win32Unicode, NamesSplitAndSearchAlikeInEveryCodePage) {
  TestDir dir;
  const std::string folder = dir / "\xE8\xA1\xA8";  // 表
  MakeDir(folder);
  EXPECT_EQ(platform::ExtractFileName(folder), "\xE8\xA1\xA8");
  EXPECT_EQ(JoinPath(folder, "*.nds"), folder + "\\*.nds");
  const std::string rom = folder + "\\\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.nds";  // ゲーム.nds
  ASSERT_TRUE(WriteRom(rom, TitledRom(u"Game", "AGMJ")));
  TDropList list;
  SearchFiles(folder, list, "*.nds", false);
  EXPECT_EQ(list.Paths(), std::vector<std::string>{rom});
  // The relative name resolves against the current directory, which has to be the test's own
  // folder for this to hold.
  EXPECT_EQ(platform::ExpandFileName("\xE8\xA1\xA8\\x.nds"), folder + "\\x.nds");
  EXPECT_EQ(platform::FileSizeOf(rom), SizeOfFile(rom));
  EXPECT_TRUE(platform::FileExists(rom));
  // A name with a lone UTF-16 surrogate (which NTFS allows, and no UTF-8
  // holds) comes back as it was.
  const std::wstring lone = L"a\xD800" L"b\xDC00.nds";
  // The literal is split before the b because b is a hex digit and would otherwise be read as part
  // of the \xD800 escape.
  EXPECT_EQ(platform::win32::Widen(platform::win32::Narrow(lone)), lone);
  // U+1F3AE less 0x10000 is 0xF3AE: its upper bits, 0x3C, give D83C and its lower ten, 0x3AE, give
  // DFAE.
  EXPECT_EQ(platform::win32::Widen("\xF0\x9F\x8E\xAE"), L"\xD83C\xDFAE");  // a pair
  // Where the pass asks for it: the code page really was the double-byte one.
  if (const char* acp = std::getenv("NDST_EXPECT_ACP")) {
    EXPECT_EQ(std::to_string(GetACP()), acp);
  }
}

TEST(Win32Files, AHeldRomCannotBeDeletedOrCreatedAsDestination) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", TitledRom(u"Game", "AGME")));
  ASSERT_TRUE(HardLink(dir / "g.nds", dir / "hard.nds"));
  const std::string original = ReadAll(dir / "g.nds");
  {
    TNDSRom rom(dir / "g.nds");
    EXPECT_FALSE(platform::EraseFile(dir / "g.nds"));
    EXPECT_THROW(platform::TFileStream(dir / "g.nds", platform::OpenMode::kCreateNew),
                 platform::EFCreateError);
    EXPECT_THROW(rom.TrimToFile(dir / "g.nds"), platform::EFCreateError);
    EXPECT_THROW(TNDSRom second(dir / "g.nds"), platform::EFOpenError);
    // Readers are welcome.
    EXPECT_EQ(ReadAll(dir / "g.nds"), original);
  }
  EXPECT_EQ(ReadAll(dir / "g.nds"), original);
  EXPECT_TRUE(platform::EraseFile(dir / "hard.nds"));
  EXPECT_TRUE(platform::EraseFile(dir / "g.nds"));
}

TEST(Win32Files, TheSourceSurvivesABatchWhoseTargetIsTheSource) {
  TestDir dir;
  SettingsGuard settings;
  ASSERT_TRUE(WriteRom(dir / "Game (U).nds", TitledRom(u"Game", "AGME")));
  const std::string original = ReadAll(dir / "Game (U).nds");
  // TrimSetup is global and shared with the other tests, so the SettingsGuard is in place before
  // it is changed.
  TrimSetup.Mode = tmNewFileTrim;
  RecordingView view;
  EXPECT_THROW(TrimDropList({dir / "Game (U).nds"}, view), platform::EFCreateError);
  EXPECT_EQ(ReadAll(dir / "Game (U).nds"), original);
}

TEST(Win32Files, MoveFileNeverReplaces) {
  TestDir dir;
  WriteAll(dir / "a", "A");
  WriteAll(dir / "b", "B");
  EXPECT_FALSE(platform::RenameNoReplace(dir / "a", dir / "b"));
  EXPECT_EQ(ReadAll(dir / "b"), "B");
  // This also proves that the refused rename left its source alone: "a" must still exist to be
  // moved.
  EXPECT_TRUE(platform::RenameNoReplace(dir / "a", dir / "c"));
  EXPECT_EQ(ReadAll(dir / "c"), "A");
}

// A copy to a free name never replaces what came there while it was written.
TEST(Win32Files, ACopyLeavesAFileThatCameToItsNameMeanwhile) {
  TestDir dir;
  {
    platform::TReplacementFile copy(dir / "copy.nds");
    copy.Stream().WriteBuffer("ours", 4);
    // Writing under the final name works while the copy is open, so the unfinished data must be
    // kept under another name until Commit.
    WriteAll(dir / "copy.nds", "saved meanwhile");
    EXPECT_THROW(copy.Commit(), platform::EFCreateError);
  }
  EXPECT_EQ(ReadAll(dir / "copy.nds"), "saved meanwhile");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(platform::win32::WidePath(dir / "*").c_str(), &found);
  int files = 0;
  if (search != INVALID_HANDLE_VALUE) {
    // Adds 1 for a file and 0 for a folder, so the "." and ".." entries don't count. The saved
    // file alone makes 1; a leftover temporary file would make it 2.
    do files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  EXPECT_EQ(files, 1) << "the unfinished copy is left behind";
}

TEST(Win32Files, SearchIgnoresCaseTakesHiddenFilesAndSkipsFolders) {
  TestDir dir;
  MakeDir(dir / "d");
  // The name fits the mask, so only its being a folder can keep it out of the list.
  MakeDir(dir / "d/folder.nds");
  for (const char* n : {"b.nds", "A.NDS", "hidden.nds", "c.nds.bak"})
    WriteAll(dir / (std::string("d/") + n), "x");
  SetFileAttributesA((dir / "d/hidden.nds").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  TDropList list;
  SearchFiles(dir / "d", list, "*.nds", false);
  // The expected order is by name without regard to case, although b.nds was created before A.NDS.
  EXPECT_EQ(list.Paths(),
            (std::vector<std::string>{dir / "d/A.NDS", dir / "d/b.nds", dir / "d/hidden.nds"}));
}

TEST(Win32Files, ReadOnlySettingsFileIsRewrittenWithCrLfAndWritable) {
  TestDir dir;
  WriteAll(dir / "t.ini", "[Options]\nMode=1\n");
  ASSERT_TRUE(MakeReadOnly(dir / "t.ini"));
  { TIniFile ini(dir / "t.ini"); }
  // No value was set: opening and closing the ini object is enough to rewrite the file, and each
  // bare LF becomes CR LF.
  EXPECT_EQ(ReadAll(dir / "t.ini"), "[Options]\r\nMode=1\r\n");
  // The attributes are compared as a whole, so a read-only bit that survived the rewrite would
  // fail here.
  EXPECT_EQ(GetFileAttributesA((dir / "t.ini").c_str()), DWORD{FILE_ATTRIBUTE_ARCHIVE});
}

TEST(Win32Files, LockedSettingsFileIsNeverSavedOver) {
  TestDir dir;
  WriteAll(dir / "t.ini", "[Options]\r\nMode=2\r\n");
  // Share mode 0 refuses every other open, even for reading.
  HANDLE lock = CreateFileA((dir / "t.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  {
    // A file that can't be read must not pass for an empty one, or the save would hold SecureTrim
    // alone and Mode=2 would be lost.
    TIniFile ini(dir / "t.ini");
    ini.WriteBool("Options", "SecureTrim", false);
  }
  // Has to come before the read below, which the lock would refuse as well.
  CloseHandle(lock);
  EXPECT_EQ(ReadAll(dir / "t.ini"), "[Options]\r\nMode=2\r\n");
}

TEST(Win32Files, ForceDirectoriesMakesRelativeAndLongPaths) {
  TestDir dir;
  EXPECT_TRUE(platform::ForceDirectories("a\\b\\c"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "a/b/c"));
  // Mixes both delimiters, a leading dot and a trailing backslash in one name.
  EXPECT_TRUE(platform::ForceDirectories(".\\d/e\\"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "d/e"));
  std::string deep = dir / "long";
  while (deep.size() < 400) deep += "\\" + std::string(50, 'x');
  // Each part has 50 characters, well within the limit for a single name, so only the total of at
  // least 400 goes beyond MAX_PATH.
  EXPECT_TRUE(platform::ForceDirectories(deep));
  EXPECT_TRUE(platform::DirectoryExists(deep));
  // CON is a reserved device name and can't become a folder.
  EXPECT_FALSE(platform::ForceDirectories("CON"));
}

TEST(Win32Files, ASettingsFileHeldForAMomentIsReadOnceItIsFree) {
  TestDir dir;
  const std::string file = dir / "t.ini";
  WriteAll(file, "[Options]\r\nMode=2\r\n");
  HANDLE lock = CreateFileW(platform::win32::WidePath(file).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  std::thread release([lock] {
    Sleep(300);
    CloseHandle(lock);
  });
  TTrimSetup setup;
  // Loading starts while the handle still shuts everyone out, so it has to keep trying for about
  // 300 ms. EXPECT_NO_THROW also catches an exception, which lets the join run; destroying an
  // unjoined thread would end the whole program.
  EXPECT_NO_THROW(LoadTrimSetup(file, setup, /*readOnly=*/true));
  release.join();
  EXPECT_EQ(setup.Mode, 2);

  // Nor does a reader that holds the file for a moment keep a save from
  // replacing it.
  HANDLE reader = CreateFileW(platform::win32::WidePath(file).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // The reader doesn't share FILE_SHARE_DELETE, so the file can't be deleted or renamed over until
  // the thread closes the handle.
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread done([reader] {
    Sleep(300);
    CloseHandle(reader);
  });
  setup.Mode = 1;
  EXPECT_NO_THROW(SaveTrimSetup(file, setup));
  done.join();
  // A fresh object, because setup already holds 1 and would hide a save that wrote nothing.
  TTrimSetup saved;
  LoadTrimSetup(file, saved, true);
  EXPECT_EQ(saved.Mode, 1);
}

// Runs in its own pass, after the pass has linked sub\loop to its parent
// folder the way Linux links (Wine shows those as reparse points).
TEST(Win32Links, LinksToFoldersAreNotSearched) {
  const char* folder = std::getenv("NDST_LINKED_FOLDER");
  if (!folder) GTEST_SKIP() << "set NDST_LINKED_FOLDER to a folder whose sub\\loop links to it";
  // Without the link the search would pass and prove nothing.
  ASSERT_TRUE(platform::DirectoryExists(std::string(folder) + "\\sub\\loop"));
  TDropList list;
  SearchFiles(folder, list, "*.nds", true);
  // Following the link would list a.nds a second time, as sub\loop\a.nds.
  EXPECT_EQ(list.Paths(), (std::vector<std::string>{std::string(folder) + "\\a.nds",
                                            std::string(folder) + "\\sub\\b.nds"}));
}

// The settings' folder and file, gone: the first start is a first start.
void RemoveSettings(const std::string& folder, const std::string& file) {
  // The file goes first, since RemoveDirectoryW takes only an empty folder. Results are ignored
  // because either may be missing already.
  platform::EraseFile(file);
  RemoveDirectoryW(platform::win32::WidePath(folder).c_str());
}

TEST(Win32Settings, FirstStartWritesTheFileInTheApplicationDataFolder) {
  if (!MayTouchUserSettings()) GTEST_SKIP() << "would write the user's own settings";
  TestDir dir;
  const std::string folder = AppDataFolderForTests() + "\\NDS Kavrel";
  const std::string file = folder + "\\NDSTolvane.ini";
  RemoveSettings(folder, file);
  ASSERT_FALSE(AppDataFolderForTests().empty());
  EXPECT_EQ(GetSettingsFileName(dir / "bin\\"), file);
  InitTrimSetup(GetSettingsFileName(dir / "bin\\"));
  // Copies go to the user's Documents, where a standard user may write
  // files (C:\ lets them make folders only).
  const std::string documents = platform::DefaultCopyFolder();
  EXPECT_NE(documents, "C:\\");
  EXPECT_NE(documents.find("Documents"), std::string::npos) << documents;
  EXPECT_EQ(
      ReadAll(file),
      "[Options]\r\nSecureTrim=1\r\nMode=0\r\nCopyDest=" + documents +
          "\r\nIncludeSubDirs=1\r\n"
          "NamePattern=%s (trimmed).nds\r\nRenameROM=1\r\nRenameLang=English\r\nAppendLang=1\r\n"
          "UnicodeNames=0\r\nDatFile=\r\n");
  // A settings file that names C:\ keeps it.
  WriteAll(file, "[Options]\r\nCopyDest=C:\\\r\n");
  TTrimSetup kept;
  LoadTrimSetup(file, kept, /*readOnly=*/true);
  EXPECT_EQ(kept.CopyDest, "C:\\");
  // A file beside the program wins.
  MakeDir(dir / "bin");
  WriteAll(dir / "bin/NDSTolvane.ini", "");
  EXPECT_EQ(GetSettingsFileName(dir / "bin\\"), dir / "bin/NDSTolvane.ini");
  RemoveSettings(folder, file);
}

// A user whose profile folder has letters beyond ASCII (and beyond the code
// page) gets the settings in that folder, not in a look-alike.
TEST(Win32Settings, TheApplicationDataFolderKeepsEveryLetterOfTheProfile) {
  if (!MayTouchUserSettings()) GTEST_SKIP() << "would change the user's shell folders";
  TestDir dir;
  const std::string profile = dir / "\xC5\x81ukasz";  // Łukasz
  const std::string appData = profile + "\\AppData\\Roaming";
  ASSERT_TRUE(platform::ForceDirectories(appData));
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  HKEY h;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ | KEY_WRITE, &h), ERROR_SUCCESS);
  wchar_t old[1024] = {};
  DWORD oldSize = sizeof old, oldType = 0;
  // The type is kept with the bytes so that an expandable path goes back as an expandable one.
  const bool hadOld =
      RegQueryValueExW(h, L"AppData", nullptr, &oldType, reinterpret_cast<BYTE*>(old), &oldSize) ==
      ERROR_SUCCESS;
  const std::wstring wide = platform::win32::Widen(appData);
  RegSetValueExW(h, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  // Until the old value is restored, results are only collected. A failing ASSERT here would
  // return from the test and leave the user's AppData pointing into the test folder.
  const std::string found = platform::AppDataFolder();
  const std::string settings = GetSettingsFileName(dir / "bin\\");
  std::string error;
  // An exception is held as text for the same reason, and checked after the restore.
  try {
    InitTrimSetup(settings);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // A value that wasn't there before is deleted again, not left behind empty.
  if (hadOld)
    RegSetValueExW(h, L"AppData", 0, oldType, reinterpret_cast<const BYTE*>(old), oldSize);
  else
    RegDeleteValueW(h, L"AppData");
  RegCloseKey(h);
  EXPECT_EQ(found, appData);
  EXPECT_EQ(settings, appData + "\\NDS Kavrel\\NDSTolvane.ini");
  EXPECT_EQ(error, "");
  EXPECT_TRUE(platform::FileExists(appData + "\\NDS Kavrel\\NDSTolvane.ini"));
}

// Runs with the value checked only in the pass under a German locale.
TEST(Win32Locale, AbbreviatedLanguageNameChoosesTheLanguageFile) {
  const char* expected = std::getenv("NDST_EXPECT_LOCALE");
  if (!expected) GTEST_SKIP() << "set NDST_EXPECT_LOCALE to the locale's abbreviation";
  EXPECT_EQ(GetLocaleString(LOCALE_SABBREVLANGNAME), expected);
  TestDir dir;
  MakeDir(dir / "bin");
  MakeDir(dir / "bin/lang");
  WriteAll(dir / "bin/lang/de.lng", "9100=Verarbeite %0:d von %1:d[br]%2:s\r\n");
  WriteAll(dir / "bin/lang/en.lng", "9100=Working %0:d of %1:d[br]%2:s\r\n");
  TLanguageHandler handler;
  LoadLanguage(handler, nullptr, dir / "bin\\");
  // Under DEU the German file is chosen; any other abbreviation expects the English one. [br]
  // arrives as CR LF, while the numbered placeholders stay for later formatting.
  EXPECT_EQ(StatusFormat, std::string(expected) == "DEU" ? "Verarbeite %0:d von %1:d\r\n%2:s"
                                                         : "Working %0:d of %1:d\r\n%2:s");
}

}  // namespace
