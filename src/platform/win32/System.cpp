#include "platform/System.h"

#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "platform/win32/Unicode.h"

namespace platform {

std::string ProgramFileName() {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    // A count equal to the buffer's size means the path was cut off: 260 in a buffer of 260 leads
    // to another try with 520.
    if (n < buffer.size()) return win32::Narrow(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_UNEXPAND, nullptr, &path)) && path)
    result = win32::Narrow(path);
  // Runs after a failure too; freeing null does nothing.
  CoTaskMemFree(path);
  return result;
}

}  // namespace

// Failures give an empty text: the caller decides what the user is told,
// and a command-line program must never wait on a message box.
std::string SpecialFolderPath(void* ownerWindow, int csidl) {
  // This call allocates its result, so the path is not bound to the MAX_PATH buffer used below.
  if (csidl == CSIDL_APPDATA) return KnownFolder(FOLDERID_RoamingAppData);
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(static_cast<HWND>(ownerWindow), csidl, nullptr, SHGFP_TYPE_CURRENT,
                              path)))
    return std::string();
  return win32::Narrow(path);
}

unsigned long ProcessNumber() {
  return GetCurrentProcessId();
}

bool ProcessRuns(unsigned long number) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(number));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
}

// The user's own Documents: a standard user may make folders in C:\ but
// not files, so copies could never go there.
std::string DefaultCopyFolder() {
  const std::string documents = KnownFolder(FOLDERID_Documents);
  return documents.empty() ? "C:\\" : documents;
}

std::string AppDataFolder() {
  return SpecialFolderPath(nullptr, CSIDL_APPDATA);
}

std::string AbbreviatedLanguageName() {
  const LCID ui = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  wchar_t buffer[16] = {};
  if (GetLocaleInfoW(ui, LOCALE_SABBREVLANGNAME, buffer, 16) <= 0) return std::string();
  return win32::Narrow(buffer);
}

}  // namespace platform
