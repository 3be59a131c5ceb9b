#include "platform/win32/Registry.h"

#include "platform/Errors.h"
#include "platform/win32/Unicode.h"

namespace platform::win32 {

namespace {

// Serves the error texts only; a root other than these three is named plain "HKEY".
std::string RootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  return "HKEY";
}

// Key paths are written with a trailing '\'; the registry wants none.
std::string Bare(std::string key) {
  while (!key.empty() && key.back() == '\\') key.pop_back();
  while (!key.empty() && key.front() == '\\') key.erase(0, 1);
  // Inner separators stay: "\Software\Classes\" has become "Software\Classes". A path of
  // backslashes alone is now empty, which stands for the root itself.
  return key;
}

}  // namespace

// Builds the exception without throwing it. The code comes in as an argument, so the text does not
// depend on the thread's last error.
ERegistryException TRegistry::Refused(const std::string& what, const std::string& key,
                                      long code) const {
  return ERegistryException(what + RootName(root_) + "\\" + Bare(key) + ". " +
                            SysErrorMessage(static_cast<int>(code)));
}

void TRegistry::OpenOrRaise(const std::string& key, bool canCreate) {
  if (!OpenKey(key, canCreate))
    throw Refused(canCreate ? "Failed to create key " : "Failed to open key ", key, lastError_);
}

TRegistry::TRegistry(HKEY root, REGSAM access) : root_(root), access_(access) {}

TRegistry::~TRegistry() {
  CloseKey();
}

bool TRegistry::KeyExists(const std::string& key) const {
  HKEY h = nullptr;
  const LONG r = RegOpenKeyExW(root_, Widen(Bare(key)).c_str(), 0, STANDARD_RIGHTS_READ, &h);
  if (r == ERROR_SUCCESS) {
    RegCloseKey(h);
    return true;
  }
  // A key that refuses us is there all the same, so denied access counts as existing.
  return r == ERROR_ACCESS_DENIED;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  // The old key is closed before the new one is tried, so after a failure no key is current and
  // writes raise instead of landing in the old key.
  CloseKey();
  HKEY h = nullptr;
  const std::wstring wide = Widen(Bare(key));
  if (canCreate)
    lastError_ = RegCreateKeyExW(root_, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                                 nullptr, &h, nullptr);
  else
    lastError_ = RegOpenKeyExW(root_, wide.c_str(), 0, access_, &h);
  if (lastError_ != ERROR_SUCCESS) return false;
  current_ = h;
  // Kept without outer backslashes, the form DeleteKey compares it with.
  currentPath_ = Bare(key);
  return true;
}

std::string TRegistry::ReadString(const std::string& name) const {
  if (!current_) return std::string();
  const std::wstring wideName = Widen(name);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(current_, wideName.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::string();
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + name + "' of " + RootName(root_) + "\\" +
                             currentPath_);
  // Stored text need not end in a NUL, so there is room for one more character. "ab" stored with
  // its NUL is 6 bytes: the buffer gets 4 characters, the call reports 6 bytes again, and the 3
  // characters left are trimmed to 2.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegQueryValueExW(current_, wideName.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value[0]), &size) != ERROR_SUCCESS)
    return std::string();
  value.resize(size / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return Narrow(value);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteText(name, value, REG_SZ);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteText(name, value, REG_EXPAND_SZ);
}

void TRegistry::WriteText(const std::string& name, const std::string& value, DWORD type) {
  const std::wstring wide = Widen(value);
  // The byte count includes the terminating NUL: "ab" is written as 6 bytes. Without an open key
  // the error code is made up here, so both cases raise through the same throw.
  const LONG r = current_ ? RegSetValueExW(current_, Widen(name).c_str(), 0, type,
                                           reinterpret_cast<const BYTE*>(wide.c_str()),
                                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)))
                          : ERROR_INVALID_HANDLE;
  if (r != ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + name + "' of " + RootName(root_) + "\\" +
                             currentPath_ + ". " + SysErrorMessage(static_cast<int>(r)));
}

bool TRegistry::DeleteValue(const std::string& name) {
  return current_ && RegDeleteValueW(current_, Widen(name).c_str()) == ERROR_SUCCESS;
}

std::vector<std::string> TRegistry::SubkeyNames(const std::string& key) const {
  std::vector<std::string> names;
  HKEY h = nullptr;
  if (RegOpenKeyExW(root_, Widen(Bare(key)).c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &h) !=
      ERROR_SUCCESS)
    return names;
  wchar_t name[256];  // the longest name a key may have, and its end
  for (DWORD i = 0;; ++i) {
    // Goes in as the buffer's room and comes back as the name's length without its NUL, so it must
    // be set anew for every subkey.
    DWORD size = 256;
    if (RegEnumKeyExW(h, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.push_back(Narrow(name, size));
  }
  RegCloseKey(h);
  return names;
}

bool TRegistry::KeyIsEmpty(const std::string& key) const {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root_, Widen(Bare(key)).c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
    return false;
  DWORD subkeys = 0, values = 0;
  const bool empty =
      RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
      subkeys == 0 && values == 0;
  RegCloseKey(h);
  return empty;
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::string bare = Bare(key);
  // An empty path would aim the tree deletion at the root itself.
  if (bare.empty()) return false;
  // A deleted key lingers until its last handle is closed, so ours must go first.
  if (current_ && currentPath_ == bare) CloseKey();
  return RegDeleteTreeW(root_, Widen(bare).c_str()) == ERROR_SUCCESS && !KeyExists(bare);
}

void TRegistry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
  currentPath_.clear();
}

}  // namespace platform::win32
