// File-type verbs, written for the current user under
// HKEY_CURRENT_USER\Software\Classes, which the system merges over the
// machine's classes into HKEY_CLASSES_ROOT. The verb goes where Explorer
// shows it whichever program owns the extension, the one the type names or
// the one the user chose with "Always use this app" (whose type is not
// ours to change):
//   SystemFileAssociations\.ext\shell\verb\           (default) = caption
//                                                      MultiSelectModel = Player
//   SystemFileAssociations\.ext\shell\verb\command\   (default) = "program" "%1"
// Nothing is written for the whole machine, and no type is made for an
// extension that has none.
//
// A double-click runs the owning type's default verb: the first verb named
// in the default value of its shell key that the type has; else "open";
// else the first of its verbs in the registry's order (by name, letter case
// ignored). Our verb must never be that one, or opening a ROM would trim
// it. Where the type decides by the last rule, the verb it picks is named
// in the shell key's default value here too; where no program owns the
// extension, that default is "openas" with the command of Windows' own
// "Open with" dialog, which is what a double-click on a file of no known
// type does:
//   SystemFileAssociations\.ext\shell\                (default) = openas
//   SystemFileAssociations\.ext\shell\openas\command\ (default) = the dialog's command
//
// Earlier builds wrote the verb under the extension's type, and made a type
// of their own ("extfile") where there was none; registering and
// unregistering take that away.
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

std::string AssociationShell(const std::string& extension) {
  return kUserClasses + ("SystemFileAssociations\\." + extension + "\\shell\\");
}

std::string AssociationKey(const std::string& extension) {
  return kUserClasses + ("SystemFileAssociations\\." + extension + "\\");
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

// The type a double-click uses: the user's choice of "Always use this app",
// else the extension's type.
std::string OwningType(const std::string& extension) {
  TRegistry reg(HKEY_CURRENT_USER, KEY_READ);
  std::string chosen;
  if (reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\." +
                      extension + "\\UserChoice\\",
                  false))
    chosen = reg.ReadString("ProgId");
  return chosen.empty() ? TypeName(extension) : chosen;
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

// What the association's shell key must name as its default so that a
// double-click runs what it ran before: nothing where the owning type
// decides by its default value or by "open"; the type's first verb where it
// decides by the order; "Open with" where nothing owns the extension.
std::string DoubleClickToPin(const std::string& type, const std::string& verb) {
  std::vector<std::string> verbs;
  if (!type.empty())
    for (const std::string& v : Verbs(type))
      if (!SameTextAscii(v, verb)) verbs.push_back(v);
  const std::string listed = type.empty() ? std::string() : ShellDefault(type);
  size_t at = 0;
  while (at < listed.size()) {
    const size_t end = std::min(listed.find_first_of(", ", at), listed.size());
    const std::string name = listed.substr(at, end - at);
    if (!name.empty() && Contains(verbs, name)) return std::string();
    at = end + 1;
  }
  if (Contains(verbs, "open")) return std::string();
  std::string first;
  for (const std::string& v : verbs)
    if (first.empty() || AsciiUpperCase(v) < AsciiUpperCase(first)) first = v;
  return first.empty() ? kOpenWith : first;
}

// Removes the user's keys under key, and key itself, where nothing is left.
void DeleteIfEmpty(TRegistry& reg, const std::string& key) {
  if (reg.KeyIsEmpty(key)) reg.DeleteKey(key);
}

// Takes "Open with" out of the shell key when it is ours (by its exact
// command), and the default value naming it; where ours is the whole key
// (the association's), any default that names no verb left there.
void RemoveOpenWith(TRegistry& reg, const std::string& shellKey, bool whole) {
  if (DefaultValue(HKEY_CURRENT_USER, shellKey + kOpenWith + "\\command\\") == kOpenWithCommand)
    reg.DeleteKey(shellKey + kOpenWith + "\\");
  const std::string named = DefaultValue(HKEY_CURRENT_USER, shellKey);
  if (!named.empty() &&
      (SameTextAscii(named, kOpenWith) || (whole && reg.SubkeyNames(shellKey).empty())) &&
      reg.OpenKey(shellKey, false)) {
    reg.DeleteValue("");
    reg.CloseKey();
  }
}

// What earlier builds wrote: the verb under the extension's type and, where
// they made that type themselves, the type and the extension's pointer to
// it, when nothing else is left there. True when their verb was there.
bool RemoveEarlierEntry(TRegistry& reg, const std::string& extension, const std::string& verb) {
  const std::string own = extension + "file";
  const std::string type = DefaultValue(HKEY_CURRENT_USER, ExtensionKey(extension));
  bool found = false;
  for (const std::string& t : {TypeName(extension), own}) {
    if (t.empty() || !reg.KeyExists(ShellKey(t))) continue;
    found = reg.DeleteKey(VerbKey(t, verb)) || found;
    RemoveOpenWith(reg, ShellKey(t), false);
    DeleteIfEmpty(reg, ShellKey(t));
  }
  const std::string ownKey = kUserClasses + own + "\\";
  DeleteIfEmpty(reg, ownKey);
  if (SameTextAscii(type, own) && !reg.KeyExists(ownKey) &&
      reg.SubkeyNames(ExtensionKey(extension)).empty() &&
      reg.OpenKey(ExtensionKey(extension), false)) {
    reg.DeleteValue("");
    reg.CloseKey();
    DeleteIfEmpty(reg, ExtensionKey(extension));
  }
  return found;
}

}  // namespace

std::string FileTypeOfExtension(const std::string& extension) {
  return TypeName(extension);
}

bool ShellVerbExists(const std::string& extension, const std::string& verb) {
  return TRegistry(HKEY_CURRENT_USER, KEY_READ)
      .KeyExists(AssociationShell(extension) + verb + "\\");
}

bool RegisterShellVerb(const std::string& extension, const std::string& verb,
                       const std::string& caption, const std::string& program) {
  TRegistry reg(HKEY_CURRENT_USER);
  RemoveEarlierEntry(reg, extension, verb);
  const std::string shell = AssociationShell(extension);
  const std::string pin = DoubleClickToPin(OwningType(extension), verb);
  if (!pin.empty() && DefaultValue(HKEY_CURRENT_USER, shell).empty()) {
    if (pin == kOpenWith) {
      reg.OpenOrRaise(shell + kOpenWith + "\\command\\", true);
      reg.WriteExpandString("", kOpenWithCommand);
    }
    WriteDefault(reg, shell, pin);
  }
  const std::string verbKey = shell + verb + "\\";
  WriteDefault(reg, verbKey, caption);
  // Offered for any number of chosen files; the window gathers what the
  // starts it gets hand it into one batch.
  reg.WriteString("MultiSelectModel", "Player");
  WriteDefault(reg, verbKey + "command\\", "\"" + program + "\" \"%1\"");
  return true;
}

bool UnregisterShellVerb(const std::string& extension, const std::string& verb) {
  TRegistry reg(HKEY_CURRENT_USER);
  const std::string shell = AssociationShell(extension);
  bool deleted = reg.DeleteKey(shell + verb + "\\");
  RemoveOpenWith(reg, shell, true);
  DeleteIfEmpty(reg, shell);
  DeleteIfEmpty(reg, AssociationKey(extension));
  deleted = RemoveEarlierEntry(reg, extension, verb) || deleted;
  return deleted;
}

}  // namespace platform
