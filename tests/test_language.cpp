/*
 * Checks how language files become a table of numbered texts and how the right file is chosen and
 * applied. The first fixture writes text to a temporary file and loads it into a handler; the
 * second builds a program folder and runs the whole language step on it. That step is judged by
 * the global StatusFormat and by how often the translation callback ran. StatusFormat outlives a
 * test, so the second fixture resets it before each one.
 */
#include <gtest/gtest.h>

#include "core/TrimSetup.h"
#include "core/LanguageTable.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/TestDir.h"

namespace {

// The ID part of an entry line: the trimmed line up to its first "=".
std::string IdText(const std::string& line) {
  const std::string t = platform::Trim(line);
  // The blank in "9100 =Text" stays in the ID, since trimming only reaches the ends of the line.
  // Without "=" the whole trimmed line comes back.
  return t.substr(0, t.find('='));
}

class LanguageTest : public ::testing::Test {
 protected:
  // A failed write ends only this helper, not the calling test, while an exception from the load
  // passes through to the test.
  void Load(const std::string& text) {
    ASSERT_TRUE(WriteAll(dir_ / "test.lng", text));
    handler_.LoadFromFile(dir_ / "test.lng");
  }

  TestDir dir_;
  TLanguageHandler handler_;
};

struct EntryCase {
  const char* line;
  int32_t id;
  const char* text;
};

// Blanks after "=" belong to the text, but trailing ones go with the line's trim unless quotes
// protect them. A closing quote ends the text, a doubled one stands for a single quote, and an
// unclosed one is kept as plain text. "$" marks a hexadecimal ID, so "$10" is 16.
TEST_F(LanguageTest, EntriesAreDequotedAndTakeLineBreaks) {
  const EntryCase cases[] = {
      {"9100=Trimming %0:d/%1:d[BR]%2:s", 9100, "Trimming %0:d/%1:d\r\n%2:s"},
      {"1=a[br]b[Br]c[bR]d[br ]e", 1, "a\r\nb\r\nc\r\nd[br ]e"},
      {"10108= Exit", 10108, " Exit"},
      {"20203=\" General Options \"", 20203, " General Options "},
      {"2=\"\"", 2, ""},
      {"3=\"say \"\"hi\"\"\"", 3, "say \"hi\""},
      {"4=\"quoted\" dropped", 4, "quoted"},
      {"5=\"unclosed", 5, "\"unclosed"},
      {"6=a=b", 6, "a=b"},
      {"7=trailing blanks go   ", 7, "trailing blanks go"},
      {"  8=indented", 8, "indented"},
      {"$10=hex", 16, "hex"},
      {"-3=negative", -3, "negative"},
  };
  std::string file;
  for (const EntryCase& c : cases) file += std::string(c.line) + "\r\n";
  Load(file);
  // All cases share one file, so a line that was dropped or split in two would change the count.
  ASSERT_EQ(handler_.Count(), static_cast<int>(std::size(cases)));
  for (const EntryCase& c : cases) EXPECT_EQ(handler_.GetString(c.id), c.text) << c.line;
}

TEST_F(LanguageTest, CommentsBlankLinesAndLinesWithoutEqualsAreSkipped) {
  // The lone CR after "plain note" must end that line; otherwise "plain note\r10108" would be
  // taken as an ID and fail the load. Both 10108 lines are stored, hence a count of 2.
  Load(";10108=Quit\n\n   \n  ;note\n[German]\nplain note\r10108=Exit\n10108=Later\n");
  EXPECT_EQ(handler_.Count(), 2);
  EXPECT_EQ(handler_.IndexOfID(10108), 0);  // the first of two equal IDs wins
  EXPECT_EQ(handler_.GetString(10108), "Exit");
  EXPECT_EQ(handler_.GetString(10107), "*Invalid LangStr Index*");
}

TEST_F(LanguageTest, BadIdFailsTheLoadNamingItAndKeepsEarlierEntries) {
  // Each line has an "=" but no usable ID: a blank before the "=", nothing at all, a word, or
  // 2147483648, one more than a signed 32-bit number holds. A semicolon after a blank does not
  // start a comment, so " ;10108=Quit" is read as an entry.
  const char* bad[] = {"9100 =Text", "=Text", " ;10108=Quit", "Language=German", "2147483648=big"};
  for (const char* line : bad) {
    TLanguageHandler handler;
    ASSERT_TRUE(WriteAll(dir_ / "bad.lng", std::string("1=one\n") + line + "\n2=two\n"));
    try {
      handler.LoadFromFile(dir_ / "bad.lng");
      ADD_FAILURE() << "loaded: " << line;
    } catch (const platform::EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find("'" + IdText(line) + "'"), std::string::npos)
          << e.what() << " for " << line;
    }
    EXPECT_EQ(handler.Count(), 1) << line;
    EXPECT_EQ(handler.GetString(1), "one");
    EXPECT_EQ(handler.IndexOfID(2), -1);
  }
}

TEST_F(LanguageTest, FileThatIsNotUtf8IsReadAsWindows1252) {
  // A lone 0xFC is not valid UTF-8, so the whole file is converted from Windows-1252: 0xFC becomes
  // C3 BC, 0x80 the euro sign and 0x93/0x94 curly quotes.
  Load("1=K\xFCrzen \x80 \x93ok\x94\n");
  EXPECT_EQ(handler_.GetString(1), "K\xC3\xBCrzen \xE2\x82\xAC \xE2\x80\x9Cok\xE2\x80\x9D");
  TLanguageHandler utf8;
  // The byte order mark must not end up in the first ID, or "1" would not convert. The literal is
  // split because "\xBF1" would be read as one longer hex escape.
  ASSERT_TRUE(WriteAll(dir_ / "utf8.lng",
                       "\xEF\xBB\xBF"
                       "1=K\xC3\xBCrzen\n"));
  utf8.LoadFromFile(dir_ / "utf8.lng");
  EXPECT_EQ(utf8.GetString(1), "K\xC3\xBCrzen");
}

TEST_F(LanguageTest, MissingFileFailsTheLoad) {
  EXPECT_THROW(handler_.LoadFromFile(dir_ / "none.lng"), platform::EPlatformError);
}

// The language step, with a program folder holding both files.
class LanguageStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(dir_ / "bin");
    MakeDir(dir_ / "bin/lang");
    // A marker no file contains, so a test can tell that the step never assigned StatusFormat.
    StatusFormat = "unchanged";
  }
  void Put(const char* name, const std::string& text) {
    ASSERT_TRUE(WriteAll(dir_ / "bin/lang/" + name, text));
  }
  void Run(const std::string& abbrev) {
    LoadLanguage(
        handler_, [this] { ++translations_; }, dir_ / "bin", abbrev);
  }

  TestDir dir_;
  TLanguageHandler handler_;
  int translations_ = 0;
};

// Every country's name of a shipped language picks its file; the names
// are Windows' own, in capitals.
TEST_F(LanguageStepTest, TheUsersLanguagePicksItsFile) {
  for (const char* code : {"de", "en", "fr", "it", "es", "ja"})
    Put((std::string(code) + ".lng").c_str(), std::string("9100=") + code + " %0:d\n");
  // Matching is exact: an unlisted language, lower case, two letters or an empty abbreviation all
  // end at English.
  const std::pair<const char*, const char*> cases[] = {
      {"DEU", "de"}, {"DEA", "de"}, {"DES", "de"}, {"FRA", "fr"}, {"FRB", "fr"}, {"FRC", "fr"},
      {"FRS", "fr"}, {"ITA", "it"}, {"ITS", "it"}, {"ESN", "es"}, {"ESP", "es"}, {"ESM", "es"},
      {"ESS", "es"}, {"JPN", "ja"}, {"ENU", "en"}, {"ENG", "en"}, {"NLD", "en"}, {"deu", "en"},
      {"DE", "en"},  {"", "en"}};
  for (const auto& [abbrev, code] : cases) {
    // A new handler for each case keeps the entries of one language out of the next check. The
    // step also accepts a null callback.
    TLanguageHandler handler;
    LoadLanguage(handler, nullptr, dir_ / "bin", abbrev);
    EXPECT_EQ(StatusFormat, std::string(code) + " %0:d") << abbrev;
  }
  Run("DEU");
  EXPECT_EQ(translations_, 1);
  EXPECT_EQ(LanguageFileName("JPN", "/opt/nds/"),
            std::string("/opt/nds/lang") + platform::kPathDelim + "ja.lng");
}

// Installed programs sit in <prefix>/bin with their files in
// <prefix>/share/ndstolvane/lang; a file beside the program still comes first.
TEST_F(LanguageStepTest, ShareFolderIsTriedWhenTheFileBesideIsMissing) {
  MakeDir(dir_ / "share");
  MakeDir(dir_ / "share/ndstolvane");
  MakeDir(dir_ / "share/ndstolvane/lang");
  ASSERT_TRUE(WriteAll(dir_ / "share/ndstolvane/lang/de.lng", "9100=shared DE\n"));
  ASSERT_TRUE(WriteAll(dir_ / "share/ndstolvane/lang/en.lng", "9100=shared EN\n"));
  Put("en.lng", "9100=beside EN\n");
  Run("DEU");
  EXPECT_EQ(StatusFormat, "shared DE");
  EXPECT_EQ(translations_, 1);
  TLanguageHandler english;
  LoadLanguage(english, nullptr, dir_ / "bin", "ENU");
  EXPECT_EQ(StatusFormat, "beside EN");

  ASSERT_TRUE(RemoveFile(dir_ / "share/ndstolvane/lang/de.lng"));
  // With both German files gone the search gives an empty name, although en.lng is present in both
  // folders.
  EXPECT_EQ(FindLanguageFile("DEU", dir_ / "bin"), "");
}

// The step still sets StatusFormat when it finds no file, but it loads nothing and does not call
// the translation callback.
TEST_F(LanguageStepTest, WithoutTheChosenFileTheBuiltInFormatIsUsed) {
  Put("en.lng", "9100=EN\n");
  Run("DEU");  // the English file is not tried instead
  EXPECT_EQ(StatusFormat, "Processing ROM %0:d of %1:d\r\n%2:s...");
  EXPECT_EQ(translations_, 0);
  EXPECT_EQ(handler_.Count(), 0);
}

// The handler's text for an unknown ID is taken over as the format like any other text, and
// translation still runs.
TEST_F(LanguageStepTest, FileWithoutStatusFormatGivesTheInvalidIndexText) {
  Put("en.lng", "10108=Exit\n");
  Run("ENU");
  EXPECT_EQ(StatusFormat, "*Invalid LangStr Index*");
  EXPECT_EQ(translations_, 1);
}

// The exception leaves the step before its later parts, yet entry 9100, read before the bad line,
// stays in the handler.
TEST_F(LanguageStepTest, BadFileEndsTheStepBeforeStatusFormatAndTranslation) {
  Put("en.lng", "9100=Fine\n10108 =Exit\n");
  EXPECT_THROW(Run("ENU"), platform::EConvertError);
  EXPECT_EQ(StatusFormat, "unchanged");
  EXPECT_EQ(translations_, 0);
  EXPECT_EQ(handler_.GetString(9100), "Fine");
}

}  // namespace
