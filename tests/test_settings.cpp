#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/SettingsFile.h"
#include "core/TrimSetup.h"
#include "platform/Errors.h"
#include "support/TestDir.h"

namespace {

// The defaults as a first start writes them; copies go to the home folder
// (the test's own).
std::string DefaultLines(const std::string& home) {
  return "[Options]\r\nSecureTrim=1\r\nMode=0\r\nCopyDest=" + home +
         "\r\nIncludeSubDirs=1\r\nNamePattern=%s (trimmed).nds\r\nRenameROM=1\r\n"
         "RenameLang=English\r\nAppendLang=1\r\nUnicodeNames=0\r\nDatFile=\r\n";
}

bool SameSetup(const TTrimSetup& a, const TTrimSetup& b) {
  return a.SecureTrim == b.SecureTrim && a.Mode == b.Mode && a.CopyDest == b.CopyDest &&
         a.IncludeSubDirs == b.IncludeSubDirs && a.NamePattern == b.NamePattern &&
         a.RenameROM == b.RenameROM && a.RenameLang == b.RenameLang && a.AppendLang == b.AppendLang &&
         a.UnicodeNames == b.UnicodeNames && a.DatFile == b.DatFile;
}

TTrimSetup Unusual() {
  TTrimSetup s;
  s.SecureTrim = false;
  s.Mode = 255;
  s.CopyDest = "/srv/roms";
  s.IncludeSubDirs = false;
  s.NamePattern = "small %s";
  s.RenameROM = false;
  s.RenameLang = "";
  s.AppendLang = false;
  s.UnicodeNames = true;
  s.DatFile = "/srv/nds.dat";
  return s;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(program_);
    TrimSetup = Unusual();
  }
  std::string AppDataFile() const { return dir_ / "home/.config/NDS Kavrel/NDSTolvane.ini"; }

  TestDir dir_;
  const std::string program_ = dir_ / "bin";
};

#ifndef _WIN32  // POSIX permissions and folders; the Windows suite has its own
TEST_F(SettingsTest, FirstStartCreatesFolderAndWritesTheDefaultLines) {
  const std::string name = GetSettingsFileName(program_ + "/");
  EXPECT_EQ(name, AppDataFile());
  InitTrimSetup(name);
  EXPECT_EQ(ReadAll(AppDataFile()), DefaultLines(dir_ / "home"));
  EXPECT_TRUE(SameSetup(TrimSetup, TTrimSetup()));
}
#endif

#ifndef _WIN32  // POSIX permissions and folders; the Windows suite has its own
TEST_F(SettingsTest, FileBesideTheProgramTakesPrecedenceForLoadAndSave) {
  const std::string beside = program_ + "/NDSTolvane.ini";
  ASSERT_TRUE(WriteAll(beside, "[Options]\nMode=1\n"));
  for (const std::string& folder : {program_, program_ + "/"})
    EXPECT_EQ(GetSettingsFileName(folder), beside);
  InitTrimSetup(GetSettingsFileName(program_));
  TTrimSetup expected;
  expected.Mode = 1;
  EXPECT_TRUE(SameSetup(TrimSetup, expected));
  TrimSetup.AppendLang = false;
  SaveTrimSetup(GetSettingsFileName(program_), TrimSetup);
  EXPECT_EQ(ReadAll(beside), "[Options]\r\nMode=1\r\nAppendLang=0\r\n");
  EXPECT_FALSE(Exists(dir_ / "home/.config/NDS Kavrel"));
}
#endif

struct LoadCase {
  const char* text;
  void (*adjust)(TTrimSetup&);  // the defaults, changed to what the text holds
};

TEST_F(SettingsTest, LoadTakesValuesAsTheyComeAndDefaultsForMissingKeys) {
  const LoadCase cases[] = {
      {"", [](TTrimSetup&) {}},
      {"[Options]\nMode=258\n", [](TTrimSetup& s) { s.Mode = 2; }},
      {"[Options]\nMode=-1\n", [](TTrimSetup& s) { s.Mode = 255; }},
      {"[Options]\nMode=two\n", [](TTrimSetup&) {}},
      {"[Options]\nRenameLang=\n", [](TTrimSetup& s) { s.RenameLang = ""; }},
      {"[Options]\nSecureTrim=-1\nRenameROM=0\n", [](TTrimSetup& s) { s.RenameROM = false; }},
      {"[Options]\nCopyDest=  /srv/my roms/  \nNamePattern=%s=x.nds\n",
       [](TTrimSetup& s) {
         s.CopyDest = "/srv/my roms/";
         s.NamePattern = "%s=x.nds";
       }},
      {"[Other]\nMode=2\n", [](TTrimSetup&) {}},
      {"[Options]\nUnicodeNames=1\n", [](TTrimSetup& s) { s.UnicodeNames = true; }},
      {"\xEF\xBB\xBF[Options]\r\nMode=2\r\nRenameROM=0\r\n",
       [](TTrimSetup& s) {
         s.Mode = 2;
         s.RenameROM = false;
       }},
  };
  const std::string file = dir_ / "load.ini";
  for (const LoadCase& c : cases) {
    ASSERT_TRUE(WriteAll(file, c.text));
    TTrimSetup expected;
    c.adjust(expected);
    TTrimSetup loaded = Unusual();
    LoadTrimSetup(file, loaded);
    EXPECT_TRUE(SameSetup(loaded, expected)) << c.text;
  }
}

TEST_F(SettingsTest, LoadAddsNoKeysAndReadOnlyLoadLeavesTheFileAlone) {
  const std::string file = dir_ / "load.ini";
  ASSERT_TRUE(WriteAll(file, "[Options]\nMode=1\n"));
  TTrimSetup loaded;
  LoadTrimSetup(file, loaded, /*readOnly=*/true);
  EXPECT_EQ(loaded.Mode, 1);
  EXPECT_EQ(ReadAll(file), "[Options]\nMode=1\n");
  LoadTrimSetup(file, loaded);
  EXPECT_EQ(ReadAll(file), "[Options]\r\nMode=1\r\n");

  // An existing empty file stays empty through the start-up.
  ASSERT_TRUE(WriteAll(file, ""));
  InitTrimSetup(file);
  EXPECT_TRUE(SameSetup(TrimSetup, TTrimSetup()));
  EXPECT_EQ(ReadAll(file), "");
}

TEST_F(SettingsTest, SaveReplacesKeysWhereTheyStandAndKeepsEverythingElse) {
  const std::string file = dir_ / "save.ini";
  ASSERT_TRUE(WriteAll(file, "; by hand\n[Options]\n  mode = 1\nMine=keep\n\n[Window]\nLeft=10\n"));
  SaveTrimSetup(file, Unusual());
  EXPECT_EQ(ReadAll(file),
            "; by hand\r\n[Options]\r\nmode=255\r\nMine=keep\r\n\r\n"
            "SecureTrim=0\r\nCopyDest=/srv/roms\r\nIncludeSubDirs=0\r\nNamePattern=small %s\r\n"
            "RenameROM=0\r\nRenameLang=\r\nAppendLang=0\r\nUnicodeNames=1\r\n"
            "DatFile=/srv/nds.dat\r\n[Window]\r\nLeft=10\r\n");
  TTrimSetup loaded;
  LoadTrimSetup(file, loaded);
  EXPECT_TRUE(SameSetup(loaded, Unusual()));  // the empty RenameLang stays empty
}

// With the window open, someone edits the file by hand; the next menu click
// must not write back what the window had in memory.
TEST_F(SettingsTest, ASaveWritesWhatTheActionChangedAndKeepsWhatOthersWrote) {
  const std::string file = dir_ / "NDSTolvane.ini";
  ASSERT_TRUE(WriteAll(file, "[Options]\nMode=0\nCopyDest=/a\n"));
  InitTrimSetup(file);
  EXPECT_EQ(ReadAll(file), "[Options]\nMode=0\nCopyDest=/a\n");  // start-up writes nothing
  const std::string byHand =
      "; mine\n[Options]\nMode=0\nCopyDest=/b\nNamePattern=x %s\nUnicodeNames=1\n[Other]\nA=1\n";
  ASSERT_TRUE(WriteAll(file, byHand));
  SaveTrimSetup(file, TrimSetup);  // nothing changed: nothing written
  EXPECT_EQ(ReadAll(file), byHand);
  TrimSetup.Mode = tmTrimAndCopy;
  SaveTrimSetup(file, TrimSetup);
  EXPECT_EQ(ReadAll(file),
            "; mine\r\n[Options]\r\nMode=2\r\nCopyDest=/b\r\nNamePattern=x %s\r\n"
            "UnicodeNames=1\r\n[Other]\r\nA=1\r\n");
  TrimSetup.RenameROM = false;
  SaveTrimSetup(file, TrimSetup);
  EXPECT_NE(ReadAll(file).find("UnicodeNames=1\r\nRenameROM=0\r\n[Other]"), std::string::npos);
}

// A byte-order mark before the first section: the save finds that section,
// never adds a second one that would hide it, and keeps the mark.
TEST_F(SettingsTest, ASaveKeepsTheByteOrderMarkAndItsOneSection) {
  const std::string file = dir_ / "NDSTolvane.ini";
  ASSERT_TRUE(WriteAll(file, "\xEF\xBB\xBF[Options]\r\nMode=1\r\n"));
  InitTrimSetup(file);
  EXPECT_EQ(TrimSetup.Mode, 1);
  TrimSetup.AppendLang = false;
  SaveTrimSetup(file, TrimSetup);
  EXPECT_EQ(ReadAll(file), "\xEF\xBB\xBF[Options]\r\nMode=1\r\nAppendLang=0\r\n");
}

#ifndef _WIN32
// A settings folder that may not be searched: settings that cannot be read.
// Start-up says so once, keeps the defaults, and never saves over the file.
TEST_F(SettingsTest, ASettingsFolderThatCannotBeSearchedIsToldOnceAndLeftAlone) {
  const std::string folder = dir_ / "locked";
  const std::string file = folder + "/NDSTolvane.ini";
  MakeDir(folder);
  ASSERT_TRUE(WriteAll(file, "[Options]\nMode=2\n"));
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0), 0);
  // Root searches every folder: an unprivileged child runs the start-up.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    try {
      InitTrimSetup(file);
      _exit(1);  // not told
    } catch (const platform::EPlatformError& e) {
      if (std::string(e.what()).find("Permission denied") == std::string::npos) _exit(2);
    }
    if (TrimSetup.Mode != tmDirectTrim) _exit(3);
    TrimSetup.Mode = tmNewFileTrim;
    try {
      SaveTrimSetup(file, TrimSetup);  // told once already
    } catch (...) {
      _exit(4);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadAll(file), "[Options]\nMode=2\n");
}
#endif

TEST_F(SettingsTest, StartUpWithoutAWritableFolderKeepsDefaultsInMemory) {
  ASSERT_TRUE(WriteAll(dir_ / "blocker", "x"));
  const std::string file = dir_ / "blocker/NDS Kavrel/NDSTolvane.ini";
  // The failed save is told (the window shows it); the run goes on with the defaults.
  EXPECT_THROW(InitTrimSetup(file), platform::EPlatformError);
  EXPECT_TRUE(SameSetup(TrimSetup, TTrimSetup()));
  EXPECT_EQ(ReadAll(dir_ / "blocker"), "x");
}

TEST_F(SettingsTest, AFileThatIsNoTextIsNeitherTrustedNorSavedOver) {
  // Copy mode, but behind a NUL: the part the store would see says nothing.
  const std::string file = dir_ / "NDSTolvane.ini";
  const std::string bytes = std::string("\0", 1) + "[Options]\r\nMode=2\r\nRenameROM=0\r\n";
  WriteAll(file, bytes);
  TTrimSetup setup = Unusual();
  try {
    LoadTrimSetup(file, setup, /*readOnly=*/true);
    ADD_FAILURE() << "loaded";
  } catch (const platform::EPlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("NUL"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
  }
  EXPECT_TRUE(SameSetup(setup, TTrimSetup()));
  EXPECT_THROW(SaveTrimSetup(file, Unusual()), platform::EWriteError);
  TrimSetup = Unusual();
  EXPECT_THROW(InitTrimSetup(file), platform::EPlatformError);
  EXPECT_TRUE(SameSetup(TrimSetup, TTrimSetup()));
  EXPECT_EQ(ReadAll(file), bytes);
}

#ifndef _WIN32
TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileWhole) {
  const std::string file = dir_ / "NDSTolvane.ini";
  SaveTrimSetup(file, Unusual());
  const std::string before = ReadAll(file);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tiny = old;
  tiny.rlim_cur = 16;  // as a full disk would
  setrlimit(RLIMIT_FSIZE, &tiny);
  EXPECT_THROW(SaveTrimSetup(file, TTrimSetup()), platform::EPlatformError);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(ReadAll(file), before);
}
#endif

}  // namespace
