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

// What a double-click on a file of the type runs, by Windows' rules, over
// the user's classes and the machine's (which Wine does not merge): the
// first verb named in the shell key's default value that the type has
// (names separated by commas or blanks); else "open"; else the first verb
// in the registry's order; "" for none.
std::string DoubleClickVerb(const std::string& type) {
  std::vector<std::string> verbs = Subkeys(HKEY_CURRENT_USER, kUser + type + "\\shell");
  for (const std::string& v : Subkeys(HKEY_LOCAL_MACHINE, kUser + type + "\\shell"))
    verbs.push_back(v);
  auto has = [&](const std::string& name) {
    for (const std::string& v : verbs)
      if (_stricmp(v.c_str(), name.c_str()) == 0) return true;
    return false;
  };
  std::string listed = User(type + "\\shell");
  if (listed.front() == '<') listed = Machine(type + "\\shell");
  for (size_t at = 0; at < listed.size();) {
    const size_t end = std::min(listed.find_first_of(", ", at), listed.size());
    if (end > at && has(listed.substr(at, end - at))) return listed.substr(at, end - at);
    at = end + 1;
  }
  if (has("open")) return "open";
  std::string first;
  for (const std::string& v : verbs)
    if (first.empty() || _stricmp(v.c_str(), first.c_str()) < 0) first = v;
  return first;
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
      for (const char* key : {".nds", "ndsfile", "OtherType"}) {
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
  }
  const std::string program = "C:\\Program Files\\NDS Tolvane\\ndstolvane.exe";
  const std::string command = "\"C:\\Program Files\\NDS Tolvane\\ndstolvane.exe\" \"%1\"";
};

TEST_F(Win32ShellVerb, RegistersForTheUserOnlyAndUnregistersThere) {
  EXPECT_FALSE(platform::ShellVerbExists("nds", kVerb));
  EXPECT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  EXPECT_EQ(User(".nds"), "ndsfile");
  EXPECT_EQ(User("ndsfile"), "<no value>");
  EXPECT_EQ(User("ndsfile\\shell\\TrimWithKavrel"), "Trim this ROM");
  EXPECT_EQ(User("ndsfile\\shell\\TrimWithKavrel\\command"), command);
  // A double-click asks which program to use, as before: the first rule.
  EXPECT_EQ(User("ndsfile\\shell"), "openas");
  EXPECT_EQ(User("ndsfile\\shell\\openas\\command"), std::string("(expand)") + kOpenWith);
  EXPECT_EQ(DoubleClickVerb("ndsfile"), "openas");
  EXPECT_TRUE(platform::ShellVerbExists("nds", kVerb));
  EXPECT_EQ(Machine(".nds"), "<no key>");
  EXPECT_EQ(Machine("ndsfile"), "<no key>");

  // Again: the latest program wins.
  EXPECT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", "D:\\t.exe"));
  EXPECT_EQ(User("ndsfile\\shell\\TrimWithKavrel\\command"), "\"D:\\t.exe\" \"%1\"");

  EXPECT_TRUE(platform::UnregisterShellVerb("nds", kVerb));
  EXPECT_FALSE(platform::ShellVerbExists("nds", kVerb));
  EXPECT_EQ(User(".nds"), "ndsfile");
  EXPECT_EQ(User("ndsfile\\shell"), "<no value>");
  EXPECT_EQ(Subkeys(HKEY_CURRENT_USER, "Software\\Classes\\ndsfile\\shell"),
            std::vector<std::string>{});
  EXPECT_FALSE(platform::UnregisterShellVerb("nds", kVerb));
}

TEST_F(Win32ShellVerb, ADoubleClickNeverTrims) {
  // Another program's type as the machine has it, or the user's own type
  // from an earlier version, which held our verb alone.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> machine;  // key under the type, default
    bool earlierOwnType;
    const char* before;  // the double-click's verb before registering
    const char* pinned;  // the user's shell key's default value afterwards
  };
  const Case cases[] = {
      {"an emulator's open",
       {{"shell\\open\\command", "emu.exe \"%1\""}},
       false,
       "open",
       "<no value>"},
      {"a named default",
       {{"shell", "view"}, {"shell\\play\\command", "p.exe"}, {"shell\\view\\command", "v.exe"}},
       false,
       "view",
       "<no value>"},
      {"a verb after ours by name",
       {{"shell\\view\\command", "v.exe \"%1\""}},
       false,
       "view",
       "view"},
      {"a type without verbs", {{"DefaultIcon", "emu.exe,0"}}, false, "", "openas"},
      {"our own type from before", {}, true, "TrimWithKavrel", "openas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clean();
    const std::string type = c.earlierOwnType ? "ndsfile" : "OtherType";
    if (c.earlierOwnType) {
      SetDefault(HKEY_CURRENT_USER, ".nds", "ndsfile");
      SetDefault(HKEY_CURRENT_USER, "ndsfile\\shell\\TrimWithKavrel\\command", command);
    } else {
      SetDefault(HKEY_LOCAL_MACHINE, ".nds", type);
      for (const auto& [key, value] : c.machine)
        SetDefault(HKEY_LOCAL_MACHINE, type + "\\" + key, value);
    }
    EXPECT_EQ(DoubleClickVerb(type), c.before);
    ASSERT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
    EXPECT_EQ(User(type + "\\shell\\TrimWithKavrel\\command"), command);
    EXPECT_EQ(User(type + "\\shell"), c.pinned);
    const std::string after = DoubleClickVerb(type);
    EXPECT_NE(after, kVerb);
    if (!c.earlierOwnType) EXPECT_EQ(after, *c.before ? c.before : "openas");
    // Registering again changes nothing of that.
    ASSERT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
    EXPECT_EQ(DoubleClickVerb(type), after);

    // The machine's keys are as they were, all along; unregistering takes
    // "Open with" back out with our verb.
    for (const auto& [key, value] : c.machine) EXPECT_EQ(Machine(type + "\\" + key), value);
    EXPECT_TRUE(platform::UnregisterShellVerb("nds", kVerb));
    EXPECT_EQ(User(type + "\\shell\\openas"), "<no key>");
    if (std::string(c.pinned) == "openas") EXPECT_EQ(User(type + "\\shell"), "<no value>");
  }
}

TEST_F(Win32ShellVerb, JoinsAnotherProgramsTypeWithoutChangingIt) {
  SetDefault(HKEY_LOCAL_MACHINE, ".nds", "OtherType");
  SetDefault(HKEY_LOCAL_MACHINE, "OtherType\\shell\\open\\command", "other.exe \"%1\"");
  EXPECT_EQ(platform::FileTypeOfExtension("nds"), "OtherType");
  EXPECT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  EXPECT_EQ(User("OtherType\\shell\\TrimWithKavrel\\command"), command);
  EXPECT_TRUE(platform::ShellVerbExists("nds", kVerb));
  EXPECT_EQ(User(".nds"), "<no key>");
  EXPECT_TRUE(platform::UnregisterShellVerb("nds", kVerb));
  // The machine's keys are as they were, all along.
  EXPECT_EQ(Machine(".nds"), "OtherType");
  EXPECT_EQ(Subkeys(HKEY_LOCAL_MACHINE, "Software\\Classes\\OtherType\\shell"),
            std::vector<std::string>{"open"});
  EXPECT_EQ(Machine("OtherType\\shell\\open\\command"), "other.exe \"%1\"");
  EXPECT_EQ(Machine("ndsfile"), "<no key>");
}

TEST_F(Win32ShellVerb, TheUsersOwnTypeComesFirst) {
  SetDefault(HKEY_LOCAL_MACHINE, ".nds", "OtherType");
  SetDefault(HKEY_CURRENT_USER, ".nds", "ndsfile");
  EXPECT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  EXPECT_EQ(User("ndsfile\\shell\\TrimWithKavrel\\command"), command);
  EXPECT_EQ(User("OtherType"), "<no key>");
}

TEST_F(Win32ShellVerb, AnEmptyTypeNameGetsTheDefaultName) {
  SetDefault(HKEY_LOCAL_MACHINE, ".nds", "");
  SetDefault(HKEY_CURRENT_USER, "ndsfile\\shell\\TrimWithKavrel", "stale");
  EXPECT_FALSE(platform::ShellVerbExists("nds", kVerb));  // no type, no verb
  EXPECT_FALSE(platform::UnregisterShellVerb("nds", kVerb));
  EXPECT_TRUE(platform::RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  EXPECT_EQ(User(".nds"), "ndsfile");
  EXPECT_EQ(User("ndsfile\\shell\\TrimWithKavrel"), "Trim this ROM");
  EXPECT_EQ(Machine(".nds"), "");
}

TEST_F(Win32ShellVerb, ATypeNameThatIsNoTextIsADataTypeError) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\.nds", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExW(h, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(h);
  EXPECT_THROW(platform::ShellVerbExists("nds", kVerb), platform::ERegistryException);
  EXPECT_THROW(platform::UnregisterShellVerb("nds", kVerb), platform::ERegistryException);
  EXPECT_THROW(platform::RegisterShellVerb("nds", kVerb, "T", program),
               platform::ERegistryException);
}

TEST_F(Win32ShellVerb, ARefusedKeyIsNamedWithTheSystemsReason) {
  // A key of the user's that only lets itself be read.
  HKEY h;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\.nds", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &h, nullptr),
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
    EXPECT_NE(message.find("HKEY_CURRENT_USER\\Software\\Classes\\.nds"), std::string::npos)
        << message;
    EXPECT_NE(message.find(platform::SysErrorMessage(ERROR_ACCESS_DENIED)), std::string::npos)
        << message;
  }
  EXPECT_EQ(User("ndsfile"), "<no key>");
}

TEST_F(Win32ShellVerb, TheProgramsOwnEntryUsesItsModulePath) {
  EXPECT_TRUE(SetContextMenuEntry(true));
  EXPECT_EQ(User("ndsfile\\shell\\TrimWithKavrel\\command"),
            "\"" + platform::ProgramFileName() + "\" \"%1\"");
  EXPECT_TRUE(ContextMenuEntryExists());
  EXPECT_TRUE(SetContextMenuEntry(false));
  EXPECT_FALSE(ContextMenuEntryExists());
}

}  // namespace
