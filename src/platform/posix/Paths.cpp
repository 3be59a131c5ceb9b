/*
 * Splits, joins and completes paths as plain text with '/' as the delimiter; only ExpandFileName
 * asks the system, for the current folder.
 */
#include "platform/Paths.h"

#include <unistd.h>

#include <climits>

namespace platform {

const char kPathDelim = '/';
const bool kFileNamesMayHoldCR = true;
const bool kEmptyFolderIsDriveRoot = false;

bool IsPathDelimiter(const std::string& s, size_t index) {
  return index < s.size() && s[index] == '/';
}

std::string ExtractFilePath(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The dot stays: "a/b.tar.gz" gives ".gz", and ".profile" comes back whole.
std::string ExtractFileExt(const std::string& path) {
  std::string name = ExtractFileName(path);
  size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

// An empty path becomes "/", the root.
std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path;
  return path + '/';
}

// "." and ".." are not resolved: "../a" in "/home/u" gives "/home/u/../a". Without a current
// folder the path returns unchanged, still relative.
std::string ExpandFileName(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return path;
  return IncludeTrailingPathDelimiter(buf) + path;
}

}  // namespace platform
