// Whole text files as lines.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Reads the file's bytes; raises EFOpenError or EReadError naming the file.
std::string ReadFileBytes(const std::string& fileName);
// Writes every line followed by CR LF, replacing the file; raises
// EFCreateError or EWriteError naming the file.
void WriteLines(const std::string& fileName, const std::vector<std::string>& lines);

}  // namespace platform
