// Whole text files as lines.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Settings and language files are small; anything larger is no such file.
constexpr size_t kMaxTextFileSize = 1 << 20;

// Reads a plain file's bytes, at most maxSize of them; raises EFOpenError or
// EReadError naming the file and the reason (also for a folder, a pipe or a
// device, and for a larger file).
std::string ReadFileBytes(const std::string& fileName, size_t maxSize = kMaxTextFileSize);
// The messages ReadFileBytes raises for those two cases.
std::string NotAPlainFileMessage(const std::string& fileName);
std::string TooLargeMessage(const std::string& fileName, size_t maxSize);
// Reads a text file as UTF-8, up to a NUL if there is one: a leading
// byte-order mark is dropped, and a file that is not valid UTF-8 is taken as
// Windows-1252 and converted.
// Raises as ReadFileBytes.
std::string ReadTextFile(const std::string& fileName);
// Replaces the file with these bytes only once all of them are written
// (TReplacementFile), following a link at its name; raises EFCreateError or
// EWriteError naming the file, and the old file then stays as it was.
void WriteFileBytes(const std::string& fileName, const std::string& data);
// A text file's bytes (no BOM) as UTF-8: text that is not valid UTF-8 is
// taken as Windows-1252.
std::string ToSystemText(const std::string& text);

}  // namespace platform
