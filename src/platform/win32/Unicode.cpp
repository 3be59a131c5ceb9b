/*
 * Converts between UTF-8 and UTF-16 and prepares paths for the wide file API. WidePath widens a
 * path, has FullPath make it absolute and then picks the prefix that fits its form. FilePath puts
 * the device-name test in front of that, because the system's absolute form of such a name can be
 * a device path, which WidePath hands back unchanged.
 */
#include "platform/win32/Unicode.h"

#include <windows.h>

#include "platform/Strings.h"

namespace platform::win32 {

std::wstring Widen(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  const size_t n = text.size();
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const auto cont = [&](size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
  for (size_t i = 0; i < n;) {
    const unsigned char c = byte(i);
    // What stands unless a branch below accepts a whole sequence: one replacement character for
    // one byte. A lone E2 82 at the end of the text thus gives two of them, and the loop moves on
    // whatever the input.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
      cp = (c & 0x1Fu) << 6 | (byte(i + 1) & 0x3Fu);
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
      // E2 82 AC gives 0x2000, 0x80 and 0x2C, together U+20AC. A value below 0x800 had a shorter
      // form and is refused.
      cp = (c & 0x0Fu) << 12 | (byte(i + 1) & 0x3Fu) << 6 | (byte(i + 2) & 0x3Fu);
      if (cp >= 0x800) len = 3;  // surrogates pass: they are how lone ones travel
      else cp = 0xFFFD;
    } else if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = (c & 0x07u) << 18 | (byte(i + 1) & 0x3Fu) << 12 | (byte(i + 2) & 0x3Fu) << 6 |
           (byte(i + 3) & 0x3Fu);
      if (cp >= 0x10000 && cp <= 0x10FFFF) len = 4;
      else cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
    i += len;
  }
  return out;
}

std::string Narrow(const wchar_t* text) {
  return Narrow(text, wcslen(text));
}

std::wstring FullPath(const std::wstring& path) {
  // Without a buffer the call returns the size with the NUL, with one the length without it: 5,
  // then 4 for "C:\a". A second result that does not fit means the answer changed in between.
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (size == 0 || size >= full.size()) return std::wstring();
  full.resize(size);
  return full;
}

std::string Narrow(const wchar_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t cp = static_cast<uint16_t>(text[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length) {
      const uint32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The reverse of the split in Widen: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
        // U+1F600. A surrogate without its partner skips this and is passed on as it is.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, cp);
  }
  return out;
}

namespace {

bool StartsWith(const std::wstring& s, const wchar_t* prefix) {
  return s.compare(0, wcslen(prefix), prefix) == 0;
}

}  // namespace

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Widen(path);
  // Paths that already have a prefix are left alone, so nothing in them is folded.
  if (wide.empty() || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\")) return wide;
  const std::wstring full = FullPath(wide);
  if (full.empty()) return wide;
  if (StartsWith(full, L"\\\\.\\")) return full;  // a device
  // Must come after the device test, as "\\.\" begins with two backslashes as well.
  // "\\server\share" becomes "\\?\UNC\server\share".
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return full;
}

bool FilePath(const std::string& path, std::wstring& wide) {
  if (IsDeviceName(path)) {
    SetLastError(kErrorDeviceName);
    return false;
  }
  wide = WidePath(path);
  return true;
}

bool IsDeviceName(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);  // "C:CON"
  // Only the part before the first dot or colon counts, without trailing blanks: "nul .txt" is
  // tested as "NUL".
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  name = AsciiUpperCase(name);
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
      name == "CONOUT$")
    return true;
  if (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0) return false;
  // At least three characters have matched by now, so the cut is within range. "COM1" leaves "1"
  // and is a device; "COM" and "COM10" are not.
  const std::string digit = name.substr(3);
  // The digits, and the superscripts one to three, which the system takes too.
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace platform::win32
