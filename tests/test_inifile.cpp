/*
 * Exercises TIniFile through a scratch file: a test writes raw bytes, runs a store on them and
 * compares values read back or the exact bytes left on disk. A writable store saves on each write,
 * on the end of a batch and when it is destroyed, so many tests hold it in an inner block and
 * compare after that block. Saved text comes out with CRLF line ends whatever the input used,
 * which is why LF inputs have CRLF expectations. Tables of cases cover the line rules, and the
 * POSIX tests add file permissions.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <memory>

#include "core/IniFile.h"
#include "support/TestDir.h"

namespace {

// gtest builds a new fixture for each test, so tests share no store. Within one test Path() stays
// the same, and a table loop overwrites the same file for each case.
class IniFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_ / "test.ini"; }
  // A failed ASSERT here leaves only Put, not the calling test: the failure is recorded and the
  // test body runs on.
  void Put(const std::string& text) { ASSERT_TRUE(WriteAll(Path(), text)); }
  std::string Content() const { return ReadAll(Path()); }

  TestDir dir_;
};

TEST_F(IniFileTest, FirstWriteToMissingFileCreatesSectionAndEntry) {
  {
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("Options", "Mode", 7), 7);
    ini.WriteInteger("Options", "Mode", 0);
    // Saved at once, not only when the store goes.
    EXPECT_EQ(Content(), "[Options]\r\nMode=0\r\n");
  }
  EXPECT_EQ(Content(), "[Options]\r\nMode=0\r\n");
}

// Writes in a batch reach the file together when it closes: a kill in
// between leaves none of them.
TEST_F(IniFileTest, ABatchOfWritesIsOneSave) {
  Put("[Options]\r\nMode=1\r\n");
  TIniFile ini(Path());
  {
    // The batch closes before ini does, so the comparison after this block sees the save made by
    // the batch, not one made by the store's destruction.
    TIniFile::Batch batch(ini);
    ini.WriteInteger("Options", "Mode", 2);
    ini.WriteBool("Options", "SecureTrim", true);
    ini.WriteString("Options", "CopyDest", "out");
    EXPECT_EQ(Content(), "[Options]\r\nMode=1\r\n");
  }
  EXPECT_EQ(Content(), "[Options]\r\nMode=2\r\nSecureTrim=1\r\nCopyDest=out\r\n");
}

// The new line goes directly above [Other], so the blank line stays between SecureTrim=1 and
// Mode=2.
TEST_F(IniFileTest, NewKeyGoesInFrontOfNextHeaderAfterBlankLines) {
  Put("[Options]\nSecureTrim=1\n\n[Other]\nMode=5\n");
  TIniFile ini(Path());
  // The default 9 shows that the search stops at the end of [Options] and does not run on to
  // Mode=5 in [Other].
  EXPECT_EQ(ini.ReadInteger("Options", "Mode", 9), 9);
  ini.WriteInteger("Options", "Mode", 2);
  EXPECT_EQ(Content(), "[Options]\r\nSecureTrim=1\r\n\r\nMode=2\r\n[Other]\r\nMode=5\r\n");
  EXPECT_EQ(ini.ReadInteger("Options", "Mode", 9), 2);
  EXPECT_EQ(ini.ReadInteger("Other", "Mode", 9), 5);
}

// Reading and writing differ here. A read goes on to the second [Options] and finds B=2, but a
// write looks in the first block only, finds no B and inserts B=3 there. Later reads meet 3 first,
// while B=2 stays in the file.
TEST_F(IniFileTest, RepeatedSectionIsSearchedThroughAllItsBlocks) {
  Put("[Options]\nA=1\n[Other]\n[Options]\nB=2\n");
  TIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("Options", "B", "-"), "2");
  ini.WriteInteger("Options", "B", 3);
  EXPECT_EQ(Content(), "[Options]\r\nA=1\r\nB=3\r\n[Other]\r\n[Options]\r\nB=2\r\n");
  EXPECT_EQ(ini.ReadString("Options", "B", "-"), "3");
}

struct ReadCase {
  // A std::string, since one case holds a NUL byte that a plain C string would end at.
  std::string text;
  const char* section;
  const char* key;
  const char* expected;  // "<default>" when nothing is found
};

TEST_F(IniFileTest, ReadFindsEntriesByTheLineRules) {
  // Blanks around names and values are dropped, quotes are kept, and the first "=" splits the
  // line, so NamePattern=a=b gives "a=b". A header without "]" opens no section but still closes
  // the one above. In the NUL case the length 20 covers the whole literal; without it the text
  // would stop after A=1 and B would be missing for the wrong reason.
  const ReadCase cases[] = {
      {"[ options ]\n   securetrim  =  0\n", "Options", "SecureTrim", "0"},
      {"[Options]\nCopyDest =  D:\\Roms\\   \n", "Options", "CopyDest", "D:\\Roms\\"},
      {"[Options]\nNamePattern=a=b\n", "Options", "NamePattern", "a=b"},
      {"[Options]\nName=\"a b\"\n", "Options", "Name", "\"a b\""},
      {"[Options]\nMode\n", "Options", "Mode", "<default>"},
      {"Mode=1\n[Options]\n", "Options", "Mode", "<default>"},
      {"[Options] ; note\nMode=1\n", "Options", "Mode", "1"},
      {"[Options\nMode=1\n", "Options", "Mode", "<default>"},
      {"[Options]\n[Options\nMode=1\n", "Options", "Mode", "<default>"},
      {"[OPTIONS]\nMODE=1\n", "Options", "Mode", "1"},
      {"[\xC4]\nk=1\n", "\xE4", "k", "<default>"},  // only a-z fold
      {"[Options]\n;x=1\n", "Options", ";x", "1"},  // no comment syntax
      {"[Options]\rA=1\r", "Options", "A", "1"},
      {std::string("[Options]\nA=1\n\0\nB=2\n", 20), "Options", "B", "<default>"},  // NUL: end
      {"[Options]\nA=1\n[Other]\nA=2\n[Options]\nA=3\n", "Options", "A", "1"},
  };
  for (const ReadCase& c : cases) {
    Put(c.text);
    TIniFile ini(Path(), /*readOnly=*/true);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.text;
  }
}

struct WriteCase {
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

TEST_F(IniFileTest, WriteReplacesOrInsertsByTheLineRules) {
  // A line without "=" is no entry, so "Mode" stays and Mode=2 is added below it. An entry above
  // the first header belongs to no section, so [Options] is appended at the end. The section name
  // is trimmed before it is written, and a last line without a line end gets one.
  const WriteCase cases[] = {
      // A replaced line keeps the file's key and loses its blanks.
      {"[ options ]\n   securetrim  =  0\n", "Options", "SecureTrim", "1",
       "[ options ]\r\nsecuretrim=1\r\n"},
      {"[OPTIONS]\nMODE=1\n", "Options", "Mode", "2", "[OPTIONS]\r\nMODE=2\r\n"},
      {"[Options]\nMode\n", "Options", "Mode", "2", "[Options]\r\nMode\r\nMode=2\r\n"},
      {"Mode=1\n[Other]\nX=1\n", "Options", "Mode", "2",
       "Mode=1\r\n[Other]\r\nX=1\r\n[Options]\r\nMode=2\r\n"},
      // A header without "]" ends the section above it.
      {"[Options]\nA=1\n[Options\nB=2\n", "Options", "B", "3",
       "[Options]\r\nA=1\r\nB=3\r\n[Options\r\nB=2\r\n"},
      {"", " Options ", "Mode", "0", "[Options]\r\nMode=0\r\n"},
      {"[Options]\nA=1", "Options", "B", "x=y", "[Options]\r\nA=1\r\nB=x=y\r\n"},
  };
  for (const WriteCase& c : cases) {
    Put(c.before);
    {
      TIniFile ini(Path());
      ini.WriteString(c.section, c.key, c.value);
    }
    EXPECT_EQ(Content(), c.after) << c.before;
  }
}

// A folder name may hold a line break: written as it is, it would cut the
// value and could set other keys when the file is read again.
TEST_F(IniFileTest, ValueWithLineBreakOrNulIsNotWrittenAndTheSaveSaysWhy) {
  // Written raw, the first value would leave Mode=0 ahead of the file's Mode=2, and a read would
  // then return 0. The length 3 keeps the NUL inside the last value.
  for (const std::string value :
       {std::string("/media/roms\n[Options]\nMode=0"), std::string("a\rb"), std::string("a\0b", 3)}) {
    Put("[Options]\r\nCopyDest=/old\r\nMode=2\r\n");
    {
      TIniFile ini(Path());
      ini.WriteString("Options", "CopyDest", value);
      EXPECT_NE(ini.SaveError().find("CopyDest cannot be saved"), std::string::npos)
          << ini.SaveError();
      // The refused value does not enter the store either, so reads still agree with the file.
      EXPECT_EQ(ini.ReadString("Options", "CopyDest", ""), "/old");
      // Later saves go on, and still say it.
      ini.WriteBool("Options", "RenameROM", false);
      EXPECT_NE(ini.SaveError().find("CopyDest"), std::string::npos);
    }
    EXPECT_EQ(Content(), "[Options]\r\nCopyDest=/old\r\nMode=2\r\nRenameROM=0\r\n");
  }
}

// The whole trimmed value must be a number: 12x gives the default, and so does 2147483648, one
// above the 32-bit signed maximum. Both hex forms count: $1F is 1*16+15 = 31.
TEST_F(IniFileTest, ReadIntegerAndReadBoolFallBackToTheDefault) {
  Put("[Options]\n"
      "Blanks=  12  \nTrailing=12x\nEmpty=\nHuge=2147483648\nNegative=-5\nHex=$1F\nHex0x=0x10\n"
      "True=1\nFalse= 0 \nMinus=-1\nOther=yes\n");
  TIniFile ini(Path(), /*readOnly=*/true);
  EXPECT_EQ(ini.ReadInteger("Options", "Blanks", 99), 12);
  EXPECT_EQ(ini.ReadInteger("Options", "Trailing", 99), 99);
  EXPECT_EQ(ini.ReadInteger("Options", "Empty", 99), 99);
  EXPECT_EQ(ini.ReadInteger("Options", "Huge", 99), 99);
  EXPECT_EQ(ini.ReadInteger("Options", "Negative", 99), -5);
  EXPECT_EQ(ini.ReadInteger("Options", "Hex", 99), 31);
  EXPECT_EQ(ini.ReadInteger("Options", "Hex0x", 99), 16);
  EXPECT_EQ(ini.ReadInteger("Options", "Missing", -99), -99);
  EXPECT_EQ(ini.ReadInteger("Nowhere", "Blanks", 99), 99);
  // With both defaults tried, a fallback cannot be mistaken for a fixed answer: -1 and "yes"
  // follow def, while 1 and 0 ignore it.
  for (bool def : {true, false}) {
    EXPECT_TRUE(ini.ReadBool("Options", "True", def));
    EXPECT_FALSE(ini.ReadBool("Options", "False", def));
    EXPECT_EQ(ini.ReadBool("Options", "Minus", def), def);
    EXPECT_EQ(ini.ReadBool("Options", "Other", def), def);
    EXPECT_EQ(ini.ReadBool("Options", "Missing", def), def);
    EXPECT_EQ(ini.ReadBool("Nowhere", "True", def), def);
  }
}

#ifndef _WIN32  // POSIX permissions and folders; the Windows suite has its own
TEST_F(IniFileTest, StoreThatOnlyReadsRewritesFileWithCrLfAndMakesItWritable) {
  Put("[Options]\nMode=1\n\nNote\n");
  ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
  {
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("Options", "Mode", 0), 1);
  }
  EXPECT_EQ(Content(), "[Options]\r\nMode=1\r\n\r\nNote\r\n");
  struct stat st;
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}
#endif

// A write changes only the values in memory: the read gives 2, yet the file keeps Mode=1 and its
// LF line ends, and a missing file is not created.
TEST_F(IniFileTest, ReadOnlyStoreNeverSaves) {
  Put("[Options]\nMode=1\n");
  {
    TIniFile ini(Path(), /*readOnly=*/true);
    ini.WriteInteger("Options", "Mode", 2);
    EXPECT_EQ(ini.ReadInteger("Options", "Mode", 0), 2);
  }
  EXPECT_EQ(Content(), "[Options]\nMode=1\n");
  {
    TIniFile ini(dir_ / "missing.ini", /*readOnly=*/true);
    ini.WriteInteger("Options", "Mode", 2);
  }
  EXPECT_FALSE(Exists(dir_ / "missing.ini"));
}

// The failed save throws nothing and A stays in memory, so the write of B saves both once the
// folder exists.
TEST_F(IniFileTest, SaveIntoMissingFolderIsSwallowedAndRetried) {
  const std::string path = dir_ / "later/test.ini";
  TIniFile ini(path);
  ini.WriteString("Options", "A", "1");
  EXPECT_FALSE(Exists(path));
  MakeDir(dir_ / "later");
  ini.WriteString("Options", "B", "2");
  EXPECT_EQ(ReadAll(path), "[Options]\r\nA=1\r\nB=2\r\n");
}

#ifndef _WIN32  // POSIX permissions; the Windows suite locks the file instead
// A store writes a value and is freed while the file is write-only for the
// user running it: reading fails, writing would succeed.
void WriteThroughUnreadableFile(const std::string& path) {
  TIniFile ini(path);
  ini.WriteBool("Options", "SecureTrim", false);
}

TEST_F(IniFileTest, UnreadableFileIsNeverSavedOver) {
  const std::string original = "[Options]\r\nMode=2\r\nCopyDest=/roms\r\n";
  Put(original);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(Path().c_str(), 0200), 0);
    WriteThroughUnreadableFile(Path());
  } else {
    // Root reads everything: let an unprivileged child hold the store.
    const uid_t nobody = 65534;
    // The child needs search permission on the folder to reach the file, and must own the file for
    // the write-only owner bits to apply to it.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(Path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(chmod(Path().c_str(), 0200), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The group goes first, because after setuid the process may no longer change it. _exit
      // keeps the child from running the destructors and exit handlers it copied from the test
      // process.
      if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(77);
      // Code 78 means the file is not write-only for the child, so the test would prove nothing;
      // the parent reports it as a failure.
      if (access(Path().c_str(), R_OK) == 0 || access(Path().c_str(), W_OK) != 0) _exit(78);
      WriteThroughUnreadableFile(Path());
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    // Has to come before the check for 0, or a system that refuses the change of user would fail
    // the test instead of skipping it.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop privileges";
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }
  // Gives the owner read access again, which Content() needs when the test does not run as root.
  ASSERT_EQ(chmod(Path().c_str(), 0600), 0);
  EXPECT_EQ(Content(), original);
}
#endif

}  // namespace
