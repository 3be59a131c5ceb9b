#include "platform/Console.h"

#include <io.h>
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <algorithm>

#include "platform/win32/Unicode.h"

namespace platform {

namespace {

HANDLE ConsoleOf(std::FILE* stream) {
  const intptr_t os = _get_osfhandle(_fileno(stream));
  const HANDLE h = os < 0 ? nullptr : reinterpret_cast<HANDLE>(os);
  DWORD mode = 0;
  return h && GetConsoleMode(h, &mode) ? h : nullptr;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(win32::Narrow(wide[i]));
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
  std::fflush(stream);
  const std::wstring wide = win32::Widen(text);
  for (size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
    if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
      return;
    done += written;
  }
}

}  // namespace platform
