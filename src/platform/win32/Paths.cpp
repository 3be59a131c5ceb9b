// Paths with '\' (and '/', which Windows takes as well) and the drive colon.
// Text is UTF-8, whose multi-byte characters never hold a byte of '\'.
#include "platform/Paths.h"

#include <windows.h>

#include "platform/win32/Unicode.h"

namespace platform {

const char kPathDelim = '\\';
const bool kFileNamesMayHoldCR = false;
const bool kEmptyFolderIsDriveRoot = true;

namespace {

size_t LastDelimiter(const std::string& s) {
  return s.find_last_of("\\/:");
}

}  // namespace

bool IsPathDelimiter(const std::string& s, size_t index) {
  return index < s.size() && (s[index] == '\\' || s[index] == '/');
}

std::string ExtractFilePath(const std::string& path) {
  const size_t p = LastDelimiter(path);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t p = LastDelimiter(path);
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && IsPathDelimiter(path, path.size() - 1)) return path;
  return path + '\\';
}

std::string ExpandFileName(const std::string& path) {
  // A device name would come back as \\.\CON: keep the name as it was given.
  if (win32::IsDeviceName(path)) {
    const std::string folder = ExtractFilePath(path);
    return IncludeTrailingPathDelimiter(ExpandFileName(folder.empty() ? "." : folder)) +
           ExtractFileName(path);
  }
  const std::wstring full = win32::FullPath(win32::Widen(path));
  return full.empty() ? path : win32::Narrow(full);
}

}  // namespace platform
