#include "core/TitleName.h"

#include "core/NDSRom.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using platform::Trim;

namespace {

constexpr size_t kTitleSlotSize = 256;
constexpr size_t kEnglishSlot = 0x340;

// Expects the name trimmed and in lower case; one not listed, the empty one included, gets the
// English slot. The last slot ends at 0x740 + 256 = 0x840, exactly the banner's size, so a new
// offset must not go higher.
size_t SlotOffset(const std::string& normalisedLanguage) {
  if (normalisedLanguage == "french") return 0x440;
  if (normalisedLanguage == "german") return 0x540;
  if (normalisedLanguage == "italian") return 0x640;
  if (normalisedLanguage == "spanish") return 0x740;
  return kEnglishSlot;
}

// Characters Windows refuses in file names; names land on FAT memory cards.
bool AllowedInTitle(unsigned char c) {
  // Also refuses every byte of a multi-byte UTF-8 character, since those are all above 126.
  if (c < 32 || c > 126) return false;
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return false;
    default:
      return true;
  }
}

// The wide rule: what Windows and FAT refuse in a name, and the characters
// nobody sees: C1 controls and the invisible formatters.
bool AllowedInWideTitle(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || platform::IsInvisibleFormatter(c)) return false;
  // Only values up to 0x7F reach the cast, so it cuts nothing off.
  return c > 0x7F || AllowedInTitle(static_cast<unsigned char>(c));
}

// The bytes of a title slot that hold its text: a title ends at the first
// code unit 0x0000 or 0xFFFF, whichever fill the slot has behind it.
size_t TitleBytes(const uint8_t* slot) {
  size_t n = 0;
  while (n < kTitleSlotSize && !(slot[n] == 0 && slot[n + 1] == 0) &&
         !(slot[n] == 0xFF && slot[n + 1] == 0xFF))
    n += 2;
  return n;
}

// Low byte first: 0x42 0x30 gives 0x3042. An odd last byte is ignored.
std::u16string SlotUnits(const uint8_t* field, size_t size) {
  std::u16string units(size / 2, u'\0');
  for (size_t k = 0; k < size / 2; ++k)
    units[k] = static_cast<char16_t>(field[2 * k] | field[2 * k + 1] << 8);
  return units;
}

// As platform::Trim: code units of 32 or less go from both ends.
std::u16string TrimUnits(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= 32) ++b;
  while (e > b && s[e - 1] <= 32) --e;
  return s.substr(b, e - b);
}

// The first line of a title slot as a file name in UTF-8. A lone surrogate
// has no UTF-8 form and would make a name no system can show; it is dropped.
std::string WideTitle(const std::u16string& text) {
  std::string result;
  for (size_t k = 0; k < text.size() && text[k] != u'\n'; ++k) {
    char32_t c = text[k];
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
        text[k + 1] <= 0xDFFF) {
      // Takes both halves and steps over the second: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200
      // = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++k] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    if (AllowedInWideTitle(c)) platform::AppendUtf8(result, c);
  }
  // Windows drops trailing dots and blanks from a name, so a name that has
  // them could not be found again there.
  const size_t b = result.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const size_t e = result.find_last_not_of(". ");
  return e == std::string::npos || e < b ? std::string() : result.substr(b, e - b + 1);
}

// UTF-8 as UTF-16 code units; bytes that are no UTF-8 are dropped.
std::u16string Utf16Units(const std::string& utf8) {
  std::u16string units;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Only one byte is skipped, so a valid character right after a broken lead byte is still read.
    if (n == 0 || i + n > utf8.size() || !platform::IsValidUtf8(utf8.substr(i, n))) {
      ++i;
      continue;
    }
    // The mask strips the length bits of the lead byte: 0xE3 0x81 0x82 starts as 3, then becomes
    // 0xC1, then 0x3042.
    char32_t code = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (code >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(code);
    }
    i += n;
  }
  return units;
}

}  // namespace

// A line break ends the wide form but is merely dropped from the ASCII one: "A\nB" gives "A" or
// "AB".
std::string NameFromText(const std::string& utf8, bool unicode) {
  if (unicode) return WideTitle(Utf16Units(utf8));
  std::string result;
  for (char c : utf8)
    if (c != '\n' && AllowedInTitle(static_cast<unsigned char>(c))) result += c;
  const size_t b = result.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return result.substr(b, result.find_last_not_of(' ') - b + 1);
}

// Keeps the low byte of each unit and drops the high one: 0x0041 gives 'A', 0x3042 gives 'B'.
std::string NarrowWideText(const uint8_t* field, size_t size) {
  std::string text(size / 2, '\0');
  for (size_t k = 0; k < size / 2; ++k) text[k] = static_cast<char>(field[2 * k]);
  return text;
}

std::string GetGameTitle(const TNDSRom* rom, const std::string& language, bool unicode) {
  std::string result;
  if (!rom) return result;
  TRomBanner banner;
  rom->GetBanner(banner);
  const std::string lang = platform::AsciiLowerCase(Trim(language));
  const uint8_t* slot = &banner[SlotOffset(lang)];
  const uint8_t* english = &banner[kEnglishSlot];
  if (unicode) {
    std::u16string text = TrimUnits(SlotUnits(slot, TitleBytes(slot)));
    if (lang != "english" && text.empty()) text = SlotUnits(english, TitleBytes(english));
    return WideTitle(text);
  }
  std::string text = Trim(NarrowWideText(slot, TitleBytes(slot)));
  if (lang != "english" && text.empty()) text = NarrowWideText(english, TitleBytes(english));
  if (text.empty()) return result;
  size_t lf = text.find('\n');
  if (lf != std::string::npos) text.resize(lf + 1);
  for (char c : text)
    if (AllowedInTitle(static_cast<unsigned char>(c))) result += c;
  size_t b = result.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = result.find_last_not_of(' ');
  return result.substr(b, e - b + 1);
}

bool TitleIsBlank(const TNDSRom* rom, const std::string& language) {
  if (!rom) return true;
  TRomBanner banner;
  rom->GetBanner(banner);
  const std::string lang = platform::AsciiLowerCase(Trim(language));
  const uint8_t* slot = &banner[SlotOffset(lang)];
  const uint8_t* english = &banner[kEnglishSlot];
  std::u16string text = TrimUnits(SlotUnits(slot, TitleBytes(slot)));
  if (lang != "english" && text.empty()) text = SlotUnits(english, TitleBytes(english));
  return TrimUnits(text.substr(0, text.find(u'\n'))).empty();
}

// Goes by the last character of the code, in either case. The result is often another letter: 'd'
// gives G, 'e' gives U, 'p' gives E.
std::string GetRomLanguage(const std::string& gameCode) {
  if (gameCode.empty()) return std::string();
  switch (platform::AsciiLowerCase(gameCode.substr(gameCode.size() - 1))[0]) {
    case 'd':
      return "G";
    case 'e':
      return "U";
    case 'f':
      return "F";
    case 'i':
      return "I";
    case 'j':
      return "J";
    case 'k':
      return "K";
    case 'p':
      return "E";
    case 's':
      return "S";
    case 'x':
      return "X";
    default:
      return "Unknown";
  }
}

// Only the last extension goes: "a.b.nds" gives "a.b", and ".nds" gives an empty name.
std::string ExtractBaseName(const std::string& path) {
  std::string name = platform::ExtractFileName(Trim(path));
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The tail counts towards the limit but is never shortened; if it alone exceeds the limit, the
// result is empty. A title that fits comes back untouched.
std::string FitTitle(const std::string& title, const std::string& tail, size_t limit) {
  if (platform::NameLength(title + tail) <= limit) return title;
  std::string fitted = title;
  while (!fitted.empty() && platform::NameLength(fitted + tail) > limit) {
    // Back to the lead byte of the last character.
    size_t end = fitted.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(fitted[end]) & 0xC0) == 0x80) --end;
    fitted.resize(end);
  }
  // The cut can expose a dot or blank at the end: "Mr. X" cut to "Mr. " becomes "Mr".
  const size_t last = fitted.find_last_not_of(". ");
  return last == std::string::npos ? std::string() : fitted.substr(0, last + 1);
}

// "Game" with "E" gives "Game (E).nds", or "Game.nds" without appendLang.
std::string ComposeTitleName(const std::string& title, const std::string& letter, bool appendLang) {
  return appendLang ? title + " (" + letter + ").nds" : title + ".nds";
}
