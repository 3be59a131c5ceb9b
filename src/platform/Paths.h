// Path functions with the platform's delimiters: '/' on POSIX, '\' and the
// drive colon on Windows.
#pragma once

#include <string>

namespace platform {

extern const char kPathDelim;  // '/' or '\'
// Whether an empty folder may name the root of the current drive, as an
// empty copy folder always has on Windows; on Linux it would be "/", which
// nobody means.
extern const bool kEmptyFolderIsDriveRoot;
// Whether a file name may end in a carriage return: not on Windows, so a
// line of a list that ends in CR LF names the file without it.
extern const bool kFileNamesMayHoldCR;

bool IsPathDelimiter(const std::string& s, size_t index);
// Everything up to and including the last delimiter (or drive colon).
std::string ExtractFilePath(const std::string& path);
// Everything after the last delimiter (or drive colon).
std::string ExtractFileName(const std::string& path);
// The name part's text from its last '.', the dot included; empty without one.
std::string ExtractFileExt(const std::string& path);
std::string IncludeTrailingPathDelimiter(const std::string& path);
// The path made absolute against the current folder; nothing is resolved.
std::string ExpandFileName(const std::string& path);

}  // namespace platform
