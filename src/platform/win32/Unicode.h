// Text crosses into the wide-character API here. Strings are UTF-8; names
// the system hands out may hold lone UTF-16 surrogates, which are carried as
// their three-byte UTF-8 forms (WTF-8), so every name found can be opened
// again.
#pragma once

#include <string>

namespace platform::win32 {

std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text, size_t length);
inline std::string Narrow(const std::wstring& text) {
  return Narrow(text.data(), text.size());
}
// Up to the terminating NUL.
std::string Narrow(const wchar_t* text);

// The absolute form the system gives the path ("." and ".." folded, '/' as
// '\'); empty when it gives none.
std::wstring FullPath(const std::wstring& path);

// A path for the wide file API: absolute paths (and relative ones, made
// absolute) in the \\?\ form, which lifts the MAX_PATH limit; "." and ".."
// are folded and '/' turned into '\' first, as the system would.
std::wstring WidePath(const std::string& path);

// The name part is one of the reserved device names (CON, NUL, COM1, ...,
// with or without an extension), which the system would open as a device.
bool IsDeviceName(const std::string& path);
// The error code the layer reports for such a name; SysErrorMessage knows it.
constexpr unsigned long kErrorDeviceName = 0x20000001;  // the customer bit is set
// The path for the file API, or false with the last error kErrorDeviceName
// for a device name, which no file call may reach.
bool FilePath(const std::string& path, std::wstring& wide);

}  // namespace platform::win32
