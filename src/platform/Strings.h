// String helpers shared by every layer. Strings hold UTF-8 (file names on
// Linux: whatever bytes they are); ASCII letters are case-folded, and
// FoldCase folds the common alphabets as file systems that ignore case do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Removes every character with a code of 32 or less from both ends.
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// Whether Trim would change s, found without a copy.
bool HasOuterBlanks(const std::string& s);

std::string AsciiLowerCase(std::string s);
std::string AsciiUpperCase(std::string s);
bool SameTextAscii(const std::string& a, const std::string& b);
// The text with upper-case letters made lower-case as the file systems that
// ignore letter case compare names: ASCII, Latin-1, Latin Extended-A, Greek,
// Cyrillic and the full-width Latin letters. Bytes that are no UTF-8 stay.
std::string FoldCase(const std::string& utf8);

// Optional sign, then decimal digits, or hex digits after "$", "x" or "0x";
// nothing else, and within the 32-bit signed range.
bool TryStrToInt(const std::string& s, int32_t& value);
// As TryStrToInt; raises EConvertError naming the text when it fails.
int32_t StrToInt(const std::string& s);
std::string IntToStr(int64_t value);

// Replaces every occurrence of `from` (compared without regard to ASCII case).
std::string ReplaceAllIgnoreCase(const std::string& s, const std::string& from,
                                 const std::string& to);

// Double-quote dequoting of language texts: see the definition for the rules.
std::string DequotedStr(const std::string& s, char quote = '"');

// Splits text into lines: CR LF, lone CR and lone LF each end a line, a NUL
// ends the text, and a final terminator adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

bool IsValidUtf8(const std::string& s);
// Characters that show nothing yet change how the text around them reads:
// the marks and embeddings that turn text around (one can make a name or a
// line read backwards), line and paragraph separators, the byte-order mark.
bool IsInvisibleFormatter(char32_t c);
// Appends the code point in UTF-8; a lone surrogate takes its three-byte
// form (WTF-8), so names that hold one survive the trip.
void AppendUtf8(std::string& out, char32_t c);
// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(const std::string& s);

}  // namespace platform
