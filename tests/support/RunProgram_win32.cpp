#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/win32/Unicode.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

using platform::win32::Narrow;
using platform::win32::Widen;
using platform::win32::WidePath;

namespace {

// One argument for the C run-time's command-line parser.
std::string QuoteArgument(const std::string& arg) {
  // An empty argument needs quotes too, or it would vanish from the command line. Backslashes
  // alone need none.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special to the parser only in front of a quote. A run of n becomes 2n+1
    // there, the last one escaping the quote, and stays n before other characters.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // A trailing run stands before the closing quote and is doubled so that this quote still ends
  // the argument.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// Drops a carriage return only directly before a line feed; a lone one stays, so "a\r\r\n" becomes
// "a\r\n".
std::string Normalised(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

HANDLE Inheritable(const std::string& path) {
  // TRUE marks the handle as inheritable; without it the child could not use the handle as its
  // output.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string AppDataFolderForTests() {
  wchar_t path[MAX_PATH];
  return SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path))
             ? Narrow(path, wcslen(path))
             : "";
}

bool MayTouchUserSettings() {
  if (std::getenv("NDST_TESTS_MAY_USE_APPDATA")) return true;
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Wine's ntdll exports this function and the one of Windows does not, so its presence tells the
  // two apart.
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A relative program is found beside the running test.
std::string ProgramBesideTests(const std::string& program) {
  if (program.size() > 1 && (program[1] == ':' || program[0] == '\\')) return program;
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::string folder = Narrow(self, n);
  // Keeps the separator at the end, so the program name can be appended directly.
  folder.resize(folder.find_last_of("\\/") + 1);
  return folder + program;
}

namespace {

// Starts the program beside the tests with its output to out and err (no
// shell: each argument quoted as the C runtime reads it back).
bool Start(const std::string& program, const std::vector<std::string>& args, HANDLE out, HANDLE err,
           PROCESS_INFORMATION& pi) {
  const std::string exe = ProgramBesideTests(program);
  std::string commandLine = QuoteArgument(exe);
  for (const std::string& a : args) commandLine += " " + QuoteArgument(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  std::wstring wideCommand = Widen(commandLine);
  return CreateProcessW(Widen(exe).c_str(), &wideCommand[0], nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &si, &pi) != 0;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  RunResult result;
  wchar_t temp[MAX_PATH + 1];
  const DWORD t = GetTempPathW(MAX_PATH + 1, temp);
  const std::string stem = Narrow(temp, t) + "ndstolvane-run-" + std::to_string(GetTickCount64()) +
                           "-" + std::to_string(GetCurrentThreadId());
  const std::string outName = stem + ".out", errName = stem + ".err";
  HANDLE out = Inheritable(outName), err = Inheritable(errName);

  PROCESS_INFORMATION pi{};
  if (Start(program, args, out, err, pi)) {
    // A program that hangs fails its test instead of stalling the run.
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_TIMEOUT) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, INFINITE);
      result.exitCode = -1;
    } else {
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      result.exitCode = static_cast<int>(code);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  result.out = Normalised(ReadAll(outName));
  result.err = Normalised(ReadAll(errName));
  RemoveFile(outName);
  RemoveFile(errName);
  return result;
}

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::string& folder)
    : outName_(folder + "\\program.out"), errName_(folder + "\\program.err") {
  HANDLE out = Inheritable(outName_), err = Inheritable(errName_);
  PROCESS_INFORMATION pi{};
  if (Start(program, args, out, err, pi)) {
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = static_cast<long>(pi.dwProcessId);
  }
  CloseHandle(out);
  CloseHandle(err);
}

BackgroundProgram::~BackgroundProgram() {
  if (!process_) return;
  if (!ended_) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
  }
  CloseHandle(process_);
}

bool BackgroundProgram::Started() const {
  return process_ != nullptr;
}

std::string BackgroundProgram::Out() const {
  return Normalised(ReadAll(outName_));
}

std::string BackgroundProgram::Err() const {
  return Normalised(ReadAll(errName_));
}

int BackgroundProgram::Wait(int timeoutMs) {
  if (ended_ || !process_) return exitCode_;
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    ended_ = true;
    return exitCode_ = -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  ended_ = true;
  return exitCode_ = static_cast<int>(code);
}
