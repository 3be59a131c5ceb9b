// The readers DAT files are read with, Logiqx XML and the clrmamepro text
// format, and the DAT look-up built on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/DatFile.h"
#include "platform/ClrmameproReader.h"
#include "platform/Errors.h"
#include "platform/XmlReader.h"
#include "support/TestDir.h"

namespace {

using platform::TXmlReader;

// Each element as "depth:name", with "=value" of its attribute n where it
// has one; the text is handed over pieceSize bytes at a time.
std::string Walk(const std::string& text, size_t pieceSize = 65536) {
  // The reader callback captures this position by reference, so successive calls continue where
  // the last one stopped. Once the text is used up it copies nothing and returns 0, which marks
  // the end of the input.
  size_t at = 0;
  TXmlReader xml([&](char* buffer, size_t size) {
    // The smallest of three limits applies: the reader's buffer, the piece size under test and
    // what is left of the text. With a piece size of 1, multi-byte characters, line ends and
    // delimiters such as "]]>" are split between calls.
    const size_t n = std::min({size, pieceSize, text.size() - at});
    std::copy_n(text.data() + at, n, buffer);
    at += n;
    return n;
  });
  std::string trace;
  // Running until no element is left matters for the refusal tests too, since some faults, such as
  // a second root element, come after the first root has ended.
  while (xml.NextElement()) {
    if (!trace.empty()) trace += ' ';
    trace += std::to_string(xml.Depth()) + ":" + xml.Name();
    if (const auto n = xml.Attribute("n")) trace += "=" + std::string(*n);
  }
  return trace;
}

// Why the reader refuses the text; empty when it reads it whole.
std::string Refusal(const std::string& text) {
  // Only EConvertError counts as a refusal; an exception of another type leaves this function and
  // fails the test that called it.
  try {
    Walk(text);
    return std::string();
  } catch (const platform::EConvertError& e) {
    return e.what();
  }
}

// Widens each character to two bytes by adding a zero byte, which is right for ASCII only: 'a'
// becomes 61 00 in little-endian and 00 61 in big-endian order. No byte-order mark is written, so
// callers put one in front where they want it.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string out;
  for (char c : ascii) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

TEST(XmlReader, ReadsWellFormedDocumentsAndExpandsOnlyCharacterAndPredefinedReferences) {
  // The internal subset holds ']' and '>' inside a quoted entity value, a comment and a processing
  // instruction, none of which may end the DOCTYPE early. Both line-end styles, nested game
  // content and a comment after the root are mixed in as well.
  const std::string dat =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no' ?>\r\n"
      "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
      "\"http://www.logiqx.com/Dats/datafile.dtd\" [\n"
      "  <!ENTITY note \"a > b\"> <!-- a comment ] > --> <?pi ]>?> %pe;\n"
      "  <!ATTLIST rom status (good|bad) 'good'>\n]>\n"
      "<!-- before --><?style x?>\n"
      "<datafile>\n"
      "  <game n=\"Tom &amp; Jerry &#x2014; &#8482; &lt;&gt;&apos;&quot;\">\r\n"
      "    <description><![CDATA[<b>&nbsp;]]]]><![CDATA[>]]> text ]] > &#x1F600;</description>\n"
      "    <rom n='a\tb\r\nc&#10;d' size = \"1\" />\n"
      "  </game >\n"
      "  <x:y n=\"\xC3\xA9\xE6\x97\xA5\"/>\n"
      "</datafile>\n<!-- after -->\n";
  // Element text never shows up in this trace, only names and the attribute n. In the rom's value
  // the literal tab and the CR LF pair each become one space, while the newline written as &#10;
  // survives, giving "a b c", a newline and "d".
  const std::string expected =
      "0:datafile 1:game=Tom & Jerry \xE2\x80\x94 \xE2\x84\xA2 <>'\" 2:description "
      "2:rom=a b c\nd 1:x:y=\xC3\xA9\xE6\x97\xA5";
  EXPECT_EQ(Walk(dat), expected);
  // Whatever the pieces the text comes in.
  EXPECT_EQ(Walk(dat, 1), expected);
  EXPECT_EQ(Walk(dat, 7), expected);

  // Whatever the input encoding, names and values come out as UTF-8: the single Latin-1 byte E9
  // becomes C3 A9. The surrogate pair D83D DE00 combines to U+1F600, which is F0 9F 98 80. Its
  // bytes include a zero, so that string needs an explicit length or it would end early.
  const struct {
    const char* what;
    std::string text;
    const char* trace;
  } encodings[] = {
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF<a n='\xC3\xA9'/>", "0:a=\xC3\xA9"},
      {"ISO-8859-1 declared", "<?xml version='1.0' encoding='ISO-8859-1'?><a n='\xE9'/>",
       "0:a=\xC3\xA9"},
      {"UTF-16LE with a byte-order mark", "\xFF\xFE" + Utf16("<a n='x'/>", false), "0:a=x"},
      {"UTF-16BE declared", Utf16("<?xml version='1.0' encoding='UTF-16'?><a><b n='y'/></a>", true),
       "0:a 1:b=y"},
      {"UTF-16LE surrogate pair",
       "\xFF\xFE" + Utf16("<a n='", false) + std::string("\x3D\xD8\x00\xDE", 4) +
           Utf16("'/>", false),
       "0:a=\xF0\x9F\x98\x80"},
  };
  for (const auto& e : encodings) EXPECT_EQ(Walk(e.text), e.trace) << e.what;
}

TEST(XmlReader, RefusesWhatIsNotWellFormedSayingWhyAndWhere) {
  std::string nested;
  // The <= makes this one start tag more than kMaxDepth, the smallest nesting that must be
  // refused.
  for (int i = 0; i <= TXmlReader::kMaxDepth; ++i) nested += "<a>";
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "no root element"},
      {"  <!-- only a comment -->", "no root element"},
      {"<a>", "the text ends inside <a>"},
      {"<a></b>", "</b> where </a> belongs"},
      {"</a>", "an end tag outside any element"},
      {"<a/><b/>", "a second root element"},
      {"<a/>text", "'t' after the root element"},
      {"text<a/>", "'t' before the root element"},
      {"<1a/>", "'1' where an element name begins"},
      {"<a x='1' x='2'/>", "the attribute x given twice in <a>"},
      {"<a b='1' c='1' d='1' e='1' f='1' g='1' h='1' i='1' j='1' b='2'/>", "b given twice"},
      {"<a x=1/>", "the value of x is not quoted"},
      {"<a x='1'y='2'/>", "'y' where white space belongs in <a>"},
      {"<a x='<'/>", "'<' in the value of x"},
      {"<a x='1/>", "the text ends inside the value of x"},
      {"<a/ >", "U+0020 where '>' belongs"},
      {"<a>&foo;</a>", "a reference to the entity &foo;"},
      {"<a>&amp</a>", "the reference &amp has no ';'"},
      {"<a>AT & T</a>", "'&' that begins no reference"},
      {"<a>&#0;</a>", "a character reference to a character XML does not allow"},
      {"<a>&#x110000;</a>", "a character reference to a character XML does not allow"},
      {"<a>&#99999999999999999999;</a>", "a character reference to a character XML does not allow"},
      {"<a>&#xD800;</a>", "a character reference to a character XML does not allow"},
      {"<a>&#;</a>", "not &#digits; or &#xhex;"},
      {"<a>]]></a>", "\"]]>\" in text"},
      {"<a><!-- x -- y --></a>", "\"--\" inside a comment"},
      {"<a><!-- x ---></a>", "\"--\" inside a comment"},
      {"<a><!-- x </a>", "the text ends inside a comment"},
      {"<a><![CDATA[ x </a>", "the text ends inside a CDATA section"},
      {"<a><!ENTITY x 'y'></a>", "'E' after \"<!\" inside an element"},
      {"<a>\x01</a>", "character U+0001, which XML does not allow"},
      {"<a>\xEF\xBF\xBE</a>", "character U+FFFE, which XML does not allow"},
      {"<a>\xC3\x28</a>", "bytes that are not UTF-8"},
      {"<a>\xC0\xAF</a>", "bytes that are not UTF-8"},          // overlong
      {"<a>\xED\xA0\x80</a>", "bytes that are not UTF-8"},      // a surrogate
      {"<a>\xF4\x90\x80\x80</a>", "bytes that are not UTF-8"},  // beyond U+10FFFF
      {"<a>\xE6\x97</a>", "bytes that are not UTF-8"},
      {"<a n='\xE9'/>", "bytes that are not UTF-8"},
      {"\xFF\xFE" + Utf16("<a>", false) + std::string("\x00\xDC", 2) + Utf16("</a>", false),
       "a lone UTF-16 surrogate"},
      {"\xFF\xFE<", "the text ends inside a UTF-16 character"},
      {"<?xml version='1.0' encoding='EBCDIC'?><a/>", "encoding \"ebcdic\", which is not read"},
      {"<?xml version='1.0' encoding='UTF-16'?><a/>",
       "declares encoding \"utf-16\" but is in UTF-8"},
      {"\xEF\xBB\xBF<?xml version='1.0' encoding='latin1'?><a/>", "but is in UTF-8"},
      {"<?xml version='2.0'?><a/>", "without version=\"1.x\""},
      {"<?xml encoding='UTF-8'?><a/>", "without version=\"1.x\""},
      {"<?xml version='1.0' standalone='maybe'?><a/>", "\"standalone\" in the XML declaration"},
      {" <?xml version='1.0'?><a/>", "an XML declaration (<?xml ...?>) that does not open"},
      {"<a/><?XML x?>", "an XML declaration (<?xml ...?>) that does not open"},
      {"<!DOCTYPE a><!DOCTYPE a><a/>", "'D' after \"<!\" outside the elements"},
      {"<!DOCTYPE a [<!FOO x>]><a/>", "an unknown declaration <!FOO"},
      {"<!DOCTYPE a [<!ENTITY x 'y>]><a/>", "the text ends inside <!ENTITY"},
      {"<!DOCTYPE a PUBLIC \"{}\" \"x\"><a/>", "'{' in a public identifier"},
      {"<!DOCTYPE a SYSTEM><a/>", "no white space before the system identifier"},
      {"<!DOCTYPE a SYSTEM x><a/>", "'x' where a quoted literal belongs"},
      {"<!DOCTYPE a [ x ]><a/>", "'x' in the document type declaration"},
      {nested, "elements nested deeper than 256 levels"},
      {"<a " + std::string(60000, 'b') + "='1'/>", "an attribute name longer than its limit"},
      {"<a b='" + std::string(TXmlReader::kMaxTagSize, 'x') + "'/>", "<a> is larger than 1 MiB"},
      {"<a>\n\r\n\r</b>", "(line 4)"},
  };
  for (const auto& c : cases) {
    const std::string why = Refusal(c.text);
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix. A text that was accepted gives an empty reason and fails here. Cutting the text to
    // 80 characters keeps the oversized cases from flooding the output.
    EXPECT_EQ(why.rfind("not well-formed XML: ", 0), 0u) << c.text.substr(0, 80) << ": " << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text.substr(0, 80) << ": " << why;
    EXPECT_NE(why.find("(line "), std::string::npos) << why;
  }
}

// --- the clrmamepro text format --------------------------------------------------

using platform::TClrmameproReader;

// Each item as "depth:key=value", "depth:key(" or "depth:)"; the text is
// handed over pieceSize bytes at a time.
std::string WalkText(const std::string& text, size_t pieceSize = 65536) {
  size_t at = 0;
  TClrmameproReader reader([&](char* buffer, size_t size) {
    const size_t n = std::min({size, pieceSize, text.size() - at});
    std::copy_n(text.data() + at, n, buffer);
    at += n;
    return n;
  });
  std::string trace;
  while (reader.Next()) {
    if (!trace.empty()) trace += ' ';
    trace += std::to_string(reader.Depth()) + ":";
    switch (reader.Kind()) {
      case TClrmameproReader::Item::kValue:
        trace += reader.Key() + "=" + reader.Value();
        break;
      case TClrmameproReader::Item::kGroup:
        trace += reader.Key() + "(";
        break;
      case TClrmameproReader::Item::kGroupEnd:
        trace += ")";
        break;
    }
  }
  return trace;
}

std::string TextRefusal(const std::string& text) {
  try {
    WalkText(text);
    return std::string();
  } catch (const platform::EConvertError& e) {
    return e.what();
  }
}

TEST(ClrmameproReader, PairsKeysAndValuesInGroupsOfAnyShape) {
  const std::string text =
      "\xEF\xBB\xBF\r\nclrmamepro (\r\n\tname \"Nintendo - Nintendo DS\"\r\n"
      "\tversion 20240101-000000 )\r\n"
      "game (\n\tname \"Tile (Garden): Redux? [b] {x}, 1+2=3!\" \tserial \"\"\n"
      "\tflags ( a b ( c d ) e )\r\tlone\n"
      "\trom ( crc 1A2B3C4D name \"t (U).nds\" size 16 )\n"
      "\tcomment \"caf\xE9\"\f\v( x y )\n)\n";
  const std::string expected =
      "0:clrmamepro( 1:name=Nintendo - Nintendo DS 1:version=20240101-000000 0:) "
      "0:game( 1:name=Tile (Garden): Redux? [b] {x}, 1+2=3! 1:serial= 1:flags( 2:b( 3:c=d "
      "2:) 1:) 1:rom( 2:crc=1A2B3C4D 2:name=t (U).nds 2:size=16 1:) "
      "1:comment=caf\xC3\xA9 1:( 2:x=y 1:) 0:)";
  // Whatever the pieces the text comes in.
  for (size_t piece : {size_t{65536}, size_t{1}, size_t{7}})
    EXPECT_EQ(WalkText(text, piece), expected) << piece;
  EXPECT_EQ(WalkText(""), "");
}

TEST(ClrmameproReader, RefusesOpenStringsAndGroupsSayingWhyAndWhere) {
  std::string nested;
  for (int i = 0; i <= TClrmameproReader::kMaxDepth; ++i) nested += "a ( ";
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"game (\n name \"Tile\n)\n", "a string that does not end on its line (line 2)"},
      {"game (\r\n\r\n name \"Tile", "a string that does not end on its line (line 3)"},
      {"game (\n name x\n rom ( size 1 )\n",
       "\"game (\" is not closed: the text ends before "
       "its ')' (line 1)"},
      {"\n\n( x", "'(' is not closed"},
      {"game ( )\n)", "')' that closes no group (line 2)"},
      {"game ( ) game", "the text ends where the value of game belongs (line 1)"},
      {nested, "groups nested deeper than 256 levels"},
      {"a " + std::string(TClrmameproReader::kMaxTokenSize + 1, 'x'), "a word longer than 1 MiB"},
      {"a \"" + std::string(TClrmameproReader::kMaxTokenSize + 1, 'x') + "\"",
       "a string longer than 1 MiB"},
  };
  for (const auto& c : cases) {
    const std::string why = TextRefusal(c.text);
    EXPECT_EQ(why.rfind("not a DAT: ", 0), 0u) << c.text.substr(0, 40) << ": " << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text.substr(0, 40) << ": " << why;
    EXPECT_NE(why.find("(line "), std::string::npos) << why;
  }
}

// --- the DAT ------------------------------------------------------------------

const char kSha1[] = "076b46faa3be39b409cf60fb924c0ad6c4548378";

// The md5 is a fixed run of zeros, since the DAT entries in these tests carry only crc and sha1
// values.
platform::TDigestSet Digests(const std::string& crc32, const std::string& sha1) {
  platform::TDigestSet d;
  d.crc32 = crc32;
  d.sha1 = sha1;
  d.md5 = std::string(32, '0');
  return d;
}

class DatFileTest : public ::testing::Test {
 protected:
  // Wraps the given games in a complete datafile with a header. The name is always test.dat, so a
  // second call within one test replaces the first file.
  std::string Write(const std::string& games) {
    const std::string path = dir_ / "test.dat";
    // EXPECT rather than ASSERT, because a fatal googletest assertion can be used only in
    // functions that return void.
    EXPECT_TRUE(WriteAll(path,
                         "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>x</name>"
                         "</header>\n" +
                             games + "</datafile>\n"));
    return path;
  }
  TestDir dir_;
};

TEST_F(DatFileTest, KeepsOnlyUsableEntriesAndTheFirstGameListedWins) {
  // The same digest as kSha1 in capitals. The look-ups below use the lower-case form, so a match
  // proves that letter case makes no difference.
  const std::string upper = "076B46FAA3BE39B409CF60FB924C0AD6C4548378";
  TDatFile dat(Write(
      "<game/><game name=\"Empty\"></game><game name=\"No Checksums\"><rom name=\"a\"/></game>\n"
      "<game name=\"Bad Digits\"><rom sha1=\"xyz\" crc=\"1234567\" size=\"1\"/>"
      "<rom crc=\"12345678\" size=\"-1\"/><rom crc=\"12345678\" size=\"99999999999999999999\"/>"
      "</game>\n"
      "<header><rom sha1=\"" +
      upper +
      "\"/></header>\n"
      "<game name=\"First\"><rom crc=\"0000000a\" size=\"0010\"/><rom sha1=\"" +
      upper +
      "\"/></game>\n"
      "<machine name=\"Second\"><rom sha1=\"" +
      std::string(kSha1) +
      "\" crc=\"ffffffff\" size=\"1\"/><rom crc=\"0000000A\" size=\"10\"/>"
      "<rom crc=\"FFFFFFFF\" size=\"18446744073709551615\"/></machine>\n"
      "<game name=\"\"><rom sha1=\"" +
      std::string(40, 'f') + "\"/></game>\n"));
  // Two roms count from First, three from Second and one from the nameless game; repeated
  // checksums are counted again. Left out are the rom without checksums, the ones with malformed
  // digits, the sizes -1 and 99999999999999999999, and the rom inside the second header. The size
  // 18446744073709551615 is the largest 64-bit value and still counts.
  EXPECT_EQ(dat.RomCount(), 6u);
  // Both games list this sha1 and the earlier one is returned. The crc and the size passed here
  // agree with neither entry, which does not matter once the sha1 matches.
  EXPECT_EQ(dat.Match(Digests("00000000", kSha1), 5), "First");
  // A sha1 given, the entry is matched by it alone.
  EXPECT_EQ(dat.Match(Digests("ffffffff", std::string(40, '0')), 1), std::nullopt);
  // Without a sha1 in the entry, crc and size must both agree. The size "0010" is read as decimal
  // 10, so 10 matches here and 11 does not.
  EXPECT_EQ(dat.Match(Digests("0000000a", std::string(40, '0')), 10), "First");
  EXPECT_EQ(dat.Match(Digests("0000000a", std::string(40, '0')), 11), std::nullopt);
  // This crc stood only in entries whose size could not be used. They were dropped whole, not kept
  // with a size of their own making.
  EXPECT_EQ(dat.Match(Digests("12345678", std::string(40, '0')), 1), std::nullopt);
  // A game without a name still matches, by its empty name.
  EXPECT_EQ(dat.Match(Digests("00000000", std::string(40, 'f')), 1), "");
}

TEST_F(DatFileTest, RefusesOtherDocumentsAndFilesOverTheLimit) {
  // Well-formed XML that even holds a game is refused by the name of its root element.
  const std::string other = dir_ / "other.xml";
  ASSERT_TRUE(WriteAll(other, "<softwarelist><game name='x'/></softwarelist>"));
  try {
    TDatFile dat(other);
    // Reached only when the constructor returns without throwing, so a file that is accepted by
    // mistake fails the test.
    ADD_FAILURE() << "read";
  } catch (const platform::EConvertError& e) {
    EXPECT_STREQ(e.what(), "no Logiqx DAT: the document is <softwarelist>, not <datafile>");
  }
  const std::string large = Write("");
  // Growing the file appends zero bytes up to one byte past the limit. XML does not allow those
  // bytes, so the expected EReadError, and not EConvertError, also shows that the size is judged
  // before the padding is parsed.
  std::filesystem::resize_file(large, TDatFile::kMaxFileSize + 1);
  try {
    TDatFile dat(large);
    ADD_FAILURE() << "read";
  } catch (const platform::EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("larger than 64 MiB"), std::string::npos) << e.what();
  }
}

// The text format keeps what XML keeps: the same games found by the same
// entries, the first listed winning, whatever order a game's keys come in.
TEST_F(DatFileTest, ReadsTheClrmameproTextFormatAsItReadsXml) {
  const std::string xml = Write(
      "<game name=\"Tile Garden: Redux? (USA) (En,Fr) [b]\"><rom name=\"t.nds\" size=\"16\" "
      "crc=\"1A2B3C4D\" sha1=\"" +
      std::string(kSha1) +
      "\"/></game>\n"
      "<game name=\"No Checksums\"><rom name=\"a\" size=\"1\"/></game>\n"
      "<machine name=\"Crc Only\"><rom crc=\"0000000a\" size=\"10\"/></machine>\n"
      "<game name=\"Later\"><rom sha1=\"" +
      std::string(kSha1) + "\"/><rom crc=\"ffffffff\" size=\"1\"/></game>\n");
  const std::string text = dir_ / "test-text.dat";
  ASSERT_TRUE(WriteAll(
      text,
      "\xEF\xBB\xBF\r\n\r\nclrmamepro (\r\n\tname \"Nintendo - Nintendo DS\"\r\n"
      "\tdescription \"Nintendo - Nintendo DS\"\r\n\tversion \"20240101-000000\"\r\n)\r\n\r\n"
      "game (\r\n\tname \"Tile Garden: Redux? (USA) (En,Fr) [b]\"\r\n"
      "\tregions ( list ( USA Europe ) note \"(a) )\" )\r\n"
      "\trom ( sha1 " +
          std::string(kSha1) + " size 16 crc 1A2B3C4D md5 " + std::string(32, '0') +
          " name \"t.nds\" )\r\n)\r\n"
          "game ( name \"No Checksums\" rom ( name a size 1 ) )\r\n"
          // Its name after its rom, and a key with no value.
          "machine ( rom ( size 10 crc 0000000a nodump ) name \"Crc Only\" )\r\n"
          "resource ( name Later rom ( sha1 " +
          std::string(kSha1) + " ) rom ( crc ffffffff size 1 ) )\r\n"));
  const TDatFile fromXml(xml), fromText(text);
  EXPECT_EQ(fromText.RomCount(), 4u);
  EXPECT_EQ(fromText.RomCount(), fromXml.RomCount());
  const struct {
    const char* crc;
    std::string sha1;
    int64_t size;
    std::optional<std::string_view> game;
  } cases[] = {
      {"00000000", kSha1, 5, "Tile Garden: Redux? (USA) (En,Fr) [b]"},
      {"1a2b3c4d", std::string(40, '0'), 16, std::nullopt},
      {"0000000a", std::string(40, '0'), 10, "Crc Only"},
      {"ffffffff", std::string(40, '0'), 1, "Later"},
      {"0000000a", std::string(40, '0'), 11, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromText.Match(Digests(c.crc, c.sha1), c.size), c.game) << c.crc;
    EXPECT_EQ(fromXml.Match(Digests(c.crc, c.sha1), c.size), c.game) << c.crc;
  }
}

// How a file begins tells its format; what is neither is refused with the
// line, as is a game whose ')' is missing, where the next game begins.
TEST_F(DatFileTest, RefusesTextOfNeitherFormatSayingWhere) {
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "not a DAT: the file is empty (line 1)"},
      {"\xEF\xBB\xBF \n\t\r\n", "not a DAT: the file holds nothing but blanks (line 3)"},
      {"\n\nname ( x y )",
       "not a DAT: it begins with neither '<' (Logiqx XML) nor \"clrmamepro "
       "(\" or \"game (\" (the clrmamepro text format) (line 3)"},
      {"game(name x)", "not a DAT: it begins with neither"},
      {"\n<?xml version='1.0'?><datafile/>", "not well-formed XML: an XML declaration"},
      {"game (\n name a\n rom ( size 1 crc 00000000\n)\ngame ( name b )\n",
       "not a DAT: \"game (\" inside another group: a ')' is missing before it (line 5)"},
      {"game (\n name \"a\n)\n", "not a DAT: a string that does not end on its line (line 2)"},
  };
  const std::string path = dir_ / "bad.dat";
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteAll(path, c.text));
    try {
      TDatFile dat(path);
      ADD_FAILURE() << "read " << c.text;
    } catch (const platform::EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
