// Whole text files as lines.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Reads the file's bytes; raises EFOpenError or EReadError naming the file.
std::string ReadFileBytes(const std::string& fileName);
// Reads a text file into the system's 8-bit encoding, up to a NUL if there
// is one. On POSIX that is UTF-8: a leading byte-order mark is dropped, and
// a file that is not valid UTF-8 is taken as Windows-1252 and converted.
// Raises as ReadFileBytes.
std::string ReadTextFile(const std::string& fileName);
// Writes every line followed by CR LF, replacing the file; raises
// EFCreateError or EWriteError naming the file.
void WriteLines(const std::string& fileName, const std::vector<std::string>& lines);

// Replaces the file with these bytes; raises as WriteLines.
void WriteFileBytes(const std::string& fileName, const std::string& data);
// A text file's bytes (no BOM) in the system's 8-bit encoding.
std::string ToSystemText(const std::string& text);

}  // namespace platform
