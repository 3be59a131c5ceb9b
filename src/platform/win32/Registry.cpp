#include "platform/win32/Registry.h"

#include "platform/Errors.h"

namespace platform::win32 {

namespace {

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
  return key;
}

}  // namespace

TRegistry::TRegistry(HKEY root, REGSAM access) : root_(root), access_(access) {}

TRegistry::~TRegistry() {
  CloseKey();
}

bool TRegistry::KeyExists(const std::string& key) const {
  HKEY h = nullptr;
  const LONG r = RegOpenKeyExA(root_, Bare(key).c_str(), 0, STANDARD_RIGHTS_READ, &h);
  if (r == ERROR_SUCCESS) {
    RegCloseKey(h);
    return true;
  }
  return r == ERROR_ACCESS_DENIED;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  CloseKey();
  HKEY h = nullptr;
  LONG r;
  if (canCreate)
    r = RegCreateKeyExA(root_, Bare(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                        nullptr, &h, nullptr);
  else
    r = RegOpenKeyExA(root_, Bare(key).c_str(), 0, access_, &h);
  if (r != ERROR_SUCCESS) return false;
  current_ = h;
  currentPath_ = Bare(key);
  return true;
}

void TRegistry::CreateKey(const std::string& key) {
  HKEY h = nullptr;
  const LONG r = RegCreateKeyExA(root_, Bare(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 access_, nullptr, &h, nullptr);
  if (r != ERROR_SUCCESS)
    throw ERegistryException("Failed to create key " + RootName(root_) + "\\" + Bare(key) + ". " +
                             SysErrorMessage(static_cast<int>(r)));
  RegCloseKey(h);
}

std::string TRegistry::ReadString(const std::string& name) const {
  if (!current_) return std::string();
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(current_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::string();
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + name + "' of " + RootName(root_) + "\\" +
                             currentPath_);
  std::string value(size, '\0');
  if (size && RegQueryValueExA(current_, name.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(&value[0]), &size) != ERROR_SUCCESS)
    return std::string();
  value.resize(size);
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  const LONG r = current_ ? RegSetValueExA(current_, name.c_str(), 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(value.c_str()),
                                           static_cast<DWORD>(value.size() + 1))
                          : ERROR_INVALID_HANDLE;
  if (r != ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + name + "' of " + RootName(root_) + "\\" +
                             currentPath_ + ". " + SysErrorMessage(static_cast<int>(r)));
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::string bare = Bare(key);
  if (bare.empty()) return false;
  if (current_ && currentPath_ == bare) CloseKey();
  return RegDeleteTreeA(root_, bare.c_str()) == ERROR_SUCCESS && !KeyExists(bare);
}

void TRegistry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
  currentPath_.clear();
}

}  // namespace platform::win32
