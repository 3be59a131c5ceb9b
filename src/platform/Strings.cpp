#include "platform/Strings.h"

#include <limits>

#include "platform/Errors.h"

namespace platform {

namespace {

bool IsBlank(char c) {
  // Where char is signed, bytes of 0x80 and above would be negative and count as blanks without
  // the cast, and trimming would eat into UTF-8 characters.
  return static_cast<unsigned char>(c) <= 32;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string Trim(const std::string& s) {
  // The two ends never cross, so a text of blanks alone gives an empty one.
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool HasOuterBlanks(const std::string& s) {
  // front() and back() need at least one character, hence the test for empty first.
  return !s.empty() && (IsBlank(s.front()) || IsBlank(s.back()));
}

std::string TrimLeft(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string AsciiLowerCase(std::string s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}

std::string AsciiUpperCase(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
  // Folding never changes a length, so texts of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// Reads sign, prefix and digits in that order, gathers the size in 64 bits, then applies the sign
// by base. On failure value is left as it was.
bool TryStrToInt(const std::string& s, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digit after it, such as "-", "$" or "0x", fails here, as does an
  // empty text.
  if (i >= s.size()) return false;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    int d = base == 16 ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    magnitude = magnitude * base + d;
    // Stopping early keeps the 64-bit sum from overflowing on long inputs. Exactly 2^32 still
    // passes here and is refused by the range test of either base.
    if (magnitude > (1ull << 32)) return false;
  }
  if (base == 16) {
    // Hex texts name the 32-bit pattern: $FFFFFFFF is -1.
    if (magnitude > 0xFFFFFFFFull) return false;
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // Unsigned negation wraps modulo 2^32: "-$1" becomes 0xFFFFFFFF and so -1, while "-$FFFFFFFF"
    // gives 1.
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
  }
  // The sign is applied in 64 bits so that "-2147483648" is accepted while "2147483648" is
  // refused.
  int64_t signedValue =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (signedValue < std::numeric_limits<int32_t>::min() ||
      signedValue > std::numeric_limits<int32_t>::max())
    return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

int32_t StrToInt(const std::string& s) {
  int32_t value = 0;
  if (!TryStrToInt(s, value)) throw EConvertError("'" + s + "' is not a valid integer value");
  return value;
}

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

std::string ReplaceAllIgnoreCase(const std::string& s, const std::string& from,
                                 const std::string& to) {
  // An empty needle would be found at every position without moving pos, and the loop would not
  // end.
  if (from.empty()) return s;
  // Matches are looked for in lowered copies, but the text between them is taken from s, so its
  // case survives. This works because both have the same offsets.
  const std::string hay = AsciiLowerCase(s);
  const std::string needle = AsciiLowerCase(from);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = hay.find(needle, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out += to;
    // The search resumes after the match in the source text, so inserted text is not searched
    // again: "aA" with "a" replaced by "aa" gives "aaaa".
    pos = hit + from.size();
  }
  out.append(s, pos, std::string::npos);
  return out;
}

// A text that does not start with the quote comes back unchanged. Inside, a doubled quote stands
// for one, and whatever follows the closing quote is dropped: "a""b"c gives a"b.
std::string DequotedStr(const std::string& s, char quote) {
  if (s.empty() || s[0] != quote) return s;
  std::string inner;
  size_t i = 1;
  bool closed = false;
  while (i < s.size()) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        inner += quote;
        i += 2;
        continue;
      }
      closed = true;
      break;
    }
    inner += s[i++];
  }
  // Without a proper closing quote, or with nothing inside it, a text that
  // does not end in a quote is taken literally.
  if ((!closed || inner.empty()) && s.back() != quote) return s;
  // With the final rule above, "" gives an empty text, ""x and "abc stay as they are, and a single
  // quote character alone gives an empty text.
  return inner;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t end = text.find('\0');
  if (end == std::string::npos) end = text.size();
  std::string current;
  bool pending = false;  // a line has started that no terminator ended yet
  for (size_t i = 0; i < end; ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      // The LF of a CR LF pair is skipped so that the pair ends one line, not two.
      if (c == '\r' && i + 1 < end && text[i + 1] == '\n') ++i;
    } else {
      current += c;
      pending = true;
    }
  }
  // Only an unfinished last line is added here: "a\n\nb" gives "a", "" and "b", while "a\n" gives
  // just "a".
  if (pending) lines.push_back(current);
  return lines;
}

bool IsInvisibleFormatter(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// The lead byte gives the sequence length and its first bits, and each continuation byte adds six
// more. The finished code point is then checked for range.
bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      // Reached by a continuation byte without a lead and by 0xF8 to 0xFF.
      return false;
    }
    // The last byte of the sequence is at i + extra, so this must hold before the loop below reads
    // it.
    if (i + extra >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point that needs each length, indexed by extra. It rejects overlong forms:
    // C0 80 decodes to 0, below 0x80.
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// The lead byte marks the length and the others carry six bits each: 0xE9 becomes C3 A9, and
// 0x20AC becomes E2 82 AC. Surrogates are written too, though IsValidUtf8 refuses the result.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp1252ToUtf8(const std::string& s) {
  // 0x80-0x9F differ from Latin-1; unassigned codes map to themselves.
  static const uint16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  // A lower bound only: bytes of 0x80 and above grow to two or three, so out may still reallocate.
  out.reserve(s.size());
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Outside the table the byte value is already the code point, so 0xE9 passes as it is, while
    // 0x80 is looked up as 0x20AC.
    AppendUtf8(out, (c >= 0x80 && c < 0xA0) ? k80[c - 0x80] : c);
  }
  return out;
}

namespace {

char32_t FoldedCodePoint(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  // Latin Extended-A: pairs, the capital first; from U+0139 to U+0148 and
  // from U+0179 on the pairs start at odd points.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c & 1 ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;  // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;  // full-width Latin
  return c;
}

}  // namespace

std::string FoldCase(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
      continue;
    }
    const size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > utf8.size() || !IsValidUtf8(utf8.substr(i, n))) {
      out += utf8[i++];
      continue;
    }
    char32_t code = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    AppendUtf8(out, FoldedCodePoint(code));
    i += n;
  }
  return out;
}

}  // namespace platform
