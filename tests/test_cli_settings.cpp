// ndstolvane-cli starting from the saved settings.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <map>

#include "core/LanguageTable.h"
#include "platform/Format.h"
#include "platform/Strings.h"
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

namespace fs = std::filesystem;

namespace {

RunResult RunCli(const std::vector<std::string>& args,
                 const std::string& program = NDSTOLVANE_CLI) {
  return RunProgram(program, args);
}

// Where the program looks for the user's settings: below the test's own HOME
// on POSIX, in the (throwaway Wine prefix's) application-data folder on
// Windows, which the tests empty before and after.
std::string UserSettingsFolder(const TestDir& dir) {
#ifdef _WIN32
  (void)dir;
  return AppDataFolderForTests() + "\\NDS Kavrel";
#else
  return dir / "home/.config/NDS Kavrel";
#endif
}

// Every entry below the folder with its mode, time and (small) content, to
// show that nothing there was created, rewritten or touched.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  if (!fs::exists(folder)) return entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const auto status = fs::symlink_status(e.path());
    std::string what = std::to_string(static_cast<int>(status.permissions())) + " " +
                       std::to_string(fs::last_write_time(e.path()).time_since_epoch().count());
    if (e.is_regular_file() && e.file_size() < 65536) what += " " + ReadAll(e.path().string());
    entries[e.path().string()] = what;
  }
  return entries;
}

RomLayout Rom() {
  RomLayout layout;  // header used size 0x4000, 0x8000 on disk, game code ...E
  layout.titles["german"] = u"Kachelgarten\nKit Games";
  return layout;
}

// Written by hand: LF line ends, odd spacing, read-only; any rewrite shows.
void PutSettings(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_TRUE(WriteAll(path, text));
  ASSERT_TRUE(MakeReadOnly(path));
}

void ClearUserSettings(const TestDir& dir) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(UserSettingsFolder(dir), ec))
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove_all(UserSettingsFolder(dir), ec);
}

class CliSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MayTouchUserSettings()) GTEST_SKIP() << "would touch the user's own settings";
    ClearUserSettings(dir_);
    MakeDir(dir_ / "roms");
    ASSERT_TRUE(WriteRom(dir_ / "roms/rom.nds", Rom()));
  }
  void TearDown() override { ClearUserSettings(dir_); }
  std::string SettingsFile() const { return UserSettingsFolder(dir_) + "/NDSTolvane.ini"; }
  std::string SettingsHome() const { return UserSettingsFolder(dir_); }

  TestDir dir_;
};

struct FollowCase {
  std::string settings;  // "@" stands for the test folder
  std::vector<std::string> args;
  const char* target;  // relative to the test folder
  int64_t size;
  bool sourceKept;
};

std::string Expand(std::string s, const std::string& folder) {
  for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, folder);
  return s;
}

TEST(CliSettings, FollowsHandWrittenSettingsAndLeavesThemUntouched) {
  const FollowCase cases[] = {
      // copy mode, destination, banner language, no region, no secure trim
      {"[Options]\nMode = 2\nCopyDest=  @/out  \nSecureTrim=0\nRenameLang=German\nAppendLang=0\n",
       {},
       "out/Kachelgarten.nds",
       0x4000,
       true},
      // new file beside the source, name pattern, secure trim
      {"[options]\nmode=1\nRenameROM=0\nNamePattern=%s small.nds\nSecureTrim=1\n",
       {},
       "roms/rom small.nds",
       0x4200,
       true},
      // in place with the region letter
      {"[Options]\nMode=0\nAppendLang=1\nRenameLang=English\n",
       {},
       "roms/Tile Garden (U).nds",
       0x4200,
       false},
      // options given on the command line win over the file
      {"[Options]\nMode=1\nSecureTrim=1\nRenameLang=German\n",
       {"--mode", "in-place", "--no-secure", "--lang", "English", "--no-region"},
       "roms/Tile Garden.nds",
       0x4000,
       false},
  };
  if (!MayTouchUserSettings()) GTEST_SKIP() << "would touch the user's own settings";
  for (const FollowCase& c : cases) {
    TestDir dir;
    ClearUserSettings(dir);
    MakeDir(dir / "roms");
    MakeDir(dir / "out");
    ASSERT_TRUE(WriteRom(dir / "roms/rom.nds", Rom()));
    PutSettings(UserSettingsFolder(dir) + "/NDSTolvane.ini", Expand(c.settings, dir.path()));
    const auto home = Snapshot(UserSettingsFolder(dir));

    std::vector<std::string> args = c.args;
    args.push_back("roms/rom.nds");
    const RunResult r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << c.settings << r.out << r.err;
    EXPECT_EQ(SizeOfFile(dir / c.target), c.size) << c.settings << r.out;
    EXPECT_EQ(Exists(dir / "roms/rom.nds"), c.sourceKept) << c.settings;
    EXPECT_EQ(Snapshot(UserSettingsFolder(dir)), home) << c.settings;
    ClearUserSettings(dir);
  }
}

TEST_F(CliSettingsTest, WithoutSettingsFileUsesDefaultsAndCreatesNothing) {
  const RunResult r = RunCli({"roms/rom.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(SizeOfFile(dir_ / "roms/Tile Garden (U).nds"), 0x4200);  // in place, renamed
  EXPECT_TRUE(Snapshot(dir_ / "home").empty());
  EXPECT_FALSE(Exists(SettingsHome()));
}

TEST_F(CliSettingsTest, SettingsOptionReadsAnotherFileInstead) {
  PutSettings(SettingsFile(), "[Options]\nMode=0\n");
  PutSettings(dir_ / "other.ini", "[Options]\nMode=1\nRenameROM=0\nNamePattern=%s-b.nds\n");
  const auto home = Snapshot(SettingsHome());
  const RunResult r = RunCli({"--settings", "other.ini", "roms/rom.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(SizeOfFile(dir_ / "roms/rom-b.nds"), 0x4200);
  EXPECT_EQ(SizeOfFile(dir_ / "roms/rom.nds"), 0x8000);
  EXPECT_EQ(ReadAll(dir_ / "other.ini"), "[Options]\nMode=1\nRenameROM=0\nNamePattern=%s-b.nds\n");
  EXPECT_EQ(Snapshot(SettingsHome()), home);
}

TEST_F(CliSettingsTest, MissingSettingsFileIsAUsageError) {
  const RunResult r = RunCli({"--settings", "nowhere.ini", "roms/rom.nds"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("nowhere.ini"), std::string::npos) << r.err;
  // A one-line reason, then the pointer to --help, as for every usage error.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_LT(r.err.find("nowhere.ini"), r.err.find('\n')) << r.err;
  EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  EXPECT_EQ(SizeOfFile(dir_ / "roms/rom.nds"), 0x8000);
  EXPECT_FALSE(Exists(dir_ / "nowhere.ini"));
}

TEST_F(CliSettingsTest, SettingsThatCannotBeReadStopTheRunBeforeAnythingIsTouched) {
  // Copy mode, behind a NUL: trimming with the defaults would cut in place.
  const std::string nul = std::string("\0", 1) + "[Options]\nMode=2\nCopyDest=out\n";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"NUL", [&](const std::string& f) { PutSettings(f, nul); }},
      {"too large", [&](const std::string& f) { PutSettings(f, std::string(2 << 20, '\n')); }},
      {"a folder", [&](const std::string& f) { fs::create_directories(f); }},
#ifndef _WIN32
      {"a pipe",
       [&](const std::string& f) {
         fs::create_directories(fs::path(f).parent_path());
         ASSERT_EQ(mkfifo(f.c_str(), 0666), 0);
       }},
#endif
  };
  const std::string rom = ReadAll(dir_ / "roms/rom.nds");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool saved : {true, false}) {
      const std::string file = saved ? SettingsFile() : dir_ / "other.ini";
      c.make(file);
      const RunResult r =
          saved ? RunCli({"roms/rom.nds"}) : RunCli({"--settings", "other.ini", "roms/rom.nds"});
      EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
      EXPECT_NE(r.err.find("settings file"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(fs::path(file).filename().string()), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadAll(dir_ / "roms/rom.nds"), rom);
      std::error_code ec;
      fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
      fs::remove_all(file);
    }
  }
}

#ifndef _WIN32
// A settings folder that may not be searched hides what is in it: that is
// settings that cannot be read, not no settings.
TEST_F(CliSettingsTest, ASettingsFolderThatCannotBeSearchedStopsTheRun) {
  PutSettings(SettingsFile(), "[Options]\nMode=2\nCopyDest=out\n");
  // Root searches every folder: an unprivileged user runs the program then.
  const int user = geteuid() == 0 ? 65534 : -1;
  for (const std::string& folder : {dir_.path(), dir_ / "home", dir_ / "home/.config"})
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(SettingsHome().c_str(), 0), 0);
  const std::string rom = ReadAll(dir_ / "roms/rom.nds");
  const RunResult r = RunProgramAs(user, NDSTOLVANE_CLI, {"roms/rom.nds"});
  ASSERT_EQ(chmod(SettingsHome().c_str(), 0755), 0);
  if (r.exitCode == 77) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("NDS Kavrel"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(dir_ / "roms/rom.nds"), rom);
}

// Without HOME, the user database names the home folder, and with it the
// settings folder and the default folder for copies.
TEST_F(CliSettingsTest, WithoutHomeTheUserDatabaseNamesTheHomeFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the program as another user, which needs root";
  const passwd* nobody = getpwnam("nobody");
  if (!nobody || !nobody->pw_dir) GTEST_SKIP() << "no user nobody";
  const std::string home = nobody->pw_dir;
  const uid_t uid = nobody->pw_uid;
  const char* saved[] = {"HOME", "XDG_CONFIG_HOME"};
  std::vector<std::pair<std::string, std::string>> restore;
  for (const char* name : saved)
    if (const char* value = std::getenv(name)) restore.emplace_back(name, value);
  for (const char* name : saved) unsetenv(name);
  const RunResult r =
      RunProgramAs(static_cast<int>(uid), NDSTOLVANE_CLI, {"-n", "-m", "copy", "/nonexistent.nds"});
  for (const auto& [name, value] : restore) setenv(name.c_str(), value.c_str(), 1);
  if (r.exitCode == 77) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(r.err.rfind("ndstolvane-cli: copies go to \"" + home + "\" (the default", 0), 0)
      << r.err;
}

// Notepad saves "UTF-8 with BOM": the mark is no part of the first line.
TEST_F(CliSettingsTest, ASettingsFileWithAByteOrderMarkIsFollowed) {
  MakeDir(dir_ / "out");
  PutSettings(SettingsFile(), "\xEF\xBB\xBF[Options]\r\nMode=2\r\nCopyDest=out\r\nRenameROM=0\r\n");
  const RunResult r = RunCli({"roms/rom.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(SizeOfFile(dir_ / "out/rom.nds"), 0x4200);
  EXPECT_EQ(SizeOfFile(dir_ / "roms/rom.nds"), 0x8000);
}
#endif

// A copy of the program with its own folder, for files beside it.
class CopiedCliTest : public CliSettingsTest {
 protected:
  void SetUp() override {
    CliSettingsTest::SetUp();
    MakeDir(dir_ / "bin");
    MakeDir(dir_ / "bin/lang");
    fs::copy_file(ProgramBesideTests(NDSTOLVANE_CLI), program_);
  }
  const std::string program_ = dir_ / ("bin/" + fs::path(NDSTOLVANE_CLI).filename().string());
};

TEST_F(CopiedCliTest, SettingsFileBesideTheProgramTakesPrecedence) {
  PutSettings(SettingsFile(), "[Options]\nMode=0\n");
  PutSettings(dir_ / "bin/NDSTolvane.ini", "[Options]\nMode=1\nRenameROM=0\n");
  const auto bin = Snapshot(dir_ / "bin");
  const RunResult r = RunCli({"roms/rom.nds"}, program_);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(SizeOfFile(dir_ / "roms/rom (trimmed).nds"), 0x4200);
  EXPECT_EQ(Snapshot(dir_ / "bin"), bin);
}

TEST_F(CopiedCliTest, BadLanguageFileIsReportedAndTheBatchStillRuns) {
  std::string flood = "9100=";
  for (int i = 0; i < 200; ++i) flood += "%0:1000000d";
  const std::pair<std::string, const char*> cases[] = {
      {"9100 =Trimming %0:d", "'9100 '"},  // the ID does not convert
      {"9100=ROM %0:s", "%0:s"},           // the format does not fit its arguments
      {flood, "longer than"},              // megabytes for every status line
      {std::string(2 << 20, ';'), "too large"},
  };
  for (const auto& [text, named] : cases) {
    // Both files, so that the user's locale does not matter.
    for (const char* name : {"en.lng", "de.lng"})
      ASSERT_TRUE(WriteAll(dir_ / "bin/lang/" + name, text + "\n"));
    ASSERT_TRUE(WriteRom(dir_ / "roms/rom.nds", Rom()));
    const RunResult r = RunCli({"--mode", "new-file", "--no-rename", "roms/rom.nds"}, program_);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("language file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    EXPECT_EQ(SizeOfFile(dir_ / "roms/rom (trimmed).nds"), 0x4200) << r.out;
    RemoveFile(dir_ / "roms/rom (trimmed).nds");
  }
}

// The language files shipped beside the program in the build folder.
TEST(ShippedLanguageFiles, HoldEveryIdAndEnglishMatchesTheBuiltInTexts) {
  const std::map<int32_t, std::string> english = {
      {1000, "Options"},
      {9100, "Processing ROM %0:d of %1:d\r\n%2:s..."},
      {9200, "Space saved: %0:d.%1:d %2:s"},
      {9201, "Failed: %0:s"},
      {9202, "Skipped after the error: %0:s"},
      {9203, "and %0:d more"},
      {9204, "Last batch"},
      {9205, "Trimmed"},
      {9206, "Already trimmed"},
      {9207, "Failed"},
      {9208, "Error"},
      {9209, "Skipped"},
      {9210, "Already on the target"},
      {9300, "Choose the ROMs to trim"},
      {9301, "Choose a folder of ROMs to trim"},
      {9302, "NDS ROM images"},
      {9303, "All files"},
      {10110, "Trim files..."},
      {10111, "Trim a folder..."},
      {10100, "Use Direct File Trim"},
      {10101, "Use New File Trim"},
      {10102, "Use Trim && Copy To"},
      {10103, "Rename ROM to Game Title"},
      {10104, "Append ROM language (E, U, ...)"},
      {10105, "Include subdirs of dropped folders"},
      {10106, "Options..."},
      {10107, "About..."},
      {10108, "Exit"},
      {10109, "Last batch..."},
      {10200, "Drag & Drop NDS file(s) or directories here to trim them."},
      {20201, "Wendrix's NDS Tolvane - Options"},
      {20202, "Changes the behavior of some trim options."},
      {20203, " General Options "},
      {20204, "Game Title language for ROM renaming:"},
      {20205, "Automatic fallback to English if chosen language is empty."},
      {20207, " Trim Options "},
      {20208, "Download-Play Support (secure trim, +512 Bytes)"},
      {20209,
       "Filename for \"New File Trim\" if \"Rename ROM\" is disabled (use %s for old filename):"},
      {20210, "Default"},
      {20211, "\"Trim && Copy To\" final ROM destination:"},
      {20212, "Browse..."},
      {20213, "OK"},
      {20214, "Cancel"},
      {20215, " Shell Integration "},
      {20216, "Add \"Trim this ROM\" to rightclick menu of *.nds files"},
      {20217, "Title names in every script (Japanese, Chinese, Korean, ...)"},
      {20218, "Older flash-cart menus may not show such names."},
  };
  TestDir dir;
  const std::string lang =
      (fs::path(ProgramBesideTests(NDSTOLVANE_CLI)).parent_path() / "lang").string();
  TLanguageHandler en;
  en.LoadFromFile(lang + "/en.lng");
  for (const auto& [id, text] : english) EXPECT_EQ(en.GetString(id), text) << id;

  // Every other language: each ID, blanks at the ends where English has
  // them, UTF-8, and the texts the batches format fit their arguments.
  for (const char* code : {"de", "fr", "it", "es", "ja"}) {
    SCOPED_TRACE(code);
    const std::string file = lang + "/" + code + ".lng";
    EXPECT_TRUE(platform::IsValidUtf8(ReadAll(file)));
    TLanguageHandler other;
    other.LoadFromFile(file);
    for (const auto& [id, text] : english) {
      const int index = other.IndexOfID(id);
      ASSERT_GE(index, 0) << id;
      const std::string& translated = other.GetStringByIndex(index);
      ASSERT_NE(translated, "") << id;
      EXPECT_EQ(translated.front() == ' ', text.front() == ' ') << id;
      EXPECT_EQ(translated.back() == ' ', text.back() == ' ') << id;
    }
    // Both numbers on the first line, the title alone on the second.
    const std::string status = platform::Format(
        other.GetString(9100), {int64_t{17}, int64_t{42}, std::string("TILEGARDEN")});
    const size_t title = status.find("\r\nTILEGARDEN");
    ASSERT_NE(title, std::string::npos) << status;
    EXPECT_LT(status.find("17"), title) << status;
    EXPECT_LT(status.find("42"), title) << status;
    const std::string saved = platform::Format(
        other.GetString(9200), {int64_t{15}, int64_t{5}, std::string("KiB")});
    EXPECT_NE(saved.find("15"), std::string::npos) << saved;
    EXPECT_NE(saved.find("5 KiB"), std::string::npos) << saved;
    for (int32_t id : {9201, 9202})
      EXPECT_NE(platform::Format(other.GetString(id), {std::string("a.nds")}).find("a.nds"),
                std::string::npos)
          << id;
    EXPECT_NE(platform::Format(other.GetString(9203), {int64_t{7}}).find("7"), std::string::npos);
  }
}

}  // namespace
