#include "platform/System.h"

#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace platform {

std::string ProgramFileName() {
  std::vector<char> buffer(MAX_PATH);
  while (true) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string SpecialFolderPath(void* ownerWindow, int csidl) {
  HWND owner = static_cast<HWND>(ownerWindow);
  IMalloc* shellMalloc = nullptr;
  if (FAILED(SHGetMalloc(&shellMalloc)) || !shellMalloc) {
    MessageBoxA(owner, "Couldn't get pointer to IMalloc interface.", "SHGetMalloc(pMalloc)",
                MB_ICONERROR);
    return std::string();
  }
  auto release = [](IMalloc* m) { m->Release(); };
  std::unique_ptr<IMalloc, decltype(release)> allocator(shellMalloc, release);
  LPITEMIDLIST items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(owner, csidl, &items)) || !items) return std::string();
  auto free = [&allocator](ITEMIDLIST* p) { allocator->Free(p); };
  std::unique_ptr<ITEMIDLIST, decltype(free)> list(items, free);
  char buffer[MAX_PATH] = {};
  return SHGetPathFromIDListA(list.get(), buffer) ? std::string(buffer) : std::string();
}

std::string AppDataFolder() {
  return SpecialFolderPath(nullptr, CSIDL_APPDATA);
}

bool StderrIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

std::string AbbreviatedLanguageName() {
  const int size = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, nullptr, 0);
  if (size <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(size));
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, buffer.data(), size) <= 0)
    return std::string();
  return std::string(buffer.data());
}

}  // namespace platform
