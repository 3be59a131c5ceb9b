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
#include "support/Win32Windows.h"
#include "support/WindowShot.h"
#include "ui/FormLayouts.h"
#include "ui/HintFit.h"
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

// An icon of green and blue tiles, a white diagonal, in a see-through frame.
int IconColourAt(int x, int y) {
  if (x < 2 || y < 2 || x > 29 || y > 29) return 0;
  if (x == y) return 3;
  return (x / 8 + y / 8) % 2 ? 1 : 2;
}
const uint32_t kIconRgb[] = {0, 0x00FF00, 0x0000FF, 0xFFFFFF};

RomLayout IconRom(const std::u16string& title, const std::string& code) {
  RomLayout s = Rom(title, code);
  PaintIcon(s, IconColourAt, {0, 0x03E0, 0x7C00, 0x7FFF});
  return s;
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

// The screen's pixels within r.
Screenshot Capture(const RECT& r) {
  Screenshot shot;
  shot.width = r.right - r.left;
  shot.height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, shot.width, shot.height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, shot.width, shot.height, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{sizeof info, shot.width, -shot.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height);
  GetDIBits(memory, bitmap, 0, shot.height, shot.rgb.data(), reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);
  for (uint32_t& px : shot.rgb) px &= 0xFFFFFF;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return shot;
}

// Where the screen's pixels at (left, top) differ from the icon drawn there
// side pixels square, nearest neighbour; its see-through pixels show what
// is under them and are not looked at. Empty where none does.
std::string IconFaults(const Screenshot& shot, int left, int top, int side) {
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int colour = IconColourAt(x * 32 / side, y * 32 / side);
      if (colour == 0) continue;
      const uint32_t got = shot.At(left + x, top + y);
      if (got != kIconRgb[colour]) {
        char text[96];
        snprintf(text, sizeof text, "(%d, %d) of the icon is %06X, not %06X", x, y, got,
                 kIconRgb[colour]);
        return text;
      }
    }
  return "";
}

RECT ScreenRect() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// A picture of the window as the screen shows it, saved beside the
// programs for people to look at.
void SaveScreenshot(HWND window, const std::string& name) {
  RECT r;
  GetWindowRect(window, &r);
  const Screenshot shot = Capture(r);
  BITMAPINFOHEADER info{sizeof info, shot.width, -shot.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const DWORD bytes = static_cast<DWORD>(shot.rgb.size() * 4);
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(14 + sizeof info + bytes), 0, 0,
                        static_cast<DWORD>(14 + sizeof info)};
  std::string bmp(reinterpret_cast<const char*>(&file), 14);
  bmp.append(reinterpret_cast<const char*>(&info), sizeof info);
  bmp.append(reinterpret_cast<const char*>(shot.rgb.data()), bytes);
  WriteAll(ProgramBesideTests("../" + name), bmp);
}

// The size the text takes in the windows' font (Tahoma, 11 pixels at
// 100 %): on one line, or wrapped at the width.
SIZE TextSize(const std::string& text, bool bold, int wrapWidth = 0, int pixels = 11) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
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
    const std::string lang = ProgramBesideTests("../lang/");
    for (const char* name : {"en.lng", "de.lng", "fr.lng", "it.lng", "es.lng", "ja.lng"})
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

  // Starts the program with arguments, as Explorer does; its process.
  PROCESS_INFORMATION Launch(const std::vector<std::string>& args) {
    std::string command = "\"" + exe + "\"";
    for (const std::string& a : args) command += " \"" + a + "\"";
    std::wstring wide = Widen(command);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessW(Widen(exe).c_str(), &wide[0], nullptr, nullptr, FALSE, 0, nullptr,
                               Widen(dir.path()).c_str(), &si, &pi));
    if (pi.hThread) CloseHandle(pi.hThread);
    return pi;
  }

  // Starts the program with arguments and waits for its window.
  void Start(const std::vector<std::string>& args = {}) {
    const PROCESS_INFORMATION pi = Launch(args);
    ASSERT_NE(pi.hProcess, nullptr);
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

  // A list view's row as the program shows it: the text of one column, and
  // where its icon goes (asked in the program's own memory).
  std::string ListText(HWND list, int row, int column) {
    struct Remote {
      LVITEMW item;
      wchar_t text[2048];
    } local{};
    auto* remote = static_cast<Remote*>(
        VirtualAllocEx(process, nullptr, sizeof local, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) return "";
    local.item.iSubItem = column;
    local.item.cchTextMax = 2048;
    local.item.pszText = remote->text;
    WriteProcessMemory(process, remote, &local, sizeof local, nullptr);
    const LRESULT length = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                        reinterpret_cast<LPARAM>(&remote->item));
    ReadProcessMemory(process, remote, &local, sizeof local, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return Narrow(local.text, static_cast<size_t>(length));
  }
  RECT ListIconRect(HWND list, int row) {
    RECT r{LVIR_ICON, 0, 0, 0};
    void* remote =
        VirtualAllocEx(process, nullptr, sizeof r, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return {};
    WriteProcessMemory(process, remote, &r, sizeof r, nullptr);
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(process, remote, &r, sizeof r, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // "Last batch..." as one text: the lines above the list, a blank line,
  // each row's line.
  std::string ShownListing(HWND box) {
    std::string text = WindowText(FindWindowExW(box, nullptr, L"EDIT", nullptr)) + "\r\n";
    HWND list = FindWindowExW(box, nullptr, WC_LISTVIEWW, nullptr);
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) text += "\r\n" + ListText(list, row, 1);
    return text;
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

  // Once by mouse and keys: a right-click opens the menu, "Use New File
  // Trim" (the fourth item, after the pickers' two) is chosen with the arrow
  // keys and Enter.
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
  for (WORD key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) {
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

// A real click, as the mouse gives it: the first one on the mark closes.
void ClickAt(HWND window, POINT client, int restMs = 100) {
  ClientToScreen(window, &client);
  SetCursorPos(client.x, client.y);
  std::this_thread::sleep_for(std::chrono::milliseconds(restMs));
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof(INPUT));
  // Then the pointer away from where the next window shows its close mark.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

// After a batch, with its tooltip to show, and with another window active,
// the pointer resting on the mark a while as a user's does.
// What a screen reader is given: the gauge and the close mark present
// themselves as the system's progress bar and push button do (under Wine,
// whose screen-reader support gives every window one role, only their
// names and the button's press can be seen): the mark named "Close", its
// press (BM_CLICK, the push button's action) closing the window.
TEST_F(WindowProgram, ScreenReadersFindTheGaugeAndTheCloseMark) {
  Start();
  HWND gauge = GetDlgItem(main, Id(ui::DropWindowForm(), "pbTrimProgress"));
  EXPECT_EQ(WindowText(gauge), "Progress");
  HWND mark = FindWindowExW(main, nullptr, L"TCloseMark", nullptr);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(WindowText(mark), "Close");
  RECT r;
  GetWindowRect(mark, &r);
  MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_TRUE(r.left == 152 && r.top == 0 && r.right == 160 && r.bottom == 8)
      << r.left << "," << r.top << " " << r.right << "," << r.bottom;
  PostMessageW(mark, BM_CLICK, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "the window stayed";
}

TEST_F(WindowProgram, TheFirstClickOnTheCloseMarkClosesIt) {
  ASSERT_TRUE(WriteRom(dir / "roms/a.nds", Rom(u"Alpha", "AAAE")));
  Start({dir / "roms/a.nds"});
  EXPECT_TRUE(WaitForHint("1 of 1 ROM(s) trimmed.")) << Hint();
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300,
                               200, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(other);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  ClickAt(main, {154, 4}, 1500);
  EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "the window stayed";
  DestroyWindow(other);
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Explorer starts the program once for each ROM chosen for "Trim this ROM":
// one window trims them all as one batch, and the other starts end. One
// started later, while the window runs, is trimmed as a batch of its own.
TEST_F(WindowProgram, StartsWhileAWindowRunsHandItTheirFiles) {
  std::vector<std::string> roms;
  for (const char* name : {"a", "b", "c", "d"}) {
    roms.push_back(dir / ("roms/" + std::string(name) + ".nds"));
    ASSERT_TRUE(WriteRom(roms.back(), Rom(u"Game", "AGME")));
  }
  WriteAll(Settings(), "[Options]\r\nMode=0\r\nRenameROM=0\r\n");
  std::vector<PROCESS_INFORMATION> others;
  for (int i = 0; i < 3; ++i) others.push_back(Launch({roms[i]}));
  // Whichever came first is the window.
  ASSERT_TRUE(WaitFor([&] {
    for (size_t i = 0; i < others.size() && !main; ++i) {
      if ((main = FindProcessWindow(others[i].dwProcessId, "TfrmKavrel"))) {
        process = others[i].hProcess;
        pid = others[i].dwProcessId;
        others.erase(others.begin() + static_cast<long>(i));
      }
    }
    return main != nullptr;
  })) << "no drop window";
  EXPECT_TRUE(WaitForHint("3 of 3 ROM(s) trimmed.")) << Hint();
  others.push_back(Launch({roms[3]}));
  for (const PROCESS_INFORMATION& other : others) {
    EXPECT_EQ(WaitForSingleObject(other.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(other.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(FindProcessWindow(other.dwProcessId, "TfrmKavrel"), nullptr);
    CloseHandle(other.hProcess);
  }
  EXPECT_TRUE(WaitForHint("1 of 1 ROM(s) trimmed.")) << Hint();
  for (const std::string& rom : roms) EXPECT_EQ(SizeOfFile(rom), 0x4200) << rom;
  EXPECT_EQ(FindWindowExW(nullptr, main, L"TfrmKavrel", nullptr), nullptr) << "two windows";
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

// The visible windows of that class below parent, in the system's order.
std::vector<HWND> Descendants(HWND parent, const std::string& cls) {
  struct Search {
    std::string cls;
    std::vector<HWND> found;
  } search{cls, {}};
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (IsWindowVisible(w) && ClassOf(w) == s->cls) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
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
  // The first field in keyboard order has the focus, and shows it; the
  // group boxes are passed by.
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
  EXPECT_EQ(gui.hwndFocus, Item(dialog, "cbTitleLanguage"));
  EXPECT_FALSE(SendMessageW(dialog, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
  for (const char* name : {"gbGeneralOptions", "gbTrimOptions", "gbShellIntegration"})
    EXPECT_FALSE(GetWindowLongW(Item(dialog, name), GWL_STYLE) & WS_TABSTOP) << name;
  std::vector<std::string> order;
  HWND at = Item(dialog, "btnOK");
  for (int i = 0; i < 11; ++i, at = GetNextDlgTabItem(dialog, at, FALSE)) order.push_back(nameOf(at));
  EXPECT_EQ(order, (std::vector<std::string>{"btnOK", "btnCancel", "cbTitleLanguage",
                                             "cbUnicodeNames", "cbSecureTrim", "edRomDest",
                                             "btnBrowse", "edNewFilePattern",
                                             "btnDefaultPattern", "cbRegisterContext", "btnOK"}));

  // Browse opens the common item dialog in folder mode, titled ours, with
  // the path box the old folder tree lacked: cancelled, it changes nothing;
  // a folder typed into it becomes the copy folder.
  const std::string shownDest = WindowText(Item(dialog, "edRomDest"));
  for (bool cancel : {true, false}) {
    Click(dialog, "btnBrowse");
    HWND picker = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      picker = FindProcessWindow(pid, "#32770");
      return picker && WindowText(picker) == ui::kBrowseTitle;
    })) << "no picker titled "
        << ui::kBrowseTitle;
    const std::vector<HWND> edits = Descendants(picker, "Edit");
    ASSERT_FALSE(edits.empty()) << "no path box";
    if (!cancel) {
      MakeDir(dir / "picked");
      SendMessageW(edits.front(), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(Widen(dir / "picked").c_str()));
    }
    PostMessageW(picker, WM_COMMAND, cancel ? IDCANCEL : IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return FindProcessWindow(pid, "#32770") == nullptr; }));
    EXPECT_EQ(WindowText(Item(dialog, "edRomDest")), cancel ? shownDest : dir / "picked");
  }

  const std::string dest = dir / ("out\\" + std::string(kPolish));
  SendMessageW(Item(dialog, "edRomDest"), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(Widen(dest).c_str()));
  // The languages by their own names; stored by their English ones.
  std::vector<std::string> languages;
  for (int i = 0; i < SendMessageW(Item(dialog, "cbTitleLanguage"), CB_GETCOUNT, 0, 0); ++i) {
    wchar_t item[64] = {};
    SendMessageW(Item(dialog, "cbTitleLanguage"), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    languages.push_back(Narrow(item, wcslen(item)));
  }
  EXPECT_EQ(languages, (std::vector<std::string>{"Deutsch", "English", "Espa\xC3\xB1ol",
                                                 "Fran\xC3\xA7" "ais", "Italiano"}));
  SendMessageW(Item(dialog, "cbTitleLanguage"), CB_SETCURSEL, 0, 0);  // Deutsch
  SendMessageW(Item(dialog, "cbSecureTrim"), BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(SendMessageW(Item(dialog, "cbUnicodeNames"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  Click(dialog, "cbUnicodeNames");
  SendMessageW(Item(dialog, "cbRegisterContext"), BM_SETCHECK, BST_CHECKED, 0);
  Click(dialog, "btnDefaultPattern");
  Click(dialog, "btnOK");
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(Setting("UnicodeNames"), "1");
  EXPECT_EQ(Setting("CopyDest"), dest);
  EXPECT_EQ(Setting("RenameLang"), "German");
  EXPECT_EQ(Setting("SecureTrim"), "0");
  // The default pattern it had already: unchanged, so not written.
  EXPECT_EQ(Setting("NamePattern"), "");
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                          L"Software\\Classes\\SystemFileAssociations\\.nds\\shell\\"
                          L"TrimWithKavrel\\command",
                          0, KEY_READ, &key),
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

  // By keyboard, as dialogs go: Esc cancels, Enter in a field is OK.
  const auto press = [](HWND control, WORD key) {
    PostMessageW(control, WM_KEYDOWN, key, 1);
    PostMessageW(control, WM_KEYUP, key, 0xC0000001);
  };
  for (WORD key : {WORD(VK_ESCAPE), WORD(VK_RETURN)}) {
    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    HWND field = Item(dialog, "edRomDest");
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\keyed"));
    press(field, key);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); })) << key;
    EXPECT_EQ(Setting("CopyDest"), key == VK_ESCAPE ? dest : "C:\\keyed") << key;
  }
}

// "Trim files..." and "Trim a folder...": the system's pickers, driven as a
// user would, then the batch a drop of what was chosen runs.
class Pickers : public WindowProgram {
 protected:
  // The picker the menu item opens, once it shows; null when none does.
  HWND OpenPicker(int item, const std::string& title) {
    PostMessageW(main, WM_COMMAND, static_cast<WPARAM>(item), 0);
    HWND picker = nullptr;
    WaitFor([&] {
      picker = FindProcessWindow(pid, "#32770");
      return picker && WindowText(picker) == title;
    });
    return picker && WindowText(picker) == title ? picker : nullptr;
  }
  // Types into the picker's file name field and presses its OK button.
  void Answer(HWND picker, const std::string& typed) {
    const std::vector<HWND> edits = Descendants(picker, "Edit");
    ASSERT_FALSE(edits.empty()) << "no file name field";
    SendMessageW(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(typed).c_str()));
    PostMessageW(picker, WM_COMMAND, IDOK, 0);
  }
  bool PickerGone() {
    return WaitFor([&] { return FindProcessWindow(pid, "#32770") == nullptr; });
  }
};

TEST_F(Pickers, TrimWhatWasChosenAsADropAndNothingWhenCancelled) {
  MakeDir(dir / "roms/more");
  MakeDir(dir / "roms/more/sub");
  ASSERT_TRUE(WriteRom(dir / "roms/a.nds", Rom(u"Alpha", "AAAE")));
  ASSERT_TRUE(WriteRom(dir / "roms/b.nds", Rom(u"Beta", "ABBP")));
  ASSERT_TRUE(WriteRom(dir / "roms/c.nds", Rom(u"Gamma", "ACCJ")));
  ASSERT_TRUE(WriteRom(dir / "roms/more/d.nds", Rom(u"Delta", "ADDE")));
  ASSERT_TRUE(WriteRom(dir / "roms/more/sub/e.nds", Rom(u"Epsilon", "AEEE")));
  // The menu's settings: new-file trim, renamed, without subfolders.
  ASSERT_TRUE(
      WriteAll(Settings(), "[Options]\r\nMode=1\r\nRenameROM=1\r\nIncludeSubDirs=0\r\n"));
  Start();
  const std::string hint = Hint();

  // Cancelled, neither picker does anything.
  for (const auto& [item, title] : {std::pair<int, const char*>{10110, "Choose the ROMs to trim"},
                                    {10111, "Choose a folder of ROMs to trim"}}) {
    HWND picker = OpenPicker(item, title);
    ASSERT_NE(picker, nullptr) << title;
    PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(PickerGone()) << title;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Hint(), hint);
  EXPECT_EQ(SizeOfFile(dir / "roms/a.nds"), 0x8000);
  EXPECT_FALSE(Exists(dir / "roms/Alpha (U).nds"));

  // Two files at once: into their folder, then both names.
  HWND picker = OpenPicker(10110, "Choose the ROMs to trim");
  ASSERT_NE(picker, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  SaveScreenshot(picker, "ndstolvane-picker.bmp");
  // Its file types: ROM images first, all files beside them.
  std::vector<std::string> types;
  for (HWND box : Descendants(picker, "ComboBox")) {
    std::vector<std::string> items;
    for (LRESULT i = 0; i < SendMessageW(box, CB_GETCOUNT, 0, 0); ++i) {
      wchar_t item[256] = {};
      if (SendMessageW(box, CB_GETLBTEXTLEN, i, 0) < 256)
        SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      items.push_back(Narrow(item, wcslen(item)));
    }
    if (!items.empty() && items[0].find("*.nds") != std::string::npos) types = items;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"NDS ROM images (*.nds)", "All files (*.*)"}));
  Answer(picker, dir / "roms");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Answer(picker, "\"a.nds\" \"b.nds\"");
  EXPECT_TRUE(WaitForHint("2 of 2 ROM(s) trimmed.")) << Hint();
  EXPECT_EQ(SizeOfFile(dir / "roms/Alpha (U).nds"), 0x4200);
  EXPECT_EQ(SizeOfFile(dir / "roms/Beta (E).nds"), 0x4200);
  EXPECT_EQ(SizeOfFile(dir / "roms/a.nds"), 0x8000);
  EXPECT_FALSE(Exists(dir / "roms/Gamma (J).nds"));

  // A folder, its subfolder left out as the menu says.
  picker = OpenPicker(10111, "Choose a folder of ROMs to trim");
  ASSERT_NE(picker, nullptr);
  Answer(picker, dir / "roms/more");
  EXPECT_TRUE(WaitForHint("1 of 1 ROM(s) trimmed.")) << Hint();
  EXPECT_EQ(SizeOfFile(dir / "roms/more/Delta (U).nds"), 0x4200);
  EXPECT_EQ(SizeOfFile(dir / "roms/more/sub/e.nds"), 0x8000);
}

// The keyboard's menu key opens the menu: the window's commands without a
// mouse.
TEST_F(WindowProgram, TheMenuKeyOpensTheMenu) {
  Start();
  SetForegroundWindow(main);
  ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }));
  INPUT press[2] = {};
  press[0].type = press[1].type = INPUT_KEYBOARD;
  press[0].ki.wVk = press[1].ki.wVk = VK_APPS;
  press[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, press, sizeof(INPUT));
  EXPECT_TRUE(WaitFor([&] { return FindProcessWindow(pid, "#32768") != nullptr; }))
      << "no menu";
  press[0].ki.wVk = press[1].ki.wVk = VK_ESCAPE;
  SendInput(2, press, sizeof(INPUT));
}

// The pixels at 100 % of a control of the form, at dpi.
RECT ScaledPlace(const ui::ControlLayout& c, UINT dpi) {
  const auto scaled = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
  return {scaled(c.left), scaled(c.top), scaled(c.left + c.width), scaled(c.top + c.height)};
}

RECT PlaceIn(HWND parent, HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// A plain green screen behind the window, so that its see-through corners
// show something no picture of the window holds.
class Backdrop {
 public:
  Backdrop() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(0, 160, 60));
    wc.lpszClassName = L"NdstBackdrop";
    RegisterClassW(&wc);
    const RECT r = ScreenRect();
    window_ = CreateWindowExW(WS_EX_NOACTIVATE, L"NdstBackdrop", L"", WS_POPUP | WS_VISIBLE, 0, 0,
                              r.right, r.bottom, nullptr, nullptr, wc.hInstance, nullptr);
    Pump();
  }
  ~Backdrop() { DestroyWindow(window_); }
  // Lets the backdrop paint while the test waits.
  static void Pump() {
    MSG msg;
    for (int i = 0; i < 20; ++i) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  HWND window_ = nullptr;
};

struct Scale {
  DWORD dpi;
  const char* language;  // the language file's name
};

// The drop window and the options dialog on a monitor at 100 %, 150 % and
// 200 % (Wine's LogPixels), in each language: their sizes, places, fonts
// and pictures scale; the hint fits its box above the console picture and
// clear of the close mark; every text of the dialog shows whole. Screenshots
// for people to look at: ndstolvane-window-DPI-LANG.bmp and
// ndstolvane-options-DPI-LANG.bmp.
class ScaledWindow : public WindowProgram, public ::testing::WithParamInterface<Scale> {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    SetLogPixels(GetParam().dpi);
    // Named en.lng: the language the tests run in.
    const std::string language = GetParam().language;
    if (language != "en") {
      ASSERT_TRUE(
          WriteAll(dir / "bin/lang/en.lng", ReadAll(dir / ("bin/lang/" + language + ".lng"))));
    }
  }
  void TearDown() override {
    WindowProgram::TearDown();
    SetLogPixels(96);
  }
  std::string Name(const char* what) const {
    return std::string("ndstolvane-") + what + "-" + std::to_string(GetParam().dpi) + "-" +
           GetParam().language + ".bmp";
  }
};

TEST_P(ScaledWindow, WindowAndDialogScaleWithTheMonitor) {
  const UINT dpi = GetParam().dpi;
  const auto scaled = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
  Backdrop backdrop;
  const Screenshot before = Capture(ScreenRect());
  Start();
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, scaled(160));
  EXPECT_EQ(client.bottom, scaled(160));
  const ui::FormLayout& form = ui::DropWindowForm();
  for (const char* name : {"lblHint", "pbTrimProgress"}) {
    const RECT want = ScaledPlace(ui::ControlNamed(form, name), dpi);
    const RECT got = PlaceIn(main, GetDlgItem(main, Id(form, name)));
    EXPECT_TRUE(EqualRect(&want, &got)) << name << ": " << Describe(got);
  }
  // The close mark's hit test scales with it: no pixel of column 151 or of
  // row 8 closes.
  for (POINT p : {POINT{scaled(151), scaled(7)}, POINT{scaled(152) - 1, scaled(8) - 1},
                  POINT{scaled(152), scaled(8)}, POINT{scaled(157), scaled(9) - 1}}) {
    PostMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(WaitForSingleObject(process, 300), WAIT_TIMEOUT) << p.x << "," << p.y;
  }

  // The hint's whole text fits its box at a readable size of its font (the
  // size the window picks is its own; the screenshot shows it in the box).
  HDC dc = GetDC(nullptr);
  const std::wstring text = Widen(Hint());
  int fits = 0;
  for (int px = scaled(ui::kHintFontPixels); px >= scaled(ui::kHintLeastFontPixels) && !fits;
       --px) {
    HFONT font = CreateFontW(-px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                             0, 0, L"Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    RECT needed{0, 0, scaled(ui::kHintTextBox.width), 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    if (needed.right <= scaled(ui::kHintTextBox.width) &&
        needed.bottom <= scaled(ui::kHintTextBox.height))
      fits = px;
  }
  ReleaseDC(nullptr, dc);
  EXPECT_NE(fits, 0) << Hint();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last paint
  Backdrop::Pump();
  RECT r;
  GetWindowRect(main, &r);
  const Screenshot after = Capture(ScreenRect());
  const WindowPlace place{r.left, r.top, r.right - r.left, r.bottom - r.top};
  for (const std::string& fault : DropWindowFaults(before, after, place, dpi / 96.0)) {
    ADD_FAILURE() << fault;
  }
  SaveScreenshot(main, Name("window"));

  // The options dialog: its size, a control's place and the forms' font.
  PostMessageW(main, WM_COMMAND, 10106, 0);
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindProcessWindow(pid, "TfrmOptions")) != nullptr; }));
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, scaled(575));
  EXPECT_EQ(client.bottom, scaled(474));
  const ui::FormLayout& options = ui::OptionsDialogForm();
  for (const char* name : {"btnOK", "cbUnicodeNames", "edRomDest"}) {
    int left, top;
    ui::FormPosition(options, ui::ControlNamed(options, name), left, top);
    const RECT got = PlaceIn(dialog, GetDlgItem(dialog, Id(options, name)));
    EXPECT_EQ(got.left, scaled(left)) << name;
    EXPECT_EQ(got.top, scaled(top)) << name;
  }
  // A label takes the width of its text in the forms' font at this scale,
  // within its group; the texts of check boxes and buttons fit them.
  const int square = scaled(13 + 4);  // the check box's square and the gap after it
  for (const ui::ControlLayout& c : options.controls) {
    HWND control = GetDlgItem(dialog, Id(options, c.name));
    if (!control || !c.caption) continue;
    std::string text = WindowText(control);
    for (size_t at = text.find("&&"); at != std::string::npos; at = text.find("&&", at + 1))
      text.erase(at, 1);
    const int width = TextSize(text, std::string(c.name) == "lblHeader1", 0, scaled(11)).cx;
    const SIZE has = WindowSize(control);
    if (c.kind == ui::ControlKind::kLabel) {
      EXPECT_NEAR(has.cx, width, 1) << c.name << ": " << text;
      if (c.parent) {
        const RECT parent = PlaceIn(dialog, GetDlgItem(dialog, Id(options, c.parent)));
        EXPECT_LE(PlaceIn(dialog, control).right, parent.right) << c.name << ": " << text;
      }
    } else if (c.kind == ui::ControlKind::kCheckBox) {
      EXPECT_LE(width + square, has.cx) << c.name << ": " << text;
    } else if (c.kind == ui::ControlKind::kButton) {
      EXPECT_LE(width + scaled(4), has.cx) << c.name << ": " << text;
    }
  }
  Backdrop::Pump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  SaveScreenshot(dialog, Name("options"));
  PostMessageW(GetDlgItem(dialog, Id(options, "btnCancel")), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));

  // The about box, the system's own, follows the monitor too: its 18
  // lines take their height at this scale.
  PostMessageW(main, WM_COMMAND, 10107, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(pid, "#32770")) != nullptr; }));
  EXPECT_GE(WindowSize(GetDlgItem(box, 0xFFFF)).cy, 18 * scaled(11));
  Backdrop::Pump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  SaveScreenshot(box, Name("about"));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return FindProcessWindow(pid, "#32770") == nullptr; }));

  // The first click on the close mark closes the window at this scale too,
  // on the last of the pixels its bottom-right end is drawn on.
  ClickAt(main, {scaled(157) - 1, scaled(8) - 1}, 1000);
  EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "the window stayed";
}

INSTANTIATE_TEST_SUITE_P(Monitors, ScaledWindow,
                         ::testing::Values(Scale{96, "en"}, Scale{96, "de"}, Scale{96, "fr"},
                                           Scale{96, "it"}, Scale{96, "es"}, Scale{96, "ja"},
                                           Scale{144, "en"}, Scale{192, "en"}, Scale{192, "de"}),
                         [](const ::testing::TestParamInfo<Scale>& info) {
                           return std::to_string(info.param.dpi) + info.param.language;
                         });

// The icon of the ROM at hand left of the console, at 100 % and 200 %: each
// of its pixels a block of the monitor's, held on screen by the about box
// opened while the batch runs (the batch waits for it); none for a ROM
// without a banner or once the summary shows. "Last batch..." draws it in
// its row. Screenshots: ndstolvane-icon-DPI.bmp, ndstolvane-last-batch-DPI.bmp.
class IconScale : public WindowProgram, public ::testing::WithParamInterface<DWORD> {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    SetLogPixels(GetParam());
  }
  void TearDown() override {
    WindowProgram::TearDown();
    SetLogPixels(96);
  }
};

TEST_P(IconScale, TheIconOfTheRomAtHand) {
  const UINT dpi = GetParam();
  const auto scaled = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
  ASSERT_TRUE(WriteAll(Settings(), "[Options]\r\nMode=0\r\nRenameROM=0\r\n"));
  ASSERT_TRUE(WriteRom(dir / "roms/a.nds", IconRom(u"Alpha Garden", "AAAE")));
  RomLayout bare = Rom(u"", "ABBE");
  bare.bannerOffset = 0;
  ASSERT_TRUE(WriteRom(dir / "roms/bare.nds", bare));
  Start();
  const ui::ControlLayout& at = ui::ControlNamed(ui::DropWindowForm(), "ImageIcon");
  const auto iconFaults = [&] {
    RECT r;
    GetClientRect(main, &r);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return IconFaults(Capture(ScreenRect()), r.left + scaled(at.left), r.top + scaled(at.top),
                      scaled(32));
  };
  for (const char* rom : {"roms/a.nds", "roms/bare.nds"}) {
    SCOPED_TRACE(rom);
    Drop({dir / rom});
    PostMessageW(main, WM_COMMAND, 10107, 0);  // the about box, while the batch runs
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(pid, "#32770")) != nullptr; }));
    EXPECT_EQ(Hint(), "Processing ROM 1 of 1\r\nTILEGARDEN...");
    // Out of the way of the window, in the screen's corner.
    const SIZE size = WindowSize(box);
    SetWindowPos(box, nullptr, GetSystemMetrics(SM_CXSCREEN) - size.cx,
                 GetSystemMetrics(SM_CYSCREEN) - size.cy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string faults = iconFaults();
    if (std::string(rom) == "roms/a.nds") {
      EXPECT_EQ(faults, "");
      SaveScreenshot(main, "ndstolvane-icon-" + std::to_string(dpi) + ".bmp");
    } else {
      EXPECT_NE(faults, "") << "an icon for a ROM without a banner";
    }
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitForHint("1 of 1 ROM(s) trimmed.")) << Hint();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(iconFaults(), "") << "the icon stayed beside the summary";
  }

  Drop({dir / "roms/a.nds", dir / "roms/bare.nds"});
  EXPECT_TRUE(WaitForHint("0 of 2 ROM(s) trimmed.")) << Hint();
  PostMessageW(main, WM_COMMAND, 10109, 0);
  HWND list = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (list = FindProcessWindow(pid, "TLastBatchBox")) != nullptr; }));
  HWND rows = FindWindowExW(list, nullptr, WC_LISTVIEWW, nullptr);
  EXPECT_EQ(ListText(rows, 0, 0), "Alpha Garden");
  EXPECT_EQ(ListText(rows, 0, 1), "Already trimmed: " + (dir / "roms/a.nds"));
  EXPECT_EQ(ListText(rows, 1, 0), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const RECT icon = ListIconRect(rows, 0);
  EXPECT_EQ(IconFaults(Capture(ScreenRect()), icon.left,
                       icon.top + (icon.bottom - icon.top - scaled(32)) / 2, scaled(32)),
            "");
  SaveScreenshot(list, "ndstolvane-last-batch-" + std::to_string(dpi) + ".bmp");
  PostMessageW(list, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return FindProcessWindow(pid, "TLastBatchBox") == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Monitors, IconScale, ::testing::Values(DWORD{96}, DWORD{192}),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                           return std::to_string(info.param);
                         });

// The window's font as this process gets it: Tahoma, or what the system
// draws in its place.
HFONT WindowsFont(int pixels) {
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// The box around the text's ink in a picture: the pixels darker than the
// middle between black and white.
RECT Ink(const Screenshot& shot, const RECT& within) {
  RECT ink{within.right, within.bottom, within.left, within.top};
  for (int y = within.top; y < within.bottom; ++y)
    for (int x = within.left; x < within.right; ++x) {
      const uint32_t c = shot.At(x, y);
      if ((c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 128) {
        ink.left = std::min<LONG>(ink.left, x);
        ink.top = std::min<LONG>(ink.top, y);
        ink.right = std::max<LONG>(ink.right, x + 1);
        ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
    }
  return ink;
}

// The hint whole in its box, in every language at 100, 150 and 200 %,
// whatever font the system draws for Tahoma: the test works out the size
// that fits with the font this prefix gives, draws the text at it as the
// window does, and finds the window's lines where that drawing has them.
// Under Wine they run a second time with Tahoma taken out of the prefix
// (win_window_tests_without_tahoma). Screenshots:
// ndstolvane-hint-DPI-LANG[-FACE].bmp.
// The monitor's scale and the language as for ScaledWindow.
class HintFit : public ScaledWindow {};

TEST_P(HintFit, TheHintIsWholeWhateverTheFont) {
  const UINT dpi = GetParam().dpi;
  const auto scaled = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
  // The label's place and the text's room in it, as the window has them.
  const ui::ControlLayout& c = ui::ControlNamed(ui::DropWindowForm(), "lblHint");
  const RECT label{scaled(c.left), scaled(c.top), scaled(c.left + c.width),
                   scaled(c.top + c.height)};
  const int width = label.right - label.left, height = label.bottom - label.top;
  const RECT room{scaled(ui::kHintMargin), 0, width - scaled(ui::kHintMargin), height};
  const UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;

  // The hint as the window shows it against the fitted text; its face.
  const auto check = [&](const std::string& shown) {
    const std::wstring text = Widen(shown);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    wchar_t face[LF_FACESIZE] = {};
    const auto needs = [&](int size, UINT flags) {
      HFONT font = WindowsFont(size);
      HGDIOBJ old = SelectObject(dc, font);
      GetTextFaceW(dc, LF_FACESIZE, face);
      RECT needed{0, 0, room.right - room.left, 0};
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, flags | DT_CALCRECT);
      SelectObject(dc, old);
      DeleteObject(font);
      return needed;
    };
    const int pixels = ui::FitHintFont(
        static_cast<int>(dpi),
        [&](int size) {
          const RECT needed = needs(size, format);
          return needed.right <= room.right - room.left && needed.bottom <= height;
        },
        [&](int size) {
          return needs(size, format | DT_SINGLELINE).right <= room.right - room.left;
        });
    const std::string drawnIn = Narrow(face, wcslen(face));
    SCOPED_TRACE(drawnIn + " at " + std::to_string(pixels) + " px: " + shown);

    // The text as the window draws it, black on white.
    BITMAPINFOHEADER info{sizeof info, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    HFONT font = WindowsFont(pixels);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT box = room;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
    GdiFlush();
    Screenshot drawn;
    drawn.width = width;
    drawn.height = height;
    drawn.rgb.assign(static_cast<const uint32_t*>(bits),
                     static_cast<const uint32_t*>(bits) + static_cast<size_t>(width) * height);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    const RECT needed = needs(pixels, format);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_LE(needed.bottom, height) << "no size lets the text fit its box";
    EXPECT_LE(needed.right, room.right - room.left);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last paint
    RECT r;
    GetWindowRect(main, &r);
    const Screenshot shot = Capture(
        {r.left + label.left, r.top + label.top, r.left + label.right, r.top + label.bottom});
    // Within the text's room: the label's corner holds part of the close mark.
    const RECT want = Ink(drawn, room);
    const RECT got = Ink(shot, room);
    // Its lines where the fitted text has them, to a pixel or two of shading;
    // a line more, or a larger font, reaches lower.
    const auto close = [&](LONG a, LONG b) { return std::abs(a - b) <= scaled(2); };
    EXPECT_TRUE(close(got.top, want.top) && close(got.bottom, want.bottom) &&
                got.left >= room.left && got.right <= room.right)
        << "the window's text lies at " << Describe(got) << ", the fitted text at "
        << Describe(want);
    return drawnIn;
  };

  ASSERT_TRUE(WriteAll(Settings(), "[Options]\r\nMode=0\r\nRenameROM=0\r\n"));
  Start();
  ASSERT_TRUE(WaitFor([&] { return !Hint().empty(); }));
  const std::string face = check(Hint());
  std::string name = "ndstolvane-hint-" + std::to_string(dpi) + "-" + GetParam().language;
  if (face != "Tahoma") name += "-" + face;
  SaveScreenshot(main, name + ".bmp");

  // A summary, on one line.
  std::vector<std::string> roms;
  for (int i = 0; i < 40; ++i) {
    roms.push_back(dir / ("roms/" + std::to_string(i) + ".nds"));
    ASSERT_TRUE(WriteRom(roms.back(), Rom(u"Game", "AGME")));
  }
  Drop(roms);
  ASSERT_TRUE(WaitForHint("40 of 40 ROM(s) trimmed.")) << Hint();
  check(Hint());
  SaveScreenshot(main, name + "-summary.bmp");
}

INSTANTIATE_TEST_SUITE_P(Monitors, HintFit,
                         ::testing::Values(Scale{96, "en"}, Scale{96, "de"}, Scale{96, "fr"},
                                           Scale{96, "it"}, Scale{96, "es"}, Scale{96, "ja"},
                                           Scale{144, "en"}, Scale{144, "de"}, Scale{144, "fr"},
                                           Scale{144, "it"}, Scale{144, "es"}, Scale{144, "ja"},
                                           Scale{192, "en"}, Scale{192, "de"}, Scale{192, "fr"},
                                           Scale{192, "it"}, Scale{192, "es"}, Scale{192, "ja"}),
                         [](const ::testing::TestParamInfo<Scale>& info) {
                           return std::to_string(info.param.dpi) + info.param.language;
                         });

// A press on the gauge never moves the window, not even once the pointer
// has left the gauge; a press on the background does.
TEST_F(WindowProgram, OnlyTheWindowsSurfaceDragsIt) {
  Start();
  const auto send = [](DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  // No button held from before; released away from the window, where it
  // closes nothing.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  send(MOUSEEVENTF_LEFTUP);
  send(MOUSEEVENTF_RIGHTUP);
  SetForegroundWindow(main);
  HWND gauge = GetDlgItem(main, Id(ui::DropWindowForm(), "pbTrimProgress"));
  const auto drag = [&](POINT from, POINT to, HWND pressed) {
    SetCursorPos(from.x, from.y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(WindowFromPoint(from), pressed) << "not where the press should land";
    send(MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 4; ++step) {
      SetCursorPos(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    send(MOUSEEVENTF_LEFTUP);
  };
  RECT start;
  GetWindowRect(main, &start);
  // From the gauge up over the console picture and out of the window.
  drag({start.left + 20, start.top + 147}, {start.left + 70, start.top - 40}, gauge);
  RECT after;
  GetWindowRect(main, &after);
  EXPECT_TRUE(EqualRect(&start, &after)) << Describe(start) << " -> " << Describe(after);
  // From the background beside the console picture: the window follows.
  drag({start.left + 12, start.top + 80}, {start.left + 32, start.top + 110}, main);
  EXPECT_TRUE(WaitFor([&] {
    GetWindowRect(main, &after);
    return after.left == start.left + 20 && after.top == start.top + 30;
  })) << Describe(start) << " -> " << Describe(after);
}

// After a batch that an error ends: the error box, then the summary beside a
// full gauge, and "Last batch..." lists every file with what became of it.
TEST_F(WindowProgram, TheLastBatchIsToldFileByFile) {
  ASSERT_TRUE(WriteRom(dir / "roms/a.nds", IconRom(u"Alpha", "AAAE")));
  WriteAll(dir / "roms/notrom.nds", "no ROM");
  ASSERT_TRUE(WriteRom(dir / "roms/c.nds", Rom(u"Gamma", "ACCJ")));
  Start();
  Drop({dir / "roms/a.nds", dir / "roms/notrom.nds", dir / "roms/gone.nds", dir / "roms/c.nds"});
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = FindProcessWindow(pid, "#32770")) != nullptr; }));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitForHint("1 of 4 ROM(s) trimmed.")) << Hint();
  HWND gauge = GetDlgItem(main, Id(ui::DropWindowForm(), "pbTrimProgress"));
  EXPECT_EQ(SendMessageW(gauge, PBM_GETPOS, 0, 0), 4);
  EXPECT_EQ(SendMessageW(gauge, PBM_GETRANGE, FALSE, 0), 4);
  EXPECT_EQ(SizeOfFile(dir / "roms/c.nds"), 0x8000);

  PostMessageW(main, WM_COMMAND, 10109, 0);
  HWND list = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (list = FindProcessWindow(pid, "TLastBatchBox")) != nullptr; }));
  EXPECT_EQ(WindowText(list), "Last batch");
  const std::string text = ShownListing(list);
  const std::string expected =
      "1 of 4 ROM(s) trimmed.\r\nSpace saved: 15.5 KiB\r\n\r\n"
      "Trimmed: " +
      (dir / "roms/a.nds") +
      " \xE2\x86\x92 Alpha (U).nds\r\n"
      "Failed: " +
      (dir / "roms/notrom.nds") + " (not a ROM image: its header checksum is 0x";
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  EXPECT_NE(text.find(", the header says 0x0000)\r\nError: " + (dir / "roms/gone.nds") + " ("),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\nSkipped: " + (dir / "roms/c.nds")), std::string::npos) << text;
  // Each row's icon and title where the file had its turn and a banner.
  HWND rows = FindWindowExW(list, nullptr, WC_LISTVIEWW, nullptr);
  EXPECT_EQ(ListText(rows, 0, 0), "Alpha");
  for (int row : {1, 2, 3}) EXPECT_EQ(ListText(rows, row, 0), "") << row;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const RECT icon = ListIconRect(rows, 0);
  const Screenshot shot = Capture(ScreenRect());
  EXPECT_EQ(IconFaults(shot, icon.left, icon.top + (icon.bottom - icon.top - 32) / 2, 32), "");
  SaveScreenshot(list, "ndstolvane-last-batch.bmp");
  PostMessageW(list, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return FindProcessWindow(pid, "TLastBatchBox") == nullptr; }));
  EXPECT_TRUE(IsWindowEnabled(main));
}

}  // namespace
