// A small registry wrapper: one root, at most one open key, closed on every
// way out.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/Errors.h"

namespace platform::win32 {

class TRegistry {
 public:
  explicit TRegistry(HKEY root = HKEY_CLASSES_ROOT, REGSAM access = KEY_READ | KEY_WRITE);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // True only for an existing key; never raises.
  bool KeyExists(const std::string& key) const;
  // Makes the key current; with canCreate, creates it and the keys above it.
  bool OpenKey(const std::string& key, bool canCreate);
  // As OpenKey; raises ERegistryException naming the key and the reason.
  void OpenOrRaise(const std::string& key, bool canCreate);
  // The current key's value as text; empty without such a value or key.
  // Raises ERegistryException for a value that is not text.
  std::string ReadString(const std::string& name) const;
  // Raises ERegistryException when refused or when no key is open.
  void WriteString(const std::string& name, const std::string& value);
  // As WriteString; the system expands %NAME% in the value when it reads it.
  void WriteExpandString(const std::string& name, const std::string& value);
  // True when the current key's value was there and is gone.
  bool DeleteValue(const std::string& name);
  // The names of the key's subkeys; none when it cannot be opened.
  std::vector<std::string> SubkeyNames(const std::string& key) const;
  // Whether the key is there and holds no subkey and no value.
  bool KeyIsEmpty(const std::string& key) const;
  // Deletes the key and everything below it; true when it was deleted.
  bool DeleteKey(const std::string& key);
  void CloseKey();

 private:
  HKEY root_;
  REGSAM access_;
  ERegistryException Refused(const std::string& what, const std::string& key, long code) const;
  void WriteText(const std::string& name, const std::string& value, DWORD type);

  HKEY current_ = nullptr;
  std::string currentPath_;
  long lastError_ = 0;
};

}  // namespace platform::win32
