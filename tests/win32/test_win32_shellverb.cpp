// The "Trim this ROM" verb in the registry: written for the user only, next
// to whatever the machine has.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "core/ShellEntry.h"
#include "platform/Errors.h"
#include "platform/ShellVerb.h"
#include "platform/System.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Unicode.h"

namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

const char kUser[] = "Software\\Classes\\";
const char kVerb[] = "TrimWithKavrel";

const char kOpenWith[] =
    "%SystemRoot%\\system32\\rundll32.exe %SystemRoot%\\system32\\shell32.dll,OpenAs_RunDLL %1";

// A key's default value, or "<no key>" / "<no value>"; an expandable one
// is marked "(expand)".
std::string Default(HKEY root, const std::string& key) {
  HKEY h;
  if (RegOpenKeyExW(root, Widen(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
  wchar_t value[1024] = {};
  DWORD size = sizeof value, type = 0;
  const LONG r =
      RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(h);
  if (r != ERROR_SUCCESS) return "<no value>";
  return (type == REG_EXPAND_SZ ? "(expand)" : "") + Narrow(value, wcslen(value));
}

std::string User(const std::string& key) {
  return Default(HKEY_CURRENT_USER, kUser + key);
}

std::string Machine(const std::string& key) {
  return Default(HKEY_LOCAL_MACHINE, kUser + key);
}

std::vector<std::string> Subkeys(HKEY root, const std::string& key) {
  return platform::win32::TRegistry(root, KEY_READ).SubkeyNames(key);
}

void SetDefault(HKEY root, const std::string& key, const std::string& value) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(root, Widen(kUser + key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const std::wstring wide = Widen(value);
  RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
}

const char kAssociation[] = "SystemFileAssociations\\.nds\\shell";
const char kChoice[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.nds";

// The verbs of a shell key, the user's and the machine's (which Wine does
// not merge).
std::vector<std::string> VerbsOf(const std::string& shell) {
  std::vector<std::string> verbs = Subkeys(HKEY_CURRENT_USER, kUser + shell);
  for (const std::string& v : Subkeys(HKEY_LOCAL_MACHINE, kUser + shell)) verbs.push_back(v);
  return verbs;
}

bool Has(const std::vector<std::string>& verbs, const std::string& name) {
  for (const std::string& v : verbs)
    if (_stricmp(v.c_str(), name.c_str()) == 0) return true;
  return false;
}

// The verb a shell key's default value names (names separated by commas or
// blanks) that is among the verbs, else "open" where it is; "" for neither.
std::string Named(const std::string& shell, const std::vector<std::string>& verbs) {
  std::string listed = User(shell);
  if (listed.front() == '<') listed = Machine(shell);
  if (listed.front() == '<') listed.clear();
  for (size_t at = 0; at < listed.size();) {
    const size_t end = std::min(listed.find_first_of(", ", at), listed.size());
    if (end > at && Has(verbs, listed.substr(at, end - at))) return listed.substr(at, end - at);
    at = end + 1;
  }
  return Has(verbs, "open") ? "open" : "";
}

std::string FirstByName(const std::vector<std::string>& verbs) {
  std::string first;
  for (const std::string& v : verbs)
    if (first.empty() || _stricmp(v.c_str(), first.c_str()) < 0) first = v;
  return first;
}

// What a double-click on a .nds file runs, by Explorer's rules, taken at
// their least kind: the owning type (the user's choice, else the type .nds
// names) decides by its default value or by "open"; else the
// association's default value, among the type's verbs and the
// association's; else the first of all of them by name.
std::string DoubleClickVerb() {
  std::string type;
  platform::win32::TRegistry reg(HKEY_CURRENT_USER, KEY_READ);
  if (reg.OpenKey(std::string(kChoice) + "\\UserChoice", false)) type = reg.ReadString("ProgId");
  if (type.empty()) type = User(".nds");
  if (type.front() == '<') type = Machine(".nds");
  std::vector<std::string> verbs;
  if (!type.empty() && type.front() != '<') {
    verbs = VerbsOf(type + "\\shell");
    const std::string named = Named(type + "\\shell", verbs);
    if (!named.empty()) return named;
  }
  for (const std::string& v : VerbsOf(kAssociation)) verbs.push_back(v);
  const std::string named = Named(kAssociation, verbs);
  return named.empty() ? FirstByName(verbs) : named;
}

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The tests change the user's and the machine's file types: only in a
// throwaway Wine prefix, and every key they use is removed before and after.
class Win32ShellVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWine()) GTEST_SKIP() << "would change this system's file types";
    Clean();
  }
  void TearDown() override {
    if (UnderWine()) Clean();
  }
  static void Clean() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
      for (const char* key :
           {".nds", "ndsfile", "OtherType", "Emu.nds", "SystemFileAssociations\\.nds"}) {
        // A key a test made read-only first gets its rights back.
        HKEY h;
        if (RegOpenKeyExW(root, Widen(kUser + std::string(key)).c_str(), 0, WRITE_DAC, &h) ==
            ERROR_SUCCESS) {
          PSECURITY_DESCRIPTOR all = nullptr;
          ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1,
                                                               &all, nullptr);
          RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, all);
          LocalFree(all);
          RegCloseKey(h);
        }
        RegDeleteTreeW(root, Widen(kUser + std::string(key)).c_str());
        RegDeleteKeyW(root, Widen(kUser + std::string(key)).c_str());
      }
    RegDeleteTreeW(HKEY_CURRENT_USER, Widen(kChoice).c_str());
  }
  const std::string program = "C:\\Program Files\\NDS Tolvane\\ndstolvane.exe";
  const std::string command = "\"C:\\Program Files\\NDS Tolvane\\ndstolvane.exe\" \"%1\"";
};

TEST_F(Win32ShellVerb, RegistersUnderTheAssociationForTheUserOnly) {
  EXPECT_FALSE(platform::ShellVerbExists("nds", kVerb));
  EXPECT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  const std::string verbKey = std::string(kAssociation) + "\\TrimWithKavrel";
  EXPECT_EQ(User(verbKey), "Trim this ROM");
  EXPECT_EQ(User(verbKey + "\\command"), command);
  platform::win32::TRegistry reg(HKEY_CURRENT_USER, KEY_READ);
  ASSERT_TRUE(reg.OpenKey(kUser + verbKey, false));
  EXPECT_EQ(reg.ReadString("MultiSelectModel"), "Player");
  reg.CloseKey();
  // No program owns .nds: a double-click asks which to use, as before, and
  // no type is made for it.
  EXPECT_EQ(User(kAssociation), "openas");
  EXPECT_EQ(User(std::string(kAssociation) + "\\openas\\command"),
            std::string("(expand)") + kOpenWith);
  EXPECT_EQ(DoubleClickVerb(), "openas");
  EXPECT_EQ(User(".nds"), "<no key>");
  EXPECT_EQ(User("ndsfile"), "<no key>");
  EXPECT_TRUE(platform::ShellVerbExists("nds", kVerb));
  EXPECT_EQ(Machine("SystemFileAssociations"), "<no key>");

  // Again: the latest program wins.
  EXPECT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", "D:\\t.exe"));
  EXPECT_EQ(User(verbKey + "\\command"), "\"D:\\t.exe\" \"%1\"");

  EXPECT_TRUE(platform::UnregisterShellVerb("nds", kVerb));
  EXPECT_FALSE(platform::ShellVerbExists("nds", kVerb));
  EXPECT_EQ(User("SystemFileAssociations\\.nds"), "<no key>");
  EXPECT_FALSE(platform::UnregisterShellVerb("nds", kVerb));
}

TEST_F(Win32ShellVerb, ADoubleClickNeverTrims) {
  // Another program's type, as the machine has it or as the user chose it
  // with "Always use this app".
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> machine;  // key under the type, default
    bool chosen;         // the user's choice names the type; .nds names none
    const char* before;  // the double-click's verb before registering
    const char* pinned;  // the association's default value afterwards
  };
  const Case cases[] = {
      {"an emulator's open",
       {{"shell\\open\\command", "emu.exe \"%1\""}},
       false,
       "open",
       "<no value>"},
      {"an emulator the user chose",
       {{"shell\\open\\command", "emu.exe \"%1\""}},
       true,
       "open",
       "<no value>"},
      {"a named default",
       {{"shell", "view"}, {"shell\\play\\command", "p.exe"}, {"shell\\view\\command", "v.exe"}},
       false,
       "view",
       "<no value>"},
      {"a verb after ours by name",
       {{"shell\\view\\command", "v.exe \"%1\""}},
       true,
       "view",
       "view"},
      {"a type without verbs", {{"DefaultIcon", "emu.exe,0"}}, false, "", "openas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    const std::string type = c.chosen ? "Emu.nds" : "OtherType";
    if (c.chosen) {
      HKEY h;
      ASSERT_EQ(
          RegCreateKeyExW(HKEY_CURRENT_USER, Widen(std::string(kChoice) + "\\UserChoice").c_str(),
                          0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
          ERROR_SUCCESS);
      const std::wstring wide = Widen(type);
      RegSetValueExW(h, L"ProgId", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                     static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(h);
    } else {
      SetDefault(HKEY_LOCAL_MACHINE, ".nds", type);
    }
    for (const auto& [key, value] : c.machine)
      SetDefault(HKEY_LOCAL_MACHINE, type + "\\" + key, value);
    EXPECT_EQ(DoubleClickVerb(), c.before);
    ASSERT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
    EXPECT_EQ(User(std::string(kAssociation) + "\\TrimWithKavrel\\command"), command);
    EXPECT_EQ(User(kAssociation), c.pinned);
    const std::string after = DoubleClickVerb();
    EXPECT_NE(after, kVerb);
    EXPECT_EQ(after, *c.before ? c.before : "openas");
    // Registering again changes nothing of that.
    ASSERT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
    EXPECT_EQ(DoubleClickVerb(), after);
    // The other program's keys are never written, by the machine or for
    // the user; unregistering takes back all that registering wrote.
    EXPECT_EQ(User(type), "<no key>");
    for (const auto& [key, value] : c.machine) EXPECT_EQ(Machine(type + "\\" + key), value);
    EXPECT_TRUE(platform::UnregisterShellVerb("nds", kVerb));
    EXPECT_EQ(User("SystemFileAssociations\\.nds"), "<no key>");
  }
}

// Earlier builds wrote the verb under .nds's type, and made that type
// themselves where there was none: that goes, and nothing else.
TEST_F(Win32ShellVerb, WhatEarlierBuildsWroteIsTakenAway) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> user;  // key under Classes, default
    std::vector<std::string> gone, kept;                    // keys under Classes afterwards
  } cases[] = {
      {"their own type with the verb and Open with",
       {{".nds", "ndsfile"},
        {"ndsfile\\shell", "openas"},
        {"ndsfile\\shell\\openas\\command", kOpenWith},
        {"ndsfile\\shell\\TrimWithKavrel\\command", "x"}},
       {".nds", "ndsfile"},
       {}},
      {"an empty shell key they left",
       {{".nds", "ndsfile"}, {"ndsfile\\shell", "<key>"}},
       {".nds", "ndsfile"},
       {}},
      {"their own type that the user gave an icon",
       {{".nds", "ndsfile"},
        {"ndsfile\\DefaultIcon", "i.ico"},
        {"ndsfile\\shell\\TrimWithKavrel", "x"}},
       {"ndsfile\\shell"},
       {".nds", "ndsfile\\DefaultIcon"}},
      {"another program's type, for the user",
       {{".nds", "OtherType"},
        {"OtherType\\shell\\open\\command", "o.exe"},
        {"OtherType\\shell\\TrimWithKavrel\\command", "x"}},
       {"OtherType\\shell\\TrimWithKavrel"},
       {".nds", "OtherType\\shell\\open\\command"}},
  };
  for (const Case& c : cases) {
    for (bool registering : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (registering ? ", registering" : ", unregistering"));
      Clean();
      for (const auto& [key, value] : c.user) {
        if (value != "<key>") {
          SetDefault(HKEY_CURRENT_USER, key, value);
          continue;
        }
        HKEY h;  // the key alone, without a value
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Widen(kUser + key).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(h);
      }
      if (registering)
        ASSERT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
      else
        platform::UnregisterShellVerb("nds", kVerb);
      for (const std::string& key : c.gone) EXPECT_EQ(User(key), "<no key>") << key;
      for (const std::string& key : c.kept) EXPECT_NE(User(key), "<no key>") << key;
      EXPECT_EQ(platform::ShellVerbExists("nds", kVerb), registering);
    }
  }
}

TEST_F(Win32ShellVerb, ATypeNameThatIsNoTextIsADataTypeError) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\.nds", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExW(h, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(h);
  EXPECT_FALSE(platform::ShellVerbExists("nds", kVerb));
  EXPECT_THROW(platform::UnregisterShellVerb("nds", kVerb), platform::ERegistryException);
  EXPECT_THROW(platform::RegisterShellVerb("nds", kVerb, "T", program),
               platform::ERegistryException);
}

TEST_F(Win32ShellVerb, ARefusedKeyIsNamedWithTheSystemsReason) {
  // A key of the user's that only lets itself be read.
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\SystemFileAssociations\\.nds",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  PSECURITY_DESCRIPTOR readOnly = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;KR;;;WD)", SDDL_REVISION_1, &readOnly, nullptr));
  EXPECT_EQ(RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, readOnly), ERROR_SUCCESS);
  LocalFree(readOnly);
  RegCloseKey(h);
  try {
    platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program);
    FAIL() << "no error";
  } catch (const platform::ERegistryException& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("HKEY_CURRENT_USER\\Software\\Classes\\SystemFileAssociations\\.nds"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(platform::SysErrorMessage(ERROR_ACCESS_DENIED)), std::string::npos)
        << message;
  }
  EXPECT_EQ(User("ndsfile"), "<no key>");
}

TEST_F(Win32ShellVerb, TheProgramsOwnEntryUsesItsModulePath) {
  EXPECT_TRUE(SetContextMenuEntry(true));
  EXPECT_EQ(User(std::string(kAssociation) + "\\TrimWithKavrel\\command"),
            "\"" + platform::ProgramFileName() + "\" \"%1\"");
  EXPECT_TRUE(ContextMenuEntryExists());
  EXPECT_TRUE(SetContextMenuEntry(false));
  EXPECT_FALSE(ContextMenuEntryExists());
}

}  // namespace
