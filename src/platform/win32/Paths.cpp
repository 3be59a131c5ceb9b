// Paths with '\' (and '/', which Windows takes as well) and the drive colon.
// Text is in the ANSI code page: a trail byte of a double-byte character is
// never a delimiter, even where its value is that of '\'.
#include "platform/Paths.h"

#include <windows.h>

namespace platform {

const char kPathDelim = '\\';

namespace {

bool IsDelimiterChar(char c, bool colonToo) {
  return c == '\\' || c == '/' || (colonToo && c == ':');
}

// Position of the last delimiter that starts a character, or npos.
size_t LastDelimiter(const std::string& s, bool colonToo) {
  size_t last = std::string::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) {
      ++i;  // the trail byte belongs to this character
      continue;
    }
    if (IsDelimiterChar(s[i], colonToo)) last = i;
  }
  return last;
}

}  // namespace

bool IsPathDelimiter(const std::string& s, size_t index) {
  if (index >= s.size() || !IsDelimiterChar(s[index], false)) return false;
  for (size_t i = 0; i < index; ++i)
    if (IsDBCSLeadByte(static_cast<BYTE>(s[i]))) {
      if (++i == index) return false;  // a trail byte
    }
  return true;
}

std::string ExtractFilePath(const std::string& path) {
  const size_t p = LastDelimiter(path, true);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t p = LastDelimiter(path, true);
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  size_t dot = std::string::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(name[i])) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (name[i] == '.') dot = i;
  }
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && IsPathDelimiter(path, path.size() - 1)) return path;
  return path + '\\';
}

std::string ExpandFileName(const std::string& path) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  return n && n < sizeof buffer ? std::string(buffer, n) : path;
}

}  // namespace platform
