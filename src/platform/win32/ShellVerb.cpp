// File-type verbs, written for the current user under
// HKEY_CURRENT_USER\Software\Classes, which the system merges over the
// machine's classes into HKEY_CLASSES_ROOT:
//   .ext\                          (default) = type name
//   type\shell\verb\               (default) = menu caption
//   type\shell\verb\command\       (default) = "program" "%1"
// Nothing is written for the whole machine: a standard user may not, and
// another program's type keeps its keys there as they are.
//
// A double-click runs the type's default verb: the first verb named in the
// default value of its shell key that the type has; else "open"; else the
// first of its verbs in the registry's order (by name, letter case
// ignored). Our verb must never be that one, or opening a ROM would trim
// it. Where neither of the first two rules decides, the shell key's default
// value is set to the verb that is the default now; where the type has no
// verb at all (our own type, or one that only names itself), to "openas"
// with the command of Windows' own "Open with" dialog, which is what a
// double-click on a file of no known type does:
//   type\shell\                   (default) = openas
//   type\shell\openas\command\    (default) = the dialog's command (expandable)
#include "platform/ShellVerb.h"

#include <algorithm>
#include <vector>

#include "platform/Strings.h"
#include "platform/win32/Registry.h"

namespace platform {

using win32::TRegistry;

namespace {

const char kUserClasses[] = "Software\\Classes\\";

std::string ExtensionKey(const std::string& extension) {
  return kUserClasses + ("." + extension + "\\");
}

const char kOpenWith[] = "openas";
const char kOpenWithCommand[] =
    "%SystemRoot%\\system32\\rundll32.exe %SystemRoot%\\system32\\shell32.dll,OpenAs_RunDLL %1";

std::string ShellKey(const std::string& type) {
  return kUserClasses + type + "\\shell\\";
}

std::string VerbKey(const std::string& type, const std::string& verb) {
  return ShellKey(type) + verb + "\\";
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

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (SameTextAscii(n, name)) return true;
  return false;
}

// The type's verbs as the system merges them: the user's and the machine's.
std::vector<std::string> Verbs(const std::string& type) {
  std::vector<std::string> verbs =
      TRegistry(HKEY_CURRENT_USER, KEY_READ).SubkeyNames(ShellKey(type));
  for (const std::string& v :
       TRegistry(HKEY_CLASSES_ROOT, KEY_READ).SubkeyNames(type + "\\shell\\"))
    if (!Contains(verbs, v)) verbs.push_back(v);
  return verbs;
}

std::string ShellDefault(const std::string& type) {
  const std::string own = DefaultValue(HKEY_CURRENT_USER, ShellKey(type));
  return own.empty() ? DefaultValue(HKEY_CLASSES_ROOT, type + "\\shell\\") : own;
}

// Keeps what a double-click does as it is before our verb joins the type.
void KeepDoubleClick(TRegistry& reg, const std::string& type, const std::string& verb) {
  std::vector<std::string> verbs;
  for (const std::string& v : Verbs(type))
    if (!SameTextAscii(v, verb)) verbs.push_back(v);
  // The first rule: the listed verbs (separated by commas or blanks), when
  // the type has one of them, ours too if the user has named it.
  const std::string listed = ShellDefault(type);
  size_t at = 0;
  while (at < listed.size()) {
    const size_t end = std::min(listed.find_first_of(", ", at), listed.size());
    const std::string name = listed.substr(at, end - at);
    if (!name.empty() && (Contains(verbs, name) || SameTextAscii(name, verb))) return;
    at = end + 1;
  }
  if (Contains(verbs, "open")) return;  // the second rule
  std::string first;
  for (const std::string& v : verbs)
    if (first.empty() || AsciiUpperCase(v) < AsciiUpperCase(first)) first = v;
  if (first.empty()) {
    first = kOpenWith;
    reg.OpenOrRaise(ShellKey(type) + kOpenWith + "\\command\\", true);
    reg.WriteExpandString("", kOpenWithCommand);
  }
  WriteDefault(reg, ShellKey(type), first);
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
  KeepDoubleClick(reg, type, verb);
  const std::string verbKey = VerbKey(type, verb);
  WriteDefault(reg, verbKey, caption);
  WriteDefault(reg, verbKey + "command\\", "\"" + program + "\" \"%1\"");
  return true;
}

bool UnregisterShellVerb(const std::string& extension, const std::string& verb) {
  const std::string type = TypeName(extension);
  if (type.empty()) return false;
  TRegistry reg(HKEY_CURRENT_USER);
  const bool deleted = reg.DeleteKey(VerbKey(type, verb));
  // The "Open with" that registering put in, by its exact command, goes too.
  if (DefaultValue(HKEY_CURRENT_USER, VerbKey(type, kOpenWith) + "command\\") == kOpenWithCommand) {
    reg.DeleteKey(VerbKey(type, kOpenWith));
    if (SameTextAscii(DefaultValue(HKEY_CURRENT_USER, ShellKey(type)), kOpenWith) &&
        reg.OpenKey(ShellKey(type), false))
      reg.DeleteValue("");
  }
  return deleted;
}

}  // namespace platform
