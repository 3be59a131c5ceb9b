// What only the Windows build can show: share modes enforced by the system,
// MoveFileA, the registry verb, the locale and the application-data folder.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "core/MyIniFiles.h"
#include "core/NDSRom.h"
#include "core/TrimSetup.h"
#include "core/UnitFunctions.h"
#include "core/UnitLanguage.h"
#include "jobs/DropJob.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FileStream.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/ShellVerb.h"
#include "platform/System.h"
#include "platform/win32/Registry.h"
#include "support/RecordingView.h"
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

namespace {

TEST(Win32Paths, BackslashSlashAndDriveColonAreDelimiters) {
  using namespace platform;
  EXPECT_EQ(ExtractFilePath("C:\\roms\\Game.nds"), "C:\\roms\\");
  EXPECT_EQ(ExtractFilePath("C:Game.nds"), "C:");
  EXPECT_EQ(ExtractFileName("C:Game.nds"), "Game.nds");
  EXPECT_EQ(ExtractFilePath("roms/sub/Game.nds"), "roms/sub/");
  EXPECT_EQ(ExtractFileExt("C:\\ro.ms\\readme"), "");
  EXPECT_EQ(IncludeTrailingPathDelimiter("D:\\"), "D:\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("D:\\roms"), "D:\\roms\\");
  EXPECT_EQ(JoinPath("D:\\", "*.nds"), "D:\\*.nds");
  EXPECT_EQ(JoinPath("D:\\roms", "a.nds"), "D:\\roms\\a.nds");
  EXPECT_EQ(ExtractBaseName("C:\\roms\\Tile Garden (U).nds"), "Tile Garden (U)");
}

// Runs only in the pass with a Japanese (double-byte) code page.
TEST(Win32Paths, DoubleByteCharacterEndingInBackslashValueIsNoDelimiter) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  // U+8868 in code page 932 is 0x95 0x5C: its second byte has the value of '\'.
  const std::string folder = "C:\\roms\\\x95\x5C";
  EXPECT_EQ(JoinPath(folder, "*.nds"), folder + "\\*.nds");
  EXPECT_FALSE(platform::IsPathDelimiter(folder, folder.size() - 1));
  EXPECT_EQ(platform::ExtractFileName(folder), "\x95\x5C");
  EXPECT_EQ(JoinPath("C:\\roms\\", "a.nds"), "C:\\roms\\a.nds");
}

TEST(Win32Files, AHeldRomCannotBeDeletedOrCreatedAsDestination) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", TitledRom(u"Game", "AGME")));
  ASSERT_TRUE(HardLink(dir / "g.nds", dir / "hard.nds"));
  const std::string original = ReadAll(dir / "g.nds");
  {
    TNDSRom rom(dir / "g.nds");
    EXPECT_FALSE(platform::EraseFile(dir / "g.nds"));
    EXPECT_THROW(platform::TFileStream(dir / "g.nds", platform::OpenMode::kCreateExclusive),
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
  EXPECT_TRUE(platform::RenameNoReplace(dir / "a", dir / "c"));
  EXPECT_EQ(ReadAll(dir / "c"), "A");
}

TEST(Win32Files, SearchIgnoresCaseTakesHiddenFilesAndSkipsFolders) {
  TestDir dir;
  MakeDir(dir / "d");
  MakeDir(dir / "d/folder.nds");
  for (const char* n : {"b.nds", "A.NDS", "hidden.nds", "c.nds.bak"})
    WriteAll(dir / (std::string("d/") + n), "x");
  SetFileAttributesA((dir / "d/hidden.nds").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  std::vector<std::string> list;
  SearchFiles(dir / "d", list, "*.nds", false);
  EXPECT_EQ(list,
            (std::vector<std::string>{dir / "d/A.NDS", dir / "d/b.nds", dir / "d/hidden.nds"}));
}

TEST(Win32Files, Utf8LanguageFileIsReadInTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "needs code page 1252";
  TestDir dir;
  WriteAll(dir / "de.lng", "10108=K\xC3\xBCrzen\r\n20210=Standard \xE2\x82\xAC\r\n");
  TLanguageHandler handler;
  handler.LoadFromFile(dir / "de.lng");
  EXPECT_EQ(handler.GetString(10108), "K\xFCrzen");
  EXPECT_EQ(handler.GetString(20210), "Standard \x80");
  // Text already in the code page stays as it is.
  WriteAll(dir / "ansi.lng", "10108=K\xFCrzen\r\n");
  TLanguageHandler ansi;
  ansi.LoadFromFile(dir / "ansi.lng");
  EXPECT_EQ(ansi.GetString(10108), "K\xFCrzen");
}

TEST(Win32Files, ReadOnlySettingsFileIsRewrittenWithCrLfAndWritable) {
  TestDir dir;
  WriteAll(dir / "t.ini", "[Options]\nMode=1\n");
  ASSERT_TRUE(MakeReadOnly(dir / "t.ini"));
  { TIniFile ini(dir / "t.ini"); }
  EXPECT_EQ(ReadAll(dir / "t.ini"), "[Options]\r\nMode=1\r\n");
  EXPECT_EQ(GetFileAttributesA((dir / "t.ini").c_str()), DWORD{FILE_ATTRIBUTE_ARCHIVE});
}

TEST(Win32Files, LockedSettingsFileIsNeverSavedOver) {
  TestDir dir;
  WriteAll(dir / "t.ini", "[Options]\r\nMode=2\r\n");
  HANDLE lock = CreateFileA((dir / "t.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  {
    TIniFile ini(dir / "t.ini");
    ini.WriteBool("Options", "SecureTrim", false);
  }
  CloseHandle(lock);
  EXPECT_EQ(ReadAll(dir / "t.ini"), "[Options]\r\nMode=2\r\n");
}

std::string AppData() {
  char path[MAX_PATH];
  return SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path)) ? path : "";
}

TEST(Win32Settings, FirstStartWritesTheFileInTheApplicationDataFolder) {
  if (!MayTouchUserSettings()) GTEST_SKIP() << "would write the user's own settings";
  TestDir dir;
  const std::string folder = AppData() + "\\NDS Kavrel";
  const std::string file = folder + "\\NDSTolvane.ini";
  DeleteFileA(file.c_str());
  RemoveDirectoryA(folder.c_str());
  ASSERT_FALSE(AppData().empty());
  EXPECT_EQ(GetSettingsFileName(dir / "bin\\"), file);
  InitTrimSetup(GetSettingsFileName(dir / "bin\\"));
  EXPECT_EQ(
      ReadAll(file),
      "[Options]\r\nSecureTrim=1\r\nMode=0\r\nCopyDest=C:\\\r\nIncludeSubDirs=1\r\n"
      "NamePattern=%s (trimmed).nds\r\nRenameROM=1\r\nRenameLang=English\r\nAppendLang=1\r\n");
  // A file beside the program wins.
  MakeDir(dir / "bin");
  WriteAll(dir / "bin/NDSTolvane.ini", "");
  EXPECT_EQ(GetSettingsFileName(dir / "bin\\"), dir / "bin/NDSTolvane.ini");
  DeleteFileA(file.c_str());
  RemoveDirectoryA(folder.c_str());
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
  EXPECT_EQ(StatusFormat, std::string(expected) == "DEU" ? "Verarbeite %0:d von %1:d\r\n%2:s"
                                                         : "Working %0:d of %1:d\r\n%2:s");
}

// --- the "Trim this ROM" verb under HKEY_CLASSES_ROOT ---------------------------

std::string Default(const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return "<no key>";
  char value[1024] = {};
  DWORD size = sizeof value, type = 0;
  LONG r = RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(h);
  return r == ERROR_SUCCESS ? std::string(value) : "<no value>";
}

bool KeyExists(const std::string& key) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

void SetDefault(const std::string& key, const std::string& value) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(h);
}

// Every test works on a private HKEY_CLASSES_ROOT: the user's file types are
// never touched.
class Win32ShellVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Scratch().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &classes_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_), ERROR_SUCCESS);
  }
  void TearDown() override {
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(classes_);
    RegDeleteTreeA(HKEY_CURRENT_USER, Scratch().c_str());
  }
  static std::string Scratch() {
    return "Software\\NDSTolvaneTests\\" + std::to_string(GetCurrentProcessId());
  }
  HKEY classes_ = nullptr;
  const std::string program = "C:\\Program Files\\NDS Tolvane\\ndstolvane.exe";
};

TEST_F(Win32ShellVerb, RegistersWhereNoExtensionKeyWas) {
  EXPECT_FALSE(platform::ShellVerbExists("nds", "TrimWithKavrel"));
  EXPECT_TRUE(platform::RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", program));
  EXPECT_EQ(Default(".nds"), "ndsfile");
  EXPECT_EQ(Default("ndsfile"), "<no value>");
  EXPECT_EQ(Default("ndsfile\\shell"), "<no value>");
  EXPECT_EQ(Default("ndsfile\\shell\\TrimWithKavrel"), "Trim this ROM");
  // The quoted path keeps its spaces together.
  EXPECT_EQ(Default("ndsfile\\shell\\TrimWithKavrel\\command"),
            "\"C:\\Program Files\\NDS Tolvane\\ndstolvane.exe\" \"%1\"");
  EXPECT_TRUE(platform::ShellVerbExists("nds", "TrimWithKavrel"));
}

TEST_F(Win32ShellVerb, EmptyTypeNameGetsTheDefaultName) {
  SetDefault(".nds", "");
  SetDefault("ndsfile\\shell\\TrimWithKavrel", "stale");
  EXPECT_FALSE(platform::ShellVerbExists("nds", "TrimWithKavrel"));  // no type, no verb
  EXPECT_FALSE(platform::UnregisterShellVerb("nds", "TrimWithKavrel"));
  EXPECT_TRUE(platform::RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", program));
  EXPECT_EQ(Default(".nds"), "ndsfile");
  EXPECT_EQ(Default("ndsfile\\shell\\TrimWithKavrel"), "Trim this ROM");
}

TEST_F(Win32ShellVerb, JoinsTheTypeTheExtensionNames) {
  SetDefault(".nds", "OtherType");
  EXPECT_TRUE(platform::RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", program));
  EXPECT_EQ(Default(".nds"), "OtherType");
  EXPECT_EQ(Default("OtherType\\shell\\TrimWithKavrel"), "Trim this ROM");
  EXPECT_FALSE(KeyExists("ndsfile"));
}

TEST_F(Win32ShellVerb, RegisteringTwiceKeepsTheLatestProgram) {
  EXPECT_TRUE(platform::RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", program));
  EXPECT_TRUE(platform::RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", "D:\\t.exe"));
  EXPECT_EQ(Default("ndsfile\\shell\\TrimWithKavrel\\command"), "\"D:\\t.exe\" \"%1\"");
}

TEST_F(Win32ShellVerb, UnregisteringLeavesTypeAndShellKey) {
  EXPECT_FALSE(platform::UnregisterShellVerb("nds", "TrimWithKavrel"));
  EXPECT_FALSE(KeyExists(".nds"));  // nothing registered, nothing changed
  EXPECT_TRUE(platform::RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", program));
  EXPECT_TRUE(platform::UnregisterShellVerb("nds", "TrimWithKavrel"));
  EXPECT_FALSE(platform::ShellVerbExists("nds", "TrimWithKavrel"));
  EXPECT_EQ(Default(".nds"), "ndsfile");
  EXPECT_TRUE(KeyExists("ndsfile\\shell"));
  EXPECT_FALSE(KeyExists("ndsfile\\shell\\TrimWithKavrel"));
  EXPECT_FALSE(platform::UnregisterShellVerb("nds", "TrimWithKavrel"));
}

TEST_F(Win32ShellVerb, TypeNameThatIsNoTextIsADataTypeError) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".nds", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExA(h, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(h);
  EXPECT_THROW(platform::ShellVerbExists("nds", "TrimWithKavrel"), platform::ERegistryException);
  EXPECT_THROW(platform::UnregisterShellVerb("nds", "TrimWithKavrel"),
               platform::ERegistryException);
  EXPECT_THROW(platform::RegisterShellVerb("nds", "TrimWithKavrel", "T", program),
               platform::ERegistryException);
}

TEST_F(Win32ShellVerb, RefusedWritesRaiseTheRegistryErrorWithKeyAndReason) {
  SetDefault(".nds", "ndsfile");
  platform::win32::TRegistry reader(HKEY_CLASSES_ROOT, KEY_READ);
  ASSERT_TRUE(reader.OpenKey(".nds\\", false));
  try {
    reader.WriteString("", "x");
    FAIL() << "no error";
  } catch (const platform::ERegistryException& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("HKEY_CLASSES_ROOT\\.nds"), std::string::npos) << message;
    EXPECT_NE(message.find(platform::SysErrorMessage(ERROR_ACCESS_DENIED)), std::string::npos)
        << message;
  }
  EXPECT_EQ(Default(".nds"), "ndsfile");
}

TEST_F(Win32ShellVerb, TheProgramsOwnEntryUsesItsModulePath) {
  EXPECT_TRUE(SetContextMenuEntry(true));
  EXPECT_EQ(Default("ndsfile\\shell\\TrimWithKavrel\\command"),
            "\"" + platform::ProgramFileName() + "\" \"%1\"");
  EXPECT_TRUE(ContextMenuEntryExists());
  EXPECT_TRUE(SetContextMenuEntry(false));
  EXPECT_FALSE(ContextMenuEntryExists());
}

}  // namespace
