// File-type verbs under HKEY_CLASSES_ROOT:
//   .ext\                          (default) = type name
//   type\shell\verb\               (default) = menu caption
//   type\shell\verb\command\       (default) = "program" "%1"
#include "platform/ShellVerb.h"

#include "platform/win32/Registry.h"

namespace platform {

using win32::TRegistry;

namespace {

std::string ExtensionKey(const std::string& extension) {
  return "." + extension + "\\";
}

std::string VerbKey(const std::string& type, const std::string& verb) {
  return type + "\\shell\\" + verb + "\\";
}

// The extension key's type name; empty without the key or a name.
std::string TypeName(TRegistry& reg, const std::string& extension) {
  const std::string key = ExtensionKey(extension);
  if (!reg.KeyExists(key)) return std::string();
  std::string type;
  if (reg.OpenKey(key, false)) {
    type = reg.ReadString("");
    reg.CloseKey();
  }
  return type;
}

}  // namespace

std::string FileTypeOfExtension(const std::string& extension) {
  TRegistry reg(HKEY_CLASSES_ROOT, KEY_READ);
  return TypeName(reg, extension);
}

bool ShellVerbExists(const std::string& extension, const std::string& verb) {
  TRegistry reg(HKEY_CLASSES_ROOT, KEY_READ);
  const std::string type = TypeName(reg, extension);
  return !type.empty() && reg.KeyExists(VerbKey(type, verb));
}

bool RegisterShellVerb(const std::string& extension, const std::string& verb,
                       const std::string& caption, const std::string& program) {
  TRegistry reg;
  const std::string extKey = ExtensionKey(extension);
  std::string type;
  if (reg.KeyExists(extKey)) {
    reg.OpenKey(extKey, false);
    try {
      type = reg.ReadString("");
      if (type.empty()) {
        reg.WriteString("", extension + "file");
        type = reg.ReadString("");
      }
    } catch (...) {
      reg.CloseKey();
      throw;
    }
    reg.CloseKey();
  } else {
    reg.CreateKey(extKey);
    if (reg.OpenKey(extKey, false)) {
      type = extension + "file";
      reg.WriteString("", type);
      reg.CloseKey();
    }
  }
  if (type.empty()) return false;

  const std::string verbKey = VerbKey(type, verb);
  reg.OpenKey(verbKey, true);
  reg.WriteString("", caption);
  reg.CloseKey();
  reg.OpenKey(verbKey + "command\\", true);
  reg.WriteString("", "\"" + program + "\" \"%1\"");
  reg.CloseKey();
  return true;
}

bool UnregisterShellVerb(const std::string& extension, const std::string& verb) {
  TRegistry reg;
  const std::string type = TypeName(reg, extension);
  if (type.empty()) return false;
  return reg.DeleteKey(VerbKey(type, verb));
}

}  // namespace platform
