// File-type verbs, written for the current user under
// HKEY_CURRENT_USER\Software\Classes, which the system merges over the
// machine's classes into HKEY_CLASSES_ROOT:
//   .ext\                          (default) = type name
//   type\shell\verb\               (default) = menu caption
//   type\shell\verb\command\       (default) = "program" "%1"
// Nothing is written for the whole machine: a standard user may not, and
// another program's type keeps its keys there as they are.
#include "platform/ShellVerb.h"

#include "platform/win32/Registry.h"

namespace platform {

using win32::TRegistry;

namespace {

const char kUserClasses[] = "Software\\Classes\\";

std::string ExtensionKey(const std::string& extension) {
  return kUserClasses + ("." + extension + "\\");
}

std::string VerbKey(const std::string& type, const std::string& verb) {
  return kUserClasses + type + "\\shell\\" + verb + "\\";
}

// The key's default value; empty without the key or the value.
std::string DefaultValue(HKEY root, const std::string& key) {
  TRegistry reg(root, KEY_READ);
  return reg.OpenKey(key, false) ? reg.ReadString("") : std::string();
}

// The extension's type as the system sees it: the user's own classes first,
// then the merged view (on Windows) or the machine's classes (on Wine,
// which merges nothing).
std::string TypeName(const std::string& extension) {
  const std::string own = DefaultValue(HKEY_CURRENT_USER, ExtensionKey(extension));
  if (!own.empty()) return own;
  return DefaultValue(HKEY_CLASSES_ROOT, "." + extension + "\\");
}

// The registry object closes the key, also when the write is refused.
void WriteDefault(TRegistry& reg, const std::string& key, const std::string& value) {
  reg.OpenOrRaise(key, true);
  reg.WriteString("", value);
}

}  // namespace

std::string FileTypeOfExtension(const std::string& extension) {
  return TypeName(extension);
}

bool ShellVerbExists(const std::string& extension, const std::string& verb) {
  const std::string type = TypeName(extension);
  return !type.empty() && TRegistry(HKEY_CURRENT_USER, KEY_READ).KeyExists(VerbKey(type, verb));
}

bool RegisterShellVerb(const std::string& extension, const std::string& verb,
                       const std::string& caption, const std::string& program) {
  TRegistry reg(HKEY_CURRENT_USER);
  std::string type = TypeName(extension);
  if (type.empty()) {
    // No type yet, or an empty name: the user's own type after the extension.
    type = extension + "file";
    WriteDefault(reg, ExtensionKey(extension), type);
  }
  const std::string verbKey = VerbKey(type, verb);
  WriteDefault(reg, verbKey, caption);
  WriteDefault(reg, verbKey + "command\\", "\"" + program + "\" \"%1\"");
  return true;
}

bool UnregisterShellVerb(const std::string& extension, const std::string& verb) {
  const std::string type = TypeName(extension);
  if (type.empty()) return false;
  TRegistry reg(HKEY_CURRENT_USER);
  return reg.DeleteKey(VerbKey(type, verb));
}

}  // namespace platform
