// What a command-line program reads from and writes to its terminal, as UTF-8.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// The program's arguments as UTF-8, its own name first. Windows hands main()
// its arguments in the ANSI code page, so there they come from the wide
// command line instead.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Whether the stream goes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// Writes UTF-8 text to the stream. A Windows console shows it as it is,
// whatever its code page; anywhere else the bytes go out unchanged.
void WriteText(std::FILE* stream, const std::string& text);

// Everything standard input holds, read to its end as bytes (no newline
// translation on Windows). Raises EReadError, also past maxSize bytes.
std::string ReadStandardInput(size_t maxSize);
// Everything a file holds, read to its end: a plain file, or a pipe such as
// a shell's <(...), which is read as it comes; a folder is refused. Raises
// EFOpenError or EReadError naming the file and the reason, also past
// maxSize bytes.
std::string ReadWholeInput(const std::string& fileName, size_t maxSize);

}  // namespace platform
