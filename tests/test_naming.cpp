#include <gtest/gtest.h>

#include "core/FileSearch.h"
#include "core/NDSRom.h"
#include "core/TitleName.h"
#include "platform/Paths.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

// The title GetGameTitle finds in a ROM with these banner slots.
std::string TitleOf(std::map<std::string, std::u16string> titles, const std::string& language,
                    bool unicode = false) {
  TestDir dir;
  RomLayout s;
  s.titles = std::move(titles);
  WriteRom(dir / "g.nds", s);
  // Declared after dir and therefore destroyed before it, as locals go in reverse order.
  TNDSRom rom(dir / "g.nds");
  return GetGameTitle(&rom, language, unicode);
}

// A title slot table, the language asked for and the name expected.
struct TitleCase {
  const char* name;
  // Keys are lower-case slot names; a slot left out of the map counts as empty.
  std::map<std::string, std::u16string> titles;
  const char* language;
  const char* expected;
};

// The language is matched without regard to case or surrounding blanks, and an empty or unknown
// slot gives way to English. Then the first line is taken and filtered. A chosen German slot is
// trimmed before that, so "  \\nZweite" gives "Zweite", while the English fallback "\\nSecond"
// keeps its empty first line and gives "". Filtering only removes characters: "Sky / Sea" is left
// with two blanks.
TEST(Naming, GameTitleExamples) {
  const TitleCase cases[] = {
      {"first line only", {{"english", u"Tile Garden\nKit Games"}}, "English", "Tile Garden"},
      {"empty German slot falls back",
       {{"english", u"Tile Garden\nKit Games"}},
       " GERMAN\t",
       "Tile Garden"},
      {"German slot used", {{"english", u"Tile"}, {"german", u"Fliesen"}}, "german", "Fliesen"},
      {"French", {{"english", u"A"}, {"french", u"Jardin"}}, "French", "Jardin"},
      {"Italian", {{"english", u"A"}, {"italian", u"Giardino"}}, "italian", "Giardino"},
      {"Spanish", {{"english", u"A"}, {"spanish", u"Jardin"}}, "Spanish", "Jardin"},
      {"unknown language is English", {{"english", u"Tile"}, {"german", u"X"}}, "Japanese", "Tile"},
      {"empty language is English", {{"english", u"Tile"}}, "", "Tile"},
      {"excluded characters", {{"english", u"Quest: Act 2?"}}, "English", "Quest Act 2"},
      {"inner blanks stay", {{"english", u"Sky / Sea"}}, "English", "Sky  Sea"},
      {"all forbidden", {{"english", u"<>:\"/\\|?*"}}, "English", ""},
      {"accented letter dropped", {{"english", u"Caf\u00e9"}}, "English", "Caf"},
      // Outside Latin-1 only the low byte counts: U+4E41 has low byte 'A'.
      {"low byte kept", {{"english", u"x\u4e41"}}, "English", "xA"},
      {"one line keeps its last character", {{"english", u"Puzzle"}}, "English", "Puzzle"},
      {"chosen slot is trimmed before the first line",
       {{"english", u"E"}, {"german", u"  \nZweite"}},
       "German",
       "Zweite"},
      {"fallback slot is not trimmed first", {{"english", u"\nSecond"}}, "German", ""},
      {"no fallback for English", {{"german", u"Nur Deutsch"}}, "English", ""},
      {"tab inside is dropped", {{"english", u"A\tB"}}, "English", "AB"},
  };
  for (const TitleCase& c : cases) EXPECT_EQ(TitleOf(c.titles, c.language), c.expected) << c.name;
  // A null ROM is allowed and gives an empty title.
  EXPECT_EQ(GetGameTitle(nullptr, "English"), "");
}

// The wide rule keeps every character Windows and FAT cards allow, as UTF-8.
TEST(Naming, UnicodeTitles) {
  const TitleCase cases[] = {
      {"Japanese", {{"english", u"\u30b2\u30fc\u30e0\nNintendo"}}, "English",
       "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
      {"Polish", {{"english", u"\u0141\u00f3d\u017a"}}, "English", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
      {"French slot", {{"english", u"A"}, {"french", u"Caf\u00e9 cr\u00e8me"}}, "French",
       "Caf\xC3\xA9 cr\xC3\xA8me"},
      {"empty German slot falls back", {{"english", u"\u00c9t\u00e9"}}, "German",
       "\xC3\x89t\xC3\xA9"},
      {"surrogate pair kept whole", {{"english", u"Go \U0001F3AE!"}}, "English",
       "Go \xF0\x9F\x8E\xAE!"},
      {"lone surrogates dropped",
       {{"english", std::u16string(u"a") + char16_t(0xD83C) + u"b" + char16_t(0xDFAE) + u"c"}},
       "English",
       "abc"},
      {"forbidden and control characters dropped",
       {{"english", u"\u5922: A/B\\C*?\"<>|\t\x7f\x01" u"D"}},
       "English",
       "\xE5\xA4\xA2 ABCD"},
      {"trailing dots and blanks trimmed", {{"english", u"  Wii. . .. "}}, "English", "Wii"},
      {"leading dot stays", {{"english", u".hack  "}}, "English", ".hack"},
      {"blanks left by dropped characters trimmed", {{"english", u"?? \u00c0 ::"}}, "English",
       "\xC3\x80"},
      {"invisible and reordering characters dropped",
       {{"english", u"A\u0085B\u200EC\u202ED\u2067E\u2028F\uFEFFG\u061C"}},
       "English",
       "ABCDEFG"},
      {"nothing allowed", {{"english", u"<>:\"/\\|?*"}}, "English", ""},
      {"only dots", {{"english", u"..."}}, "English", ""},
  };
  // The check after this loop shows the narrow rule on the Polish title: U+0141 has low byte 'A',
  // U+00F3 is dropped, 'd' stays and U+017A has low byte 'z'. The final dot stays too, since only
  // the wide rule trims it.
  for (const TitleCase& c : cases)
    EXPECT_EQ(TitleOf(c.titles, c.language, true), c.expected) << c.name;
  // Without the setting the ASCII rule holds.
  EXPECT_EQ(TitleOf({{"english", u"\u0141\u00f3d\u017a."}}, "English"), "Adz.");
}

// A title ends at its first code unit 0x0000 or 0xFFFF, whichever the
// slot is padded with, in both rules.
TEST(Naming, ATitleEndsWhereItsPaddingBegins) {
  const std::u16string ffff = u"Mario" + std::u16string(123, char16_t(0xFFFF));
  const std::u16string zero = std::u16string(u"Mario") + char16_t(0) + u"Luigi";
  for (bool unicode : {false, true}) {
    EXPECT_EQ(TitleOf({{"english", ffff}}, "English", unicode), "Mario") << unicode;
    EXPECT_EQ(TitleOf({{"english", zero}}, "English", unicode), "Mario") << unicode;
    // An empty German slot padded with 0xFFFF falls back to English.
    EXPECT_EQ(TitleOf({{"english", u"Tile"}, {"german", std::u16string(128, char16_t(0xFFFF))}},
                      "German", unicode),
              "Tile")
        << unicode;
  }
}

// The last character of the code decides, in either case, so "E" alone works like "ABCE". Code
// letter and result differ: E gives "U" and P gives "E". An unlisted letter gives "Unknown", an
// empty code nothing.
TEST(Naming, RegionLetters) {
  struct Case {
    const char* code;
    const char* letter;
  } cases[] = {{"ABCD", "G"},       {"ABCE", "U"}, {"ABCe", "U"}, {"ABCF", "F"}, {"ABCI", "I"},
               {"ABCJ", "J"},       {"ABCK", "K"}, {"ABCP", "E"}, {"ABCS", "S"}, {"ABCX", "X"},
               {"ABCQ", "Unknown"}, {"E", "U"},    {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(GetRomLanguage(c.code), c.letter) << c.code;
}

// Only the last extension goes, and a dot in a folder name is not taken for one. Composing does
// not check for empty parts, so an empty title gives a bare ".nds" and an empty region "()".
TEST(Naming, BaseNamesAndComposedNames) {
  EXPECT_EQ(ExtractBaseName("/roms/Tile Garden (U).nds"), "Tile Garden (U)");
  EXPECT_EQ(ExtractBaseName("/roms/archive.tar.nds"), "archive.tar");
  EXPECT_EQ(ExtractBaseName("/ro.ms/noext"), "noext");
  EXPECT_EQ(ExtractBaseName("  game.nds \n"), "game");
  EXPECT_EQ(ComposeTitleName("Tile Garden", "U", true), "Tile Garden (U).nds");
  EXPECT_EQ(ComposeTitleName("Tile Garden", "U", false), "Tile Garden.nds");
  EXPECT_EQ(ComposeTitleName("Tile Garden", "", true), "Tile Garden ().nds");
  EXPECT_EQ(ComposeTitleName("", "U", false), ".nds");
  EXPECT_EQ(ComposeTitleName("", "U", true), " (U).nds");
}

// Names must fit the file system: a title is cut at a character boundary,
// counted as the system counts (bytes here, UTF-16 units on Windows).
TEST(Naming, FitTitleCutsAtACharacterSoTheNameFits) {
  const std::string game = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";  // three characters
  // The limit covers title and tail together. "Tile Garden" has 11 characters and " (U).nds" has
  // 8, so 19 fits and 18 costs one letter. With limit 15 in bytes, 7 remain for the title, enough
  // for two three-byte characters but not for part of a third. A tail that uses up the whole limit
  // leaves an empty title.
  struct Case {
    std::string title, tail;
    size_t limit;
    std::string expected;
  } cases[] = {
      {"Tile Garden", " (U).nds", 19, "Tile Garden"},
      {"Tile Garden", " (U).nds", 18, "Tile Garde"},
      {"Tile Garden", ".nds", 10, "Tile G"},
      {"Tile. Garden", ".nds", 10, "Tile"},  // the dot and blank a cut leaves go
      {"Tile", ".nds", 4, ""},
#ifdef _WIN32
      {game, " (J).nds", 10, "\xE3\x82\xB2\xE3\x83\xBC"},
      {"Go \xF0\x9F\x8E\xAE!", ".nds", 9, "Go \xF0\x9F\x8E\xAE"},
      {"Go \xF0\x9F\x8E\xAE!", ".nds", 8, "Go"},
#else
      {game, " (J).nds", 15, "\xE3\x82\xB2\xE3\x83\xBC"},
      {game, " (J).nds", 13, "\xE3\x82\xB2"},
      {"Go \xF0\x9F\x8E\xAE!", ".nds", 11, "Go \xF0\x9F\x8E\xAE"},
      {"Go \xF0\x9F\x8E\xAE!", ".nds", 10, "Go"},
#endif
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitTitle(c.title, c.tail, c.limit), c.expected) << c.title << " " << c.limit;
}

TEST(Naming, NarrowWideTextKeepsLowBytesAndZeros) {
  // Little-endian pairs: 42 4E is U+4E42 and narrows to 'B'. The zero pair does not end the text,
  // which is why the expected string is given an explicit length of 4.
  const uint8_t field[] = {'A', 0, 'B', 0x4E, 0, 0, 0xE9, 0};
  EXPECT_EQ(NarrowWideText(field, sizeof field), std::string("AB\0\xE9", 4));
}

TEST(Naming, JoinPathUsesExactlyOneDelimiter) {
  EXPECT_EQ(JoinPath("/roms", "*.nds"), std::string("/roms") + platform::kPathDelim + "*.nds");
  EXPECT_EQ(JoinPath("/", "*.nds"), "/*.nds");
  EXPECT_EQ(JoinPath("/roms/", "a.nds"), "/roms/a.nds");
}

}  // namespace
