/*
 * Reads XML from a byte source one start tag at a time, checking the whole document as it passes.
 * Bytes go from Pull through Byte into DecodeRaw; Decode evens out line ends, and Peek and Take
 * hand the markup methods single characters. The constructor runs Begin, which settles the
 * encoding before any character is decoded, and each NextElement carries on from where the last
 * stopped, guided by place and the stack of open names. Name, Depth and Attribute read buffers
 * that the next start tag overwrites. Every breach of the grammar ends in an exception that leaves
 * the reader in mid-construct, with nothing to rewind it.
 */
#include "platform/XmlReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Errors.h"
#include "platform/Strings.h"

namespace platform {

// The lambda keeps its own offset, hence mutable, and only a view of the text. Asked for 65536
// bytes at a time, a text of 100000 gives 65536, then 34464, then 0, which the reader takes as the
// end.
TXmlSource XmlTextSource(std::string_view text) {
  return [text, at = size_t{0}](char* buffer, size_t size) mutable {
    const size_t n = std::min(size, text.size() - at);
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return n;
  };
}

namespace {

// Both marks are negative, so they equal no character and fail IsSpace, IsNameStart and
// IsNameChar. Loops over names and white space therefore stop at the end of the text without a
// test of their own.
constexpr int32_t kEnd = -1;   // no more text
constexpr int32_t kNone = -2;  // nothing peeked
// Must stay at least as large as the count given to Prime: with a full buffer Pull would ask for
// zero bytes and take the 0 it gets for the end of the text.
constexpr size_t kPiece = 64 * 1024;
// Names of elements, attributes and entities, as libxml2 bounds them.
constexpr size_t kMaxNameSize = 50000;

enum class Encoding { kUtf8, kUtf16LE, kUtf16BE, kLatin1 };

// Leaves out the surrogates, U+FFFE, U+FFFF and the control characters other than tab, LF and CR.
// Used on decoded characters and on the values of character references alike.
bool IsChar(int32_t c) {
  return (c >= 0x20 && c <= 0xD7FF) || c == 0x9 || c == 0xA || c == 0xD ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsSpace(int32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A colon counts as an ordinary name character: prefixes are not split off, so callers see and
// compare the name as written.
bool IsNameStart(int32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(int32_t c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

// The test for 0 is needed because strchr also finds the string's closing NUL.
bool IsPubidChar(int32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c < 0x80 && c != 0 && std::strchr(" \n-'()+,./:=?;!*#@$_%", static_cast<int>(c)));
}

// Must not be given kEnd, which would pass the ASCII test and be stored as a byte; callers rule it
// out first.
void Put(std::string& out, int32_t c) {
  if (c < 0x80)
    out.push_back(static_cast<char>(c));
  else
    AppendUtf8(out, static_cast<char32_t>(c));
}

// A character as an error message shows it.
std::string Described(int32_t c) {
  if (c == kEnd) return "the end of the text";
  if (c > 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

// A name as an error message shows it: the start of a long one.
std::string Shown(std::string_view name) {
  constexpr size_t kShown = 40;
  if (name.size() <= kShown) return std::string(name);
  // Moves the cut back to the start of a character so that no half sequence gets into the message.
  // With a two-byte character at bytes 39 and 40, name[40] is a continuation byte, so cut becomes
  // 39 and 39 bytes are shown.
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "...";
}

}  // namespace

// The reader's whole state and the grammar that moves it. Most Read methods expect their opening
// characters to be taken already, as their comments say, and stop right after the construct, so
// the caller goes on with the next Take.
struct TXmlReader::Impl {
  explicit Impl(TXmlSource s) : source(std::move(s)) {}

  TXmlSource source;
  std::unique_ptr<char[]> buffer{new char[kPiece]};
  // The bytes from pos up to end are read but not yet decoded; Byte refills the buffer only when
  // the two meet.
  size_t pos = 0, end = 0;
  // Once set, the source is not called again, and Byte keeps answering -1 however often it is
  // asked.
  bool sourceEnded = false;
  Encoding encoding = Encoding::kUtf8;
  bool byteOrderMark = false;
  // One character decoded ahead, or kNone. It may be kEnd, and it is not yet counted in line.
  int32_t peeked = kNone;
  bool afterCr = false;
  long line = 1;

  // Moves forward only: the root's start tag leads to kContent, its end to kEpilog, and the end of
  // the text to kDone.
  enum class Place { kProlog, kContent, kEpilog, kDone } place = Place::kProlog;
  bool seenDoctype = false;
  // An empty element has no end tag to close it, so the next NextElement pops it instead.
  bool popPending = false;  // the element at hand was empty

  // The element at hand: its name, and its attributes' names and values
  // side by side in one text.
  std::string name;
  int depth = 0;
  // Offsets rather than views, because attributeText can move in memory while later attributes are
  // still being added.
  struct Span {
    size_t nameAt, nameSize, valueAt, valueSize;
  };
  std::string attributeText;
  std::vector<Span> attributes;
  // Views into attributeText, good only during CheckUniqueAttributes; kept as a member so that its
  // memory is used again.
  std::vector<std::string_view> sortedNames;
  // The open elements' names side by side, for their end tags.
  std::string openNames;
  // Where each open name begins in openNames. With item open inside list, openNames is "listitem"
  // and openStarts is 0, 4; closing item cuts the text back to 4. Its size is the number of open
  // elements.
  std::vector<size_t> openStarts;
  std::string scratch;  // other names: end tags, references, targets

  [[noreturn]] void Fail(const std::string& why) const {
    throw EConvertError("not well-formed XML: " + why + " (line " + std::to_string(line) + ")");
  }

  // --- bytes and characters --------------------------------------------------

  size_t Pull(char* to, size_t size) {
    const size_t n = source(to, size);
    // A larger count would set end past the buffer, and Byte would then read beyond it.
    if (n > size) throw EConvertError("the XML source gave more than it was asked for");
    // Only 0 means the end; a source may give fewer bytes than asked at any time.
    if (n == 0) sourceEnded = true;
    return n;
  }

  int Byte() {
    if (pos == end) {
      if (sourceEnded) return -1;
      pos = 0;
      end = Pull(buffer.get(), kPiece);
      if (end == 0) return -1;
    }
    // Without the unsigned cast a byte of 0x80 or more could turn negative, and 0xFF would look
    // like the end.
    return static_cast<unsigned char>(buffer[pos++]);
  }

  // At least count bytes in the buffer, unless the text is shorter.
  void Prime(size_t count) {
    while (end < count && !sourceEnded) end += Pull(buffer.get() + end, kPiece - end);
  }

  // Decodes a sequence whose lead byte is taken. E2 82 AC starts with 2, becomes 0x82 and then
  // 0x20AC. Leads C0 and C1 are left out because they could only begin overlong forms, and those
  // above F4 because they lie past the last character.
  int32_t Utf8Sequence(int lead) {
    int count;
    int32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
      count = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      count = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      count = 3;
      c = lead & 0x07;
    } else {
      Fail("bytes that are not UTF-8");
    }
    for (int i = 0; i < count; ++i) {
      const int b = Byte();
      if (b < 0 || (b & 0xC0) != 0x80) Fail("bytes that are not UTF-8");
      c = c << 6 | (b & 0x3F);
    }
    // The least value that needs each number of continuation bytes. E0 80 AF decodes to 0x2F,
    // below 0x800, and is refused, so each character has just one accepted spelling.
    static const int32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[count] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
      Fail("bytes that are not UTF-8");
    return c;
  }

  int32_t Utf16Unit() {
    const int a = Byte();
    if (a < 0) return kEnd;
    const int b = Byte();
    if (b < 0) Fail("the text ends inside a UTF-16 character");
    return encoding == Encoding::kUtf16LE ? (a | b << 8) : (a << 8 | b);
  }

  int32_t DecodeRaw() {
    switch (encoding) {
      case Encoding::kUtf8: {
        const int b = Byte();
        return b < 0x80 ? b : Utf8Sequence(b);  // -1 at the end
      }
      case Encoding::kLatin1:
        return Byte();
      default: {
        const int32_t u = Utf16Unit();
        if (u < 0xD800 || u > 0xDFFF) return u;
        // A low surrogate that comes first reads no second unit: kEnd fails the range test below.
        // For a pair, D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
        const int32_t low = u <= 0xDBFF ? Utf16Unit() : kEnd;
        if (low < 0xDC00 || low > 0xDFFF) Fail("a lone UTF-16 surrogate");
        return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      }
    }
  }

  // The next character, line ends made LF as XML wants.
  int32_t Decode() {
    for (;;) {
      const int32_t c = DecodeRaw();
      // A CR is given out as LF at once, and an LF right after it is dropped here, so no
      // look-ahead is needed. CR LF LF yields two line ends, since the dropped LF clears afterCr.
      const bool crLf = c == '\n' && afterCr;
      afterCr = c == '\r';
      if (crLf) continue;
      if (c == '\r') return '\n';
      // Characters from 0x20 to 0xD7FF are all allowed, so the common case skips the call of
      // IsChar.
      if (c != kEnd && (c < 0x20 || c >= 0xD800) && !IsChar(c))
        Fail("character " + Described(c) + ", which XML does not allow");
      return c;
    }
  }

  int32_t Peek() {
    if (peeked == kNone) peeked = Decode();
    return peeked;
  }

  int32_t Take() {
    int32_t c = peeked;
    if (c == kNone)
      c = Decode();
    else
      peeked = kNone;
    // Counted when taken, not when peeked, so an error names the line reached so far. CR, LF and
    // CR LF each count once, as Decode has made them one LF.
    if (c == '\n') ++line;
    return c;
  }

  bool SkipSpace() {
    bool any = false;
    while (IsSpace(Peek())) {
      Take();
      any = true;
    }
    return any;
  }

  void Expect(int32_t want, const std::string& where) {
    const int32_t c = Take();
    if (c != want) Fail(Described(c) + " where " + Described(want) + " belongs " + where);
  }

  void ExpectText(const char* text, const std::string& where) {
    for (; *text; ++text) Expect(*text, where);
  }

  // A name whose first character, first, is taken already.
  void ReadName(int32_t first, std::string& out, size_t limit, const char* what) {
    if (!IsNameStart(first)) Fail(Described(first) + " where " + what + " begins");
    // The name is appended to whatever out holds, so the limit is measured from here. It counts
    // UTF-8 bytes, not characters.
    const size_t start = out.size();
    Put(out, first);
    while (IsNameChar(Peek())) {
      Put(out, Take());
      if (out.size() - start > limit) Fail(std::string(what) + " longer than its limit");
    }
  }

  // --- markup ----------------------------------------------------------------

  // After "&": a reference, expanded into out where given.
  void ReadReference(std::string* out) {
    // In element content out is null: the reference is checked just as strictly, but its text is
    // dropped.
    int32_t c = Take();
    if (c == '#') {
      c = Take();
      // Only a small x selects hexadecimal. A capital X is no decimal digit, so the loop ends with
      // no digits and the reference is refused.
      const uint32_t base = c == 'x' ? 16 : 10;
      if (base == 16) c = Take();
      uint32_t value = 0;
      int digits = 0;
      for (;; c = Take(), ++digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        // Held just past the largest character, so it cannot overflow.
        value = std::min<uint32_t>(value * base + static_cast<uint32_t>(d), 0x110000);
      }
      if (c != ';' || digits == 0) Fail("a character reference that is not &#digits; or &#xhex;");
      // Also turns away 0, the surrogates and the capped value 0x110000.
      if (!IsChar(static_cast<int32_t>(value)))
        Fail("a character reference to a character XML does not allow");
      // Stored as it is: a line end written as a character reference stays a line end in an
      // attribute value, where a literal one becomes a space.
      if (out) Put(*out, static_cast<int32_t>(value));
      return;
    }
    scratch.clear();
    if (!IsNameStart(c)) Fail("'&' that begins no reference (write &amp; for '&')");
    ReadName(c, scratch, kMaxNameSize, "an entity name");
    if (Take() != ';') Fail("the reference &" + Shown(scratch) + " has no ';'");
    static const struct {
      const char* name;
      char text;
    } kPredefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& p : kPredefined)
      if (scratch == p.name) {
        if (out) out->push_back(p.text);
        return;
      }
    Fail("a reference to the entity &" + Shown(scratch) +
         "; (only &amp; &lt; &gt; &apos; &quot; and character references are read)");
  }

  // After "<!-".
  void ReadComment() {
    Expect('-', "in \"<!--\"");
    for (;;) {
      const int32_t c = Take();
      if (c == kEnd) Fail("the text ends inside a comment");
      // Two hyphens must be followed at once by '>', so a comment that closes with three hyphens
      // is refused.
      if (c == '-' && Peek() == '-') {
        Take();
        if (Take() != '>') Fail("\"--\" inside a comment");
        return;
      }
    }
  }

  // After "<?".
  void ReadProcessingInstruction() {
    scratch.clear();
    ReadName(Take(), scratch, kMaxNameSize, "a processing instruction's target");
    // Begin has already read a declaration that opens the text, so one that gets here is out of
    // place.
    if (SameTextAscii(scratch, "xml"))
      Fail("an XML declaration (<?xml ...?>) that does not open the document");
    if (!SkipSpace()) {
      ExpectText("?>", "after a processing instruction's target");
      return;
    }
    // The '?' has to be read inside this loop to count, which is why previous starts at 0.
    for (int32_t previous = 0;;) {
      const int32_t c = Take();
      if (c == kEnd) Fail("the text ends inside a processing instruction");
      if (previous == '?' && c == '>') return;
      previous = c;
    }
  }

  // After "<![".
  void ReadCdataSection() {
    ExpectText("CDATA[", "in \"<![CDATA[\"");
    for (int brackets = 0;;) {
      const int32_t c = Take();
      if (c == kEnd) Fail("the text ends inside a CDATA section");
      // Two or more brackets will do: in "]]]>" the first belongs to the data.
      if (c == '>' && brackets >= 2) return;
      brackets = c == ']' ? brackets + 1 : 0;
    }
  }

  // A quoted literal of the document type declaration.
  void ReadLiteral(bool publicId) {
    const int32_t quote = Take();
    if (quote != '"' && quote != '\'') Fail(Described(quote) + " where a quoted literal belongs");
    for (;;) {
      const int32_t c = Take();
      // Tested before the character check because an apostrophe is allowed in a public identifier,
      // yet ends one that is quoted with apostrophes.
      if (c == quote) return;
      if (c == kEnd) Fail("the text ends inside a literal");
      if (publicId && !IsPubidChar(c)) Fail(Described(c) + " in a public identifier");
    }
  }

  // The internal subset, after "[". Its declarations are checked for their
  // extent only: nothing in them is used.
  void ReadInternalSubset() {
    for (;;) {
      SkipSpace();
      int32_t c = Take();
      if (c == ']') return;
      // A parameter entity reference is stepped over by name and never expanded.
      if (c == '%') {
        scratch.clear();
        ReadName(Take(), scratch, kMaxNameSize, "a parameter entity name");
        Expect(';', "after a parameter entity reference");
        continue;
      }
      if (c != '<') Fail(Described(c) + " in the document type declaration");
      c = Take();
      if (c == '?') {
        ReadProcessingInstruction();
        continue;
      }
      if (c != '!') Fail(Described(c) + " after '<' in the document type declaration");
      c = Take();
      if (c == '-') {
        ReadComment();
        continue;
      }
      std::string keyword;
      // Eight letters fit NOTATION, the longest keyword. A longer word leaves a letter in c, which
      // fails one of the two checks below.
      for (; c >= 'A' && c <= 'Z' && keyword.size() < 8; c = Take())
        keyword.push_back(static_cast<char>(c));
      if (keyword != "ELEMENT" && keyword != "ATTLIST" && keyword != "ENTITY" &&
          keyword != "NOTATION")
        Fail("an unknown declaration <!" + keyword + " in the document type declaration");
      if (!IsSpace(c)) Fail("no white space after <!" + keyword);
      // A '>' inside quotes does not end the declaration, as in an entity whose value is "x>y".
      for (int32_t quote = 0;;) {
        c = Take();
        if (c == kEnd) Fail("the text ends inside <!" + keyword);
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
    }
  }

  // After "<!D".
  void ReadDoctype() {
    ExpectText("OCTYPE", "in \"<!DOCTYPE\"");
    if (!SkipSpace()) Fail("no white space after <!DOCTYPE");
    scratch.clear();
    ReadName(Take(), scratch, kMaxNameSize, "the document type's name");
    // White space is optional before '[' and '>' but required before SYSTEM or PUBLIC, so whether
    // there was some is remembered.
    const bool space = SkipSpace();
    int32_t c = Peek();
    if (c == 'S' || c == 'P') {
      if (!space) Fail("no white space before the external identifier");
      Take();
      if (c == 'S') {
        ExpectText("YSTEM", "in \"SYSTEM\"");
      } else {
        ExpectText("UBLIC", "in \"PUBLIC\"");
        if (!SkipSpace()) Fail("no white space after PUBLIC");
        ReadLiteral(true);
      }
      if (!SkipSpace()) Fail("no white space before the system identifier");
      ReadLiteral(false);
      SkipSpace();
      // Looks again, as the external identifier has been taken and an internal subset may still
      // follow it.
      c = Peek();
    }
    if (c == '[') {
      Take();
      ReadInternalSubset();
      SkipSpace();
    }
    Expect('>', "at the end of the document type declaration");
  }

  // A pseudo-attribute of the XML declaration: its name in scratch, its
  // value returned.
  std::string ReadPseudoAttribute() {
    scratch.clear();
    ReadName(Take(), scratch, 16, "a name in the XML declaration");
    SkipSpace();
    Expect('=', "after " + scratch + " in the XML declaration");
    SkipSpace();
    const int32_t quote = Take();
    if (quote != '"' && quote != '\'') Fail("the XML declaration's " + scratch + " is not quoted");
    std::string value;
    for (int32_t c = Take(); c != quote; c = Take()) {
      // The size test keeps an unclosed quote from swallowing the document. It comes before the
      // append, so up to 41 characters are accepted.
      if (c == kEnd || c >= 0x80 || value.size() > 40)
        Fail("the XML declaration's " + scratch + " is not closed");
      value.push_back(static_cast<char>(c));
    }
    return value;
  }

  // After "<?xml" at the start of the text.
  void ReadXmlDeclaration() {
    SkipSpace();
    std::string value = ReadPseudoAttribute();
    // Needs a digit after "1.", so "1.0" and "1.1" pass and "1." does not; the number changes
    // nothing in how the rest is read.
    if (scratch != "version" || value.size() < 3 || value.compare(0, 2, "1.") != 0 ||
        value.find_first_not_of("0123456789", 2) != std::string::npos)
      Fail("an XML declaration without version=\"1.x\"");
    bool space = SkipSpace();
    std::string encodingName;
    // One peeked letter decides which part follows, which fixes the order as version, encoding,
    // standalone; the full name is checked after it has been read.
    if (Peek() == 'e') {
      if (!space) Fail("no white space before encoding");
      encodingName = AsciiLowerCase(ReadPseudoAttribute());
      if (scratch != "encoding") Fail("\"" + scratch + "\" in the XML declaration");
      space = SkipSpace();
    }
    if (Peek() == 's') {
      if (!space) Fail("no white space before standalone");
      value = ReadPseudoAttribute();
      if (scratch != "standalone" || (value != "yes" && value != "no"))
        Fail("\"" + scratch + "\" in the XML declaration");
      SkipSpace();
    }
    ExpectText("?>", "at the end of the XML declaration");
    if (encodingName.empty()) return;
    const bool utf16 = encoding == Encoding::kUtf16LE || encoding == Encoding::kUtf16BE;
    const bool declaredUtf16 =
        encodingName == "utf-16" || encodingName == "utf-16le" || encodingName == "utf-16be";
    const bool declaredLatin1 = encodingName == "iso-8859-1" || encodingName == "latin1" ||
                                encodingName == "iso_8859-1" || encodingName == "us-ascii" ||
                                encodingName == "ascii";
    if (encodingName == "utf-8" || encodingName == "utf8" || declaredUtf16 || declaredLatin1) {
      // Only the family is compared: for UTF-16 the byte order stays as Begin found it. A UTF-8
      // byte-order mark rules out a Latin-1 declaration.
      if (utf16 != declaredUtf16 || (declaredLatin1 && byteOrderMark))
        Fail("the document declares encoding \"" + Shown(encodingName) + "\" but is in " +
             (utf16 ? "UTF-16" : "UTF-8"));
      // Switching here works because ExpectText ended on a Take, so no character is peeked, and
      // the bytes left in the buffer are still undecoded. A Peek after the closing "?>" would
      // decode the next character as UTF-8.
      if (declaredLatin1) encoding = Encoding::kLatin1;
      return;
    }
    Fail("encoding \"" + Shown(encodingName) + "\", which is not read (UTF-8, UTF-16 and " +
         "ISO-8859-1 are)");
  }

  void Begin() {
    // The checks below look at no more than 14 bytes: a two-byte mark and six UTF-16 units. Prime
    // repeats its request because a source may give less at a time.
    Prime(16);
    const auto* b = reinterpret_cast<const unsigned char*>(buffer.get());
    auto starts = [&](std::initializer_list<unsigned char> bytes) {
      if (end < bytes.size()) return false;
      return std::equal(bytes.begin(), bytes.end(), b);
    };
    // Setting pos past the mark keeps it from being decoded as a character before the root.
    // Without a mark, UTF-16 is recognised only by "<?" in two-byte units.
    if (starts({0xEF, 0xBB, 0xBF})) {
      pos = 3;
      byteOrderMark = true;
    } else if (starts({0xFF, 0xFE})) {
      pos = 2;
      encoding = Encoding::kUtf16LE;
    } else if (starts({0xFE, 0xFF})) {
      pos = 2;
      encoding = Encoding::kUtf16BE;
    } else if (starts({'<', 0, '?', 0})) {
      encoding = Encoding::kUtf16LE;
    } else if (starts({0, '<', 0, '?'})) {
      encoding = Encoding::kUtf16BE;
    }
    // The XML declaration, when there is one, opens the text: "<?xml" and
    // white space.
    const size_t unit = encoding == Encoding::kUtf8 ? 1 : 2;
    // Where the low byte of a unit lies: '<' is 00 3C in big-endian order, so at offset 1. The
    // other byte must be 0.
    const size_t low = encoding == Encoding::kUtf16BE ? 1 : 0;
    static const char kOpening[] = "<?xml";
    bool declaration = end >= pos + 6 * unit;
    for (size_t i = 0; declaration && i < 6; ++i) {
      const size_t at = pos + i * unit;
      const unsigned char c = b[at + low];
      // The sixth character must be white space, so an opening "<?xml-stylesheet" is left to
      // ReadProcessingInstruction. The bytes are only looked at, since taken characters cannot be
      // put back.
      declaration = (i < 5 ? c == static_cast<unsigned char>(kOpening[i]) : IsSpace(c)) &&
                    (unit == 1 || b[at + 1 - low] == 0);
    }
    if (!declaration) return;
    for (int i = 0; i < 5; ++i) Take();
    ReadXmlDeclaration();
  }

  // --- elements --------------------------------------------------------------

  std::string_view OpenName() const {
    // Needs at least one open element, which holds as long as place is kContent.
    return std::string_view(openNames).substr(openStarts.back());
  }

  void CheckUniqueAttributes() {
    const size_t n = attributes.size();
    auto nameOf = [&](const Span& s) {
      return std::string_view(attributeText).substr(s.nameAt, s.nameSize);
    };
    std::string_view twice;
    // Up to 8 attributes take at most 28 comparisons; beyond that sorting puts equal names side by
    // side, so a tag with thousands of them does not cost the square of their number. Names have
    // at least one character, so an empty twice means none was repeated.
    if (n <= 8) {
      for (size_t i = 0; i < n && twice.empty(); ++i)
        for (size_t j = i + 1; j < n; ++j)
          if (nameOf(attributes[i]) == nameOf(attributes[j])) twice = nameOf(attributes[i]);
    } else {
      sortedNames.clear();
      for (const Span& s : attributes) sortedNames.push_back(nameOf(s));
      std::sort(sortedNames.begin(), sortedNames.end());
      const auto at = std::adjacent_find(sortedNames.begin(), sortedNames.end());
      if (at != sortedNames.end()) twice = *at;
    }
    if (!twice.empty())
      Fail("the attribute " + Shown(twice) + " given twice in <" + Shown(name) + ">");
  }

  void CheckTagSize() const {
    if (attributeText.size() + name.size() > kMaxTagSize)
      Fail("<" + Shown(name) + "> is larger than " + std::to_string(kMaxTagSize >> 20) + " MiB");
  }

  // The start tag whose first character, first, follows "<".
  void ReadStartTag(int32_t first) {
    // From here on, views given out by Attribute for the previous element no longer hold.
    name.clear();
    attributeText.clear();
    attributes.clear();
    ReadName(first, name, kMaxNameSize, "an element name");
    for (;;) {
      const bool space = SkipSpace();
      int32_t c = Take();
      if (c == '>' || c == '/') {
        if (c == '/') Expect('>', "after '/' in <" + Shown(name) + ">");
        CheckUniqueAttributes();
        // Tested before the push, so 256 elements may be open and the deepest has depth 255. Empty
        // elements count too.
        if (static_cast<int>(openStarts.size()) >= kMaxDepth)
          Fail("elements nested deeper than " + std::to_string(kMaxDepth) + " levels");
        depth = static_cast<int>(openStarts.size());
        // Must come before the name is appended, as the old size is where the name starts.
        openStarts.push_back(openNames.size());
        openNames += name;
        popPending = c == '/';
        return;
      }
      if (c == kEnd) Fail("the text ends inside <" + Shown(name) + ">");
      if (!space) Fail(Described(c) + " where white space belongs in <" + Shown(name) + ">");
      // Attributes id with value 7 and x with value 5 make the text "id7x5", with spans 0, 2, 2, 1
      // and 3, 1, 4, 1.
      Span s{};
      s.nameAt = attributeText.size();
      ReadName(c, attributeText, kMaxNameSize, "an attribute name");
      s.nameSize = attributeText.size() - s.nameAt;
      // A copy for the messages, since a view would dangle once attributeText grows.
      const std::string attribute = Shown(std::string_view(attributeText).substr(s.nameAt));
      SkipSpace();
      Expect('=', "after the attribute " + attribute);
      SkipSpace();
      const int32_t quote = Take();
      if (quote != '"' && quote != '\'') Fail("the value of " + attribute + " is not quoted");
      s.valueAt = attributeText.size();
      for (;;) {
        c = Take();
        if (c == quote) break;
        if (c == kEnd) Fail("the text ends inside the value of " + attribute);
        // Only a literal '<' is refused; one written as a reference goes through ReadReference and
        // is stored.
        if (c == '<') Fail("'<' in the value of " + attribute);
        if (c == '&')
          ReadReference(&attributeText);
        else if (c == '\t' || c == '\n')
          attributeText.push_back(' ');
        else
          Put(attributeText, c);
        CheckTagSize();
      }
      s.valueSize = attributeText.size() - s.valueAt;
      attributes.push_back(s);
      CheckTagSize();
    }
  }

  // After "</".
  void ReadEndTag() {
    scratch.clear();
    ReadName(Take(), scratch, kMaxNameSize, "an element name");
    SkipSpace();
    Expect('>', "at the end of </" + Shown(scratch) + ">");
    if (scratch != OpenName())
      Fail("</" + Shown(scratch) + "> where </" + Shown(OpenName()) + "> belongs");
    Pop();
  }

  void Pop() {
    openNames.resize(openStarts.back());
    openStarts.pop_back();
    // Callers learn from place that the root has closed.
    if (openStarts.empty()) place = Place::kEpilog;
  }

  // Inside an element: up to the next start tag (true), or until the root
  // element has ended (false).
  bool ReadContent() {
    for (int brackets = 0;;) {
      int32_t c = Take();
      if (c == '<') {
        c = Take();
        if (c == '/') {
          ReadEndTag();
          if (place != Place::kContent) return false;
        } else if (c == '?') {
          ReadProcessingInstruction();
        } else if (c == '!') {
          c = Take();
          if (c == '-')
            ReadComment();
          else if (c == '[')
            ReadCdataSection();
          else
            Fail(Described(c) + " after \"<!\" inside an element");
        } else {
          ReadStartTag(c);
          return true;
        }
        // Markup breaks a run of brackets, so "]]", a comment and then ">" is not taken for "]]>".
        brackets = 0;
        continue;
      }
      if (c == kEnd) Fail("the text ends inside <" + Shown(OpenName()) + ">");
      // c stays '&', which resets brackets below, so "]]&gt;" is accepted.
      if (c == '&') ReadReference(nullptr);
      if (c == '>' && brackets >= 2) Fail("\"]]>\" in text");
      brackets = c == ']' ? brackets + 1 : 0;
    }
  }

  bool NextElement() {
    // Done before place is looked at, because popping an empty root element moves it to kEpilog.
    if (popPending) {
      popPending = false;
      Pop();
    }
    for (;;) {
      // Further calls after the end keep returning false without reading.
      if (place == Place::kDone) return false;
      if (place == Place::kContent) {
        if (ReadContent()) return true;
        continue;
      }
      SkipSpace();
      int32_t c = Take();
      if (c == kEnd) {
        if (place == Place::kProlog) Fail("no root element");
        place = Place::kDone;
        return false;
      }
      if (c != '<')
        Fail(Described(c) +
             (place == Place::kProlog ? " before the root element" : " after the root element"));
      c = Take();
      if (c == '?') {
        ReadProcessingInstruction();
      } else if (c == '!') {
        c = Take();
        if (c == '-') {
          ReadComment();
        } else if (c == 'D' && place == Place::kProlog && !seenDoctype) {
          // A second document type declaration, or one after the root element, goes to the Fail
          // below instead.
          ReadDoctype();
          seenDoctype = true;
        } else {
          Fail(Described(c) + " after \"<!\" outside the elements");
        }
      } else if (c == '/') {
        Fail("an end tag outside any element");
      } else if (place == Place::kEpilog) {
        Fail("a second root element");
      } else {
        place = Place::kContent;
        ReadStartTag(c);
        return true;
      }
    }
  }
};

// Already reads from the source, so an exception from it, or from a faulty declaration, leaves the
// constructor.
TXmlReader::TXmlReader(TXmlSource source) : impl_(std::make_unique<Impl>(std::move(source))) {
  impl_->Begin();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TXmlReader::~TXmlReader() = default;

bool TXmlReader::NextElement() {
  return impl_->NextElement();
}

const std::string& TXmlReader::Name() const {
  return impl_->name;
}

int TXmlReader::Depth() const {
  return impl_->depth;
}

// Compares the names byte for byte, one after another. An attribute with an empty value gives an
// empty view, while a missing one gives nullopt.
std::optional<std::string_view> TXmlReader::Attribute(std::string_view name) const {
  const std::string_view text = impl_->attributeText;
  for (const Impl::Span& s : impl_->attributes)
    if (text.substr(s.nameAt, s.nameSize) == name) return text.substr(s.valueAt, s.valueSize);
  return std::nullopt;
}

}  // namespace platform
