/*
 * Carries text between the program and its console, pipes or files. Arguments come from the wide
 * command line, and output goes to a console as UTF-16 but to anything else as the bytes given.
 * Standard input and named inputs share one bounded read loop, which raises an exception rather
 * than return a cut text.
 */
#include "platform/Console.h"

#include <io.h>
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <algorithm>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Unicode.h"

namespace platform {

namespace {

// The stream's handle if it is a console, else null. GetConsoleMode fails for files and pipes,
// which tells them apart; a negative value means that the stream has no handle.
HANDLE ConsoleOf(std::FILE* stream) {
  const intptr_t os = _get_osfhandle(_fileno(stream));
  const HANDLE h = os < 0 ? nullptr : reinterpret_cast<HANDLE>(os);
  DWORD mode = 0;
  return h && GetConsoleMode(h, &mode) ? h : nullptr;
}

// Reads the handle to its end (a pipe's writer gone is its end too); name is
// how messages call it.
std::string ReadToEnd(HANDLE h, const std::string& name, size_t maxSize) {
  std::string data;
  char buffer[65536];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD e = GetLastError();
      if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return data;
      throw EReadError("Stream read error on " + name + ". " +
                       SysErrorMessage(static_cast<int>(e)));
    }
    if (got == 0) return data;
    // Checked before appending, so data never exceeds the limit: with maxSize 10, ten bytes pass
    // and an eleventh raises.
    if (data.size() + got > maxSize)
      throw EReadError(name + " holds more than " + std::to_string(maxSize) + " bytes.");
    data.append(buffer, got);
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the system cannot split the line, the arguments of main serve as they are.
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(win32::Narrow(wide[i]));
  // The array and its strings are one block, freed by this one call.
  LocalFree(wide);
  return args;
}

bool IsTerminal(std::FILE* stream) {
  return ConsoleOf(stream) != nullptr;
}

void WriteText(std::FILE* stream, const std::string& text) {
  const HANDLE console = ConsoleOf(stream);
  if (!console) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  // Text still in the stream's buffer must come out first, since WriteConsoleW bypasses it.
  std::fflush(stream);
  const std::wstring wide = win32::Widen(text);
  for (size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    // Long text goes in pieces: 20000 units as 8192, 8192 and 3616, if each is written in full.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
    // Stopping at zero written keeps the loop from running forever.
    if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
      return;
    done += written;
  }
}

std::string ReadStandardInput(size_t maxSize) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  // A program started without standard input reads as empty, not as an error.
  if (!in || in == INVALID_HANDLE_VALUE) return std::string();
  return ReadToEnd(in, "standard input", maxSize);
}

std::string ReadWholeInput(const std::string& fileName, size_t maxSize) {
  const std::string name = "\"" + ExpandFileName(fileName) + "\"";
  if (win32::IsDeviceName(fileName))
    throw EFOpenError("Cannot open file " + name + ". " +
                      SysErrorMessage(static_cast<int>(win32::kErrorDeviceName)));
  // A folder cannot be opened so: it is refused as Windows refuses it.
  win32::UniqueHandle file(
      win32::Valid(CreateFileW(win32::WidePath(fileName).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file)
    throw EFOpenError("Cannot open file " + name + ". " +
                      SysErrorMessage(static_cast<int>(GetLastError())));
  // The size is not asked beforehand; the limit applies to the bytes as they arrive.
  return ReadToEnd(file.get(), name, maxSize);
}

}  // namespace platform
