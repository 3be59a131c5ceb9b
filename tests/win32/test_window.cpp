// ndstolvane.exe driven from outside, as a user and the system would: started
// with files, given drops, its menu and options dialog used, its boxes read.
// Runs under Wine on a virtual display (or on a Windows desktop).
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/win32/Unicode.h"
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"
#include "ui/FormLayouts.h"
#include "ui/win32/Translate.h"

namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

const char kPolish[] = "\xC5\x81\xC3\xB3\x64\xC5\xBA";                   // Łódź
const char kJapanese[] = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";        // ゲーム

RomLayout Rom(const std::u16string& title, const std::string& code) {
  RomLayout s;
  s.titles = {{"english", title}};
  s.gameCode = code;
  s.usedSize = 0x4000;
  s.fileSize = 0x8000;
  return s;
}

// Polls until the condition holds, for up to 20 seconds.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

std::string WindowText(HWND window) {
  wchar_t text[4096] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, &length);
  return Narrow(text, length);
}

std::string ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return Narrow(name, wcslen(name));
}

// The visible top-level window of the process with that class ("#32770" for
// message boxes).
HWND FindProcessWindow(DWORD pid, const std::string& cls) {
  struct Search {
    DWORD pid;
    std::string cls;
    HWND found;
  } search{pid, cls, nullptr};
  EnumWindows(
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || !IsWindowVisible(w) || ClassOf(w) != s->cls) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int Id(const ui::FormLayout& form, const char* name) {
  return win32ui::ControlId(form, ui::ControlNamed(form, name));
}

// A picture of the window as the screen shows it, saved beside the
// programs for people to look at.
void SaveScreenshot(HWND window, const std::string& name) {
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP shot = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, shot);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{sizeof info, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const int stride = (w * 3 + 3) & ~3;
  std::string pixels(static_cast<size_t>(stride) * h, '\0');
  GetDIBits(memory, shot, 0, h, &pixels[0], reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(14 + sizeof info + pixels.size()), 0, 0,
                        static_cast<DWORD>(14 + sizeof info)};
  std::string bmp(reinterpret_cast<const char*>(&file), 14);
  bmp.append(reinterpret_cast<const char*>(&info), sizeof info);
  WriteAll(ProgramBesideTests("../" + name), bmp + pixels);
  DeleteObject(shot);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// The size the text takes in the windows' font (Tahoma, 11 pixels): on one
// line, or wrapped at the width.
SIZE TextSize(const std::string& text, bool bold, int wrapWidth = 0) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontW(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
  HGDIOBJ old = SelectObject(dc, font);
  const std::wstring wide = Widen(text);
  RECT r{0, 0, wrapWidth, 0};
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
            DT_CALCRECT | DT_NOPREFIX | (wrapWidth ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return {r.right, r.bottom};
}

SIZE WindowSize(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

class WindowProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(dir / "bin");
    MakeDir(dir / "bin/lang");
    const std::string built = ProgramBesideTests("../ndstolvane.exe");
    exe = dir / "bin/ndstolvane.exe";
    ASSERT_TRUE(CopyFileW(Widen(built).c_str(), Widen(exe).c_str(), FALSE));
    const std::string lang = built.substr(0, built.find_last_of('\\') + 1) + "lang\\";
    for (const char* name : {"en.lng", "de.lng"})
      ASSERT_TRUE(WriteAll(dir / (std::string("bin/lang/") + name), ReadAll(lang + name)));
    // The settings beside the program: the user's own are never touched.
    ASSERT_TRUE(WriteAll(Settings(), "[Options]\r\nMode=0\r\nRenameROM=1\r\n"));
    MakeDir(dir / "roms");
  }

  void TearDown() override {
    if (process) {
      if (main && IsWindow(main)) PostMessageW(main, WM_COMMAND, 10108, 0);  // Exit
      if (WaitForSingleObject(process, 10000) == WAIT_TIMEOUT) TerminateProcess(process, 1);
      CloseHandle(process);
    }
  }

  std::string Settings() const { return dir / "bin/NDSTolvane.ini"; }

  // Starts the program with arguments and waits for its window.
  void Start(const std::vector<std::string>& args = {}) {
    std::string command = "\"" + exe + "\"";
    for (const std::string& a : args) command += " \"" + a + "\"";
    std::wstring wide = Widen(command);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(Widen(exe).c_str(), &wide[0], nullptr, nullptr, FALSE, 0, nullptr,
                               Widen(dir.path()).c_str(), &si, &pi));
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    pid = pi.dwProcessId;
    ASSERT_TRUE(WaitFor([&] { return (main = FindProcessWindow(pid, "TfrmKavrel")) != nullptr; }))
        << "no drop window";
  }

  std::string Hint() { return WindowText(GetDlgItem(main, 10200)); }
  bool WaitForHint(const std::string& text) {
    return WaitFor([&] { return Hint() == text; });
  }

  // Drops the paths on the window as the shell does: a DROPFILES block in
  // the program's own memory, then WM_DROPFILES.
  void Drop(const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& p : paths) names += Widen(p) + L'\0';
    names += L'\0';
    std::vector<char> block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* header = reinterpret_cast<DROPFILES*>(block.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    memcpy(block.data() + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(WriteProcessMemory(process, remote, block.data(), block.size(), nullptr));
    ASSERT_TRUE(PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0));
  }

  // The value of a key in the settings file, "" when it is not there.
  std::string Setting(const std::string& key) {
    const std::string text = ReadAll(Settings());
    const size_t at = text.find("\r\n" + key + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 3;
    return text.substr(start, text.find("\r\n", start) - start);
  }

  TestDir dir;
  std::string exe;
  HANDLE process = nullptr;
  DWORD pid = 0;
  HWND main = nullptr;
};

TEST_F(WindowProgram, StartsWithFilesAsASmallShapedWindowOnTop) {
  ASSERT_TRUE(WriteRom(dir / ("roms/" + std::string(kPolish) + ".nds"), Rom(u"Lodz Trip", "ALTE")));
  ASSERT_TRUE(WriteRom(dir / ("roms/" + std::string(kJapanese) + ".nds"), Rom(u"Game Tokyo", "AGTJ")));
  WriteAll(dir / ("roms/" + std::string(kPolish) + ".sav"), "save");
  Start({dir / ("roms/" + std::string(kPolish) + ".nds"),
         dir / ("roms/" + std::string(kJapanese) + ".nds")});
  EXPECT_TRUE(WaitForHint("2 of 2 ROM(s) trimmed.")) << Hint();
  EXPECT_EQ(SizeOfFile(dir / "roms/Lodz Trip (U).nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "roms/Lodz Trip (U).sav"), "save");
  EXPECT_EQ(SizeOfFile(dir / "roms/Game Tokyo (J).nds"), 0x4200);

  EXPECT_EQ(WindowText(main), "NDS Pexaro");
  EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongW(main, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME));
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 160);
  // See-through where the background is fuchsia: the three pixels of each
  // corner.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(main, region), ERROR);
  for (POINT p : {POINT{0, 0}, POINT{1, 0}, POINT{0, 1}, POINT{159, 159}, POINT{158, 159}})
    EXPECT_FALSE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
  for (POINT p : {POINT{1, 1}, POINT{2, 0}, POINT{80, 80}, POINT{152, 3}})
    EXPECT_TRUE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
  DeleteObject(region);
  // The gauge and the label where the form says.
  for (const char* name : {"lblHint", "pbTrimProgress"}) {
    const ui::ControlLayout& c = ui::ControlNamed(ui::DropWindowForm(), name);
    HWND control = GetDlgItem(main, Id(ui::DropWindowForm(), name));
    ASSERT_NE(control, nullptr) << name;
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.left) << name;
    EXPECT_EQ(r.top, c.top) << name;
    EXPECT_EQ(r.right - r.left, c.width) << name;
  }
  EXPECT_EQ(SendMessageW(GetDlgItem(main, Id(ui::DropWindowForm(), "pbTrimProgress")),
                         PBM_GETRANGE, FALSE, 0),
            2);

  SaveScreenshot(main, "ndstolvane-window.bmp");
}

TEST_F(WindowProgram, DropsAreTrimmedAndRenamedWhateverTheScript) {
  MakeDir(dir / "roms/sub");
  ASSERT_TRUE(WriteRom(dir / ("roms/sub/" + std::string(kJapanese) + ".nds"), Rom(u"Game Tokyo", "AGTJ")));
  ASSERT_TRUE(WriteRom(dir / ("roms/" + std::string(kPolish) + ".nds"), Rom(u"Lodz Trip", "ALTE")));
  WriteAll(dir / ("roms/sub/" + std::string(kJapanese) + ".sav"), "save");
  WriteAll(dir / "roms/notes.txt", "not a ROM");
  Start();
  EXPECT_EQ(Hint(), "Drag & Drop NDS file(s) or directories here to trim them.");
  // All of it shows, however many lines the font needs.
  const SIZE hint = WindowSize(GetDlgItem(main, 10200));
  EXPECT_EQ(hint.cx, 150);
  EXPECT_GE(hint.cy, TextSize(Hint(), false, 150).cy);
  SaveScreenshot(main, "ndstolvane-window-start.bmp");
  Drop({dir / "roms/sub", dir / ("roms/" + std::string(kPolish) + ".nds"), dir / "roms/notes.txt"});
  EXPECT_TRUE(WaitForHint("2 of 2 ROM(s) trimmed.")) << Hint();
  EXPECT_EQ(SizeOfFile(dir / "roms/sub/Game Tokyo (J).nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "roms/sub/Game Tokyo (J).sav"), "save");
  EXPECT_EQ(SizeOfFile(dir / "roms/Lodz Trip (U).nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "roms/notes.txt"), "not a ROM");
}

TEST_F(WindowProgram, MenuItemsSetTheModeAndSaveAtOnce) {
  Start();
  struct Case {
    int id;
    const char* key;
    const char* value;
  } cases[] = {
      {10102, "Mode", "2"},          {10101, "Mode", "1"},       {10103, "RenameROM", "0"},
      {10104, "AppendLang", "0"},    {10105, "IncludeSubDirs", "0"}, {10100, "Mode", "0"},
      {10100, "Mode", "0"},  // the checked radio item stays checked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PostMessageW(main, WM_COMMAND, static_cast<WPARAM>(c.id), 0);
    EXPECT_TRUE(WaitFor([&] { return Setting(c.key) == c.value; })) << ReadAll(Settings());
  }
  // Only what the menu changed is written: the keys the file never had stay
  // out of it.
  for (const char* key : {"SecureTrim", "CopyDest", "NamePattern", "RenameLang"})
    EXPECT_EQ(ReadAll(Settings()).find(std::string("\r\n") + key + "="), std::string::npos) << key;

  // Once by mouse and keys: a right-click opens the menu, the second item
  // is chosen with the arrow keys and Enter.
  RECT r;
  GetWindowRect(main, &r);
  SetForegroundWindow(main);
  SetCursorPos(r.left + 80, r.top + 80);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  SendInput(2, clicks, sizeof(INPUT));
  ASSERT_TRUE(WaitFor([&] { return FindProcessWindow(pid, "#32768") != nullptr; }))
      << "no menu";
  for (WORD key : {VK_DOWN, VK_DOWN, VK_RETURN}) {
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_KEYBOARD;
    press[0].ki.wVk = press[1].ki.wVk = key;
    press[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, press, sizeof(INPUT));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(WaitFor([&] { return Setting("Mode") == "1"; })) << ReadAll(Settings());
}

TEST_F(WindowProgram, ReleasesOnTheCloseMarkCloseTheProgram) {
  Start();
  for (POINT p : {POINT{151, 7}, POINT{152, 8}}) {
    PostMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(WaitForSingleObject(process, 300), WAIT_TIMEOUT) << p.x << "," << p.y;
  }
  PostMessageW(main, WM_RBUTTONUP, 0, MAKELPARAM(152, 7));
  EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(code, 0u);
}

TEST_F(WindowProgram, TheAboutBoxAndTheErrorBoxSayWhatTheyShould) {
  Start();
  PostMessageW(main, WM_COMMAND, 10107, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(pid, "#32770")) != nullptr; }));
  EXPECT_EQ(WindowText(box), "NDS Tolvane");
  EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), ui::AboutText());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return FindProcessWindow(pid, "#32770") == nullptr; }));

  // A batch that meets a file it cannot open stops there with an error box.
  Drop({dir / "roms/gone.nds"});
  ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(pid, "#32770")) != nullptr; }));
  EXPECT_EQ(WindowText(box), "NDS Tolvane");
  const std::string message = WindowText(GetDlgItem(box, 0xFFFF));
  EXPECT_NE(message.find("Cannot open file \"" + (dir / "roms/gone.nds") + "\""),
            std::string::npos)
      << message;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

TEST_F(WindowProgram, TheLanguageFileTranslatesByTag) {
  // Named en.lng: the language the tests run in.
  ASSERT_TRUE(WriteAll(dir / "bin/lang/en.lng",
                       "10200=Lass \"Pok\xC3\xA9mon\" hier fallen[br]&& los\r\n"
                       "1000=Einstellungen\r\n20213=\xC3\x9C" "bernehmen\r\n"
                       "20204=Sprache des Spieltitels f\xC3\xBCr die Umbenennung:\r\n"));
  Start();
  EXPECT_EQ(Hint(), "Lass \"Pok\xC3\xA9mon\" hier fallen\r\n&& los");
  PostMessageW(main, WM_COMMAND, 10106, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindProcessWindow(pid, "TfrmOptions")) != nullptr; }));
  const ui::FormLayout& form = ui::OptionsDialogForm();
  EXPECT_EQ(WindowText(dialog), "Einstellungen");
  EXPECT_EQ(WindowText(GetDlgItem(dialog, Id(form, "btnOK"))), "\xC3\x9C" "bernehmen");
  HWND label = GetDlgItem(dialog, Id(form, "lblGameTitleLang"));
  EXPECT_GE(WindowSize(label).cx, TextSize(WindowText(label), false).cx);
  EXPECT_EQ(WindowText(GetDlgItem(dialog, Id(form, "btnCancel"))), "Cancel");  // no entry
  PostMessageW(GetDlgItem(dialog, Id(form, "btnCancel")), BM_CLICK, 0, 0);
}

class OptionsDialog : public WindowProgram {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\.nds");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\ndsfile");
  }
  void TearDown() override {
    WindowProgram::TearDown();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\.nds");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\ndsfile");
  }
  HWND Open() {
    PostMessageW(main, WM_COMMAND, 10106, 0);
    HWND dialog = nullptr;
    WaitFor([&] { return (dialog = FindProcessWindow(pid, "TfrmOptions")) != nullptr; });
    return dialog;
  }
  HWND Item(HWND dialog, const char* name) {
    return GetDlgItem(dialog, Id(ui::OptionsDialogForm(), name));
  }
  void Click(HWND dialog, const char* name) { PostMessageW(Item(dialog, name), BM_CLICK, 0, 0); }
};

TEST_F(OptionsDialog, OkStoresEverythingAndCancelNothing) {
  if (!MayTouchUserSettings()) GTEST_SKIP() << "would change this system's file types";
  Start();
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowText(dialog), "Options");
  EXPECT_FALSE(IsWindowEnabled(main));  // modal
  SaveScreenshot(dialog, "ndstolvane-options.bmp");
  // Where the form puts them, in the keyboard order it gives.
  const ui::FormLayout& form = ui::OptionsDialogForm();
  // Every label shows its whole text.
  for (const ui::ControlLayout& c : form.controls) {
    if (c.kind != ui::ControlKind::kLabel) continue;
    HWND label = Item(dialog, c.name);
    const bool bold = std::string(c.name) == "lblHeader1";
    std::string text = WindowText(label);
    for (size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1))
      text.erase(at, 1);
    EXPECT_GE(WindowSize(label).cx, TextSize(text, bold).cx) << c.name;
  }
  for (const char* name : {"btnOK", "edRomDest", "cbRegisterContext", "lblHeader1"}) {
    int left, top;
    ui::FormPosition(form, ui::ControlNamed(form, name), left, top);
    RECT r;
    GetWindowRect(Item(dialog, name), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, left) << name;
    EXPECT_EQ(r.top, top) << name;
  }
  auto nameOf = [&](HWND control) {
    for (const ui::ControlLayout& c : form.controls)
      if (Id(form, c.name) == GetDlgCtrlID(control)) return std::string(c.name);
    return std::string("?");
  };
  std::vector<std::string> order;
  HWND at = Item(dialog, "btnOK");
  for (int i = 0; i < 9; ++i, at = GetNextDlgTabItem(dialog, at, FALSE)) order.push_back(nameOf(at));
  EXPECT_EQ(order, (std::vector<std::string>{"btnOK", "btnCancel", "cbTitleLanguage",
                                             "cbSecureTrim", "edRomDest", "btnBrowse",
                                             "edNewFilePattern", "btnDefaultPattern",
                                             "cbRegisterContext"}));

  // Browse opens the system's folder picker with our title; cancelled, it
  // changes nothing.
  const std::string shownDest = WindowText(Item(dialog, "edRomDest"));
  Click(dialog, "btnBrowse");
  HWND picker = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (picker = FindProcessWindow(pid, "#32770")) != nullptr; }));
  bool titled = false;
  for (HWND child = GetWindow(picker, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    titled = titled || WindowText(child) == ui::kBrowseTitle;
  EXPECT_TRUE(titled);
  PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(WaitFor([&] { return FindProcessWindow(pid, "#32770") == nullptr; }));
  EXPECT_EQ(WindowText(Item(dialog, "edRomDest")), shownDest);

  const std::string dest = dir / ("out\\" + std::string(kPolish));
  SendMessageW(Item(dialog, "edRomDest"), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(Widen(dest).c_str()));
  SendMessageW(Item(dialog, "cbTitleLanguage"), CB_SETCURSEL, 2, 0);  // German
  SendMessageW(Item(dialog, "cbSecureTrim"), BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageW(Item(dialog, "cbRegisterContext"), BM_SETCHECK, BST_CHECKED, 0);
  Click(dialog, "btnDefaultPattern");
  Click(dialog, "btnOK");
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(Setting("CopyDest"), dest);
  EXPECT_EQ(Setting("RenameLang"), "German");
  EXPECT_EQ(Setting("SecureTrim"), "0");
  // The default pattern it had already: unchanged, so not written.
  EXPECT_EQ(Setting("NamePattern"), "");
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                          L"Software\\Classes\\ndsfile\\shell\\TrimWithKavrel\\command", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  EXPECT_EQ(Narrow(value, wcslen(value)), "\"" + exe + "\" \"%1\"");

  // Cancel stores nothing; the next showing shows what is stored.
  const std::string before = ReadAll(Settings());
  dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowText(Item(dialog, "edRomDest")), dest);
  EXPECT_EQ(SendMessageW(Item(dialog, "cbRegisterContext"), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(Item(dialog, "edRomDest"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\x"));
  Click(dialog, "btnCancel");
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
  EXPECT_EQ(ReadAll(Settings()), before);
}

}  // namespace
