// The installer driven as a user would under Wine: its pages at 100 % and
// 200 % in each language, the language it remembers, its branding, and a
// running window asked to close before its file is replaced or removed.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win32/Unicode.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"
#include "support/Win32Windows.h"

namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

// The installer's pages come slowly under Wine.
constexpr int kSetupSeconds = 30;

std::string SetupProgram() {
  return ProgramBesideTests(NDSTOLVANE_SETUP);
}

std::vector<HWND> VisibleTopWindows(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  EnumWindows(
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == s->pid && IsWindowVisible(w)) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The first visible window below parent for which the test holds.
HWND Descendant(HWND parent, const std::function<bool(HWND)>& test) {
  struct Search {
    const std::function<bool(HWND)>* test;
    HWND found;
  } search{&test, nullptr};
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (!IsWindowVisible(w) || !(*s->test)(w)) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND DescendantOfClass(HWND parent, const std::string& cls) {
  return Descendant(parent, [&](HWND w) { return ClassOf(w) == cls; });
}

HWND CheckBoxIn(HWND parent) {
  return Descendant(parent, [](HWND w) {
    const LONG type = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
    return ClassOf(w) == "Button" && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
  });
}

// The process's dialog that holds a control for which the test holds.
HWND DialogWith(DWORD pid, const std::function<bool(HWND)>& test) {
  for (HWND w : VisibleTopWindows(pid))
    if (ClassOf(w) == "#32770" && Descendant(w, test)) return w;
  return nullptr;
}

// Presses a button as a click would: only once it is enabled.
bool Press(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (!WaitFor([&] { return button && IsWindowEnabled(button) && IsWindowVisible(button); },
               kSetupSeconds))
    return false;
  return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button));
}

void SaveScreenshot(HWND window, const std::string& name) {
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{sizeof info, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::string pixels(static_cast<size_t>(width) * height * 4, '\0');
  GetDIBits(memory, bitmap, 0, height, &pixels[0], reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(14 + sizeof info + pixels.size()), 0, 0,
                        static_cast<DWORD>(14 + sizeof info)};
  std::string bmp(reinterpret_cast<const char*>(&file), 14);
  bmp.append(reinterpret_cast<const char*>(&info), sizeof info);
  WriteAll(ProgramBesideTests("../" + name), bmp + pixels);
}

class Process {
 public:
  Process(const std::string& program, const std::string& arguments) {
    std::wstring line = L"\"" + Widen(program) + L"\" " + Widen(arguments);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      handle_ = pi.hProcess;
      pid_ = pi.dwProcessId;
    }
  }
  ~Process() {
    if (!handle_) return;
    if (WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT) TerminateProcess(handle_, 99);
    CloseHandle(handle_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  bool started() const { return handle_ != nullptr; }
  DWORD pid() const { return pid_; }
  bool Running() const { return WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT; }
  // The exit code, or STILL_ACTIVE when it has not ended in time.
  DWORD Wait(int seconds = 60) const {
    if (WaitForSingleObject(handle_, seconds * 1000) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(handle_, &code);
    return code;
  }

 private:
  HANDLE handle_ = nullptr;
  DWORD pid_ = 0;
};

std::string UninstallValue(const char* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER,
                   L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NDS Tolvane",
                   Widen(name).c_str(), RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return "<none>";
  return Narrow(value, wcslen(value));
}

// Installs into a folder of the test and uninstalls at the end. It writes
// the user's Start menu and Uninstall key, so it runs only in a throwaway
// Wine prefix.
class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MayTouchUserSettings()) GTEST_SKIP() << "writes the user's Start menu and Uninstall key";
    folder = dir / "NDS Tolvane";
    // A Japanese Windows has MS PGothic, the setup's font in Japanese; VL
    // PGothic stands in for it in the prefix.
    HKEY fonts;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Fonts\\Replacements", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &fonts, nullptr) == ERROR_SUCCESS) {
      const wchar_t vl[] = L"VL PGothic";
      RegSetValueExW(fonts, L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(vl), sizeof vl);
      RegCloseKey(fonts);
    }
  }
  void TearDown() override {
    SetLogPixels(96);
    if (Exists(folder + "\\uninstall.exe")) {
      // Run in place ("_?="), so that it ends when the removal does.
      Process uninstall(folder + "\\uninstall.exe", "/S _?=" + folder);
      uninstall.Wait();
      RemoveFile(folder + "\\uninstall.exe");
      RemoveDirectoryW(Widen(folder).c_str());
    }
  }
  std::string InstallArguments(bool silent) const {
    return std::string(silent ? "/S " : "") + "/D=" + folder;
  }
  std::string Program() const { return folder + "\\ndstolvane.exe"; }

  // Through the language dialog (picking language, by its own name), the
  // components page, the folder, the files and the finish page; a picture
  // of each, named ndstolvane-setup-PAGE-TAG.bmp. beforeFiles runs on the
  // folder's page; the finish page's "Run" box is cleared.
  void InstallByHand(Process& setup, const std::string& language, const std::string& tag,
                     const std::function<void(HWND main)>& beforeFiles = nullptr) {
    const DWORD pid = setup.pid();
    HWND languages = nullptr, main = nullptr;
    // Off the pages: a pointer over a component would pick its description.
    SetCursorPos(0, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
          languages = DialogWith(pid, [](HWND w) { return ClassOf(w) == "ComboBox"; });
          return languages != nullptr;
        },
        kSetupSeconds));
    HWND combo = DescendantOfClass(languages, "ComboBox");
    ASSERT_NE(SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(Widen(language).c_str())),
              CB_ERR)
        << language;
    Shot(languages, "language", tag);
    ASSERT_TRUE(Press(languages, IDOK));

    ASSERT_TRUE(WaitFor(
        [&] {
          main = DialogWith(pid, [](HWND w) { return ClassOf(w) == "SysTreeView32"; });
          return main != nullptr;
        },
        kSetupSeconds))
        << "no components page";
    // The second component, PATH, chosen as the arrow keys would: its
    // description shows, and its box is not ticked.
    HWND tree = DescendantOfClass(main, "SysTreeView32");
    const LPARAM first = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    const LPARAM path = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, first);
    ASSERT_NE(path, 0);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, path);
    constexpr LRESULT kUnticked = 1;  // NSIS's state images: 1 off, 2 on, 5 on for good
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, path, TVIS_STATEIMAGEMASK) >> 12, kUnticked);
    Shot(main, "components", tag);
    ASSERT_TRUE(Press(main, IDOK));
    // The folder's box (NSIS's control 1019), on the page inside the window.
    ASSERT_TRUE(WaitFor(
        [&] { return Descendant(main, [](HWND w) { return GetDlgCtrlID(w) == 1019; }) != nullptr; },
        kSetupSeconds))
        << "no folder page";
    Shot(main, "folder", tag);
    if (beforeFiles) beforeFiles(main);
    ASSERT_TRUE(Press(main, IDOK));
    HWND run = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (run = CheckBoxIn(main)) != nullptr; }, kSetupSeconds))
        << "no finish page";
    SendMessageW(run, BM_SETCHECK, BST_UNCHECKED, 0);
    Shot(main, "finish", tag);
    ASSERT_TRUE(Press(main, IDOK));
    EXPECT_EQ(setup.Wait(), 0u);
  }

  void Shot(HWND window, const std::string& page, const std::string& tag) {
    // Painted once the page has settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    SaveScreenshot(window, "ndstolvane-setup-" + page + "-" + tag + ".bmp");
  }

  TestDir dir;
  std::string folder;
};

// The languages as the language dialog names them.
const char kFrench[] =
    "Fran\xC3\xA7"
    "ais";
const char kSpanish[] = "Espa\xC3\xB1ol";
const char kJapanese[] = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";

struct Page {
  DWORD dpi;
  const char* language;  // as the language dialog names it
  const char* tag;
  DWORD languageId;
};

class SetupPages : public SetupRun, public ::testing::WithParamInterface<Page> {};

// Each language's pages, at 100 % and at 200 %, for people to look at: the
// language chosen is the one the setup remembers for the uninstaller, and
// its branding is ours.
TEST_P(SetupPages, InstallsInTheLanguageChosen) {
  if (IsSkipped()) return;
  const Page& p = GetParam();
  SetLogPixels(p.dpi);
  Process setup(SetupProgram(), InstallArguments(false));
  ASSERT_TRUE(setup.started());
  InstallByHand(setup, p.language, p.tag, [&](HWND main) {
    EXPECT_EQ(WindowText(GetDlgItem(main, 1028)), "NDS Tolvane " NDSTOLVANE_VERSION);
  });
  EXPECT_TRUE(Exists(Program()));
  EXPECT_EQ(UninstallValue("Installer Language"), std::to_string(p.languageId));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SetupPages,
    ::testing::Values(Page{96, "English", "96-en", 1033}, Page{192, "English", "192-en", 1033},
                      Page{96, "Deutsch", "96-de", 1031}, Page{192, "Deutsch", "192-de", 1031},
                      Page{96, kFrench, "96-fr", 1036}, Page{96, "Italiano", "96-it", 1040},
                      Page{96, kSpanish, "96-es", 1034}, Page{96, kJapanese, "96-ja", 1041},
                      Page{192, kJapanese, "192-ja", 1041}),
    [](const ::testing::TestParamInfo<Page>& info) {
      std::string name = info.param.tag;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// A window of the program's class that does not close when asked.
class StubbornWindow {
 public:
  StubbornWindow() {
    thread_ = std::thread([this] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_CLOSE ? 0 : DefWindowProcW(w, m, wp, lp);
      };
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"TfrmKavrel";
      RegisterClassW(&wc);
      HWND w = CreateWindowExW(0, wc.lpszClassName, L"NDS Tolvane", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, wc.hInstance, nullptr);
      threadId_ = GetCurrentThreadId();
      window_ = w;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      DestroyWindow(w);
      UnregisterClassW(wc.lpszClassName, wc.hInstance);
    });
    WaitFor([this] { return window_ != nullptr; }, kSetupSeconds);
  }
  ~StubbornWindow() { Close(); }
  void Close() {
    if (!thread_.joinable()) return;
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  DWORD threadId_ = 0;
  std::atomic<HWND> window_{nullptr};
};

// The installed program's window, shown.
bool WindowUp(const Process& program) {
  return WaitFor(
      [&] {
        for (HWND w : VisibleTopWindows(program.pid()))
          if (ClassOf(w) == "TfrmKavrel") return true;
        return false;
      },
      kSetupSeconds);
}

// A running window is asked to close before its file is replaced or
// removed; one that stays stops a silent run with nothing changed, and
// asks the user otherwise, who closes it and retries.
TEST_F(SetupRun, RunningWindowIsClosedFirst) {
  if (IsSkipped()) return;
  {
    Process setup(SetupProgram(), InstallArguments(true));
    ASSERT_EQ(setup.Wait(), 0u);
  }
  // Marked, to tell the old file from the new.
  const std::string fresh = ReadAll(Program());
  ASSERT_FALSE(fresh.empty());
  ASSERT_TRUE(WriteAll(Program(), fresh + "old"));

  {
    Process program(Program(), "");
    ASSERT_TRUE(WindowUp(program));
    Process setup(SetupProgram(), InstallArguments(true));
    EXPECT_EQ(setup.Wait(), 0u);
    EXPECT_FALSE(program.Running()) << "the window was not closed";
    EXPECT_TRUE(ReadAll(Program()) == fresh) << "the program was not replaced";
  }

  ASSERT_TRUE(WriteAll(Program(), fresh + "old"));
  {
    StubbornWindow stays;
    Process silent(SetupProgram(), InstallArguments(true));
    EXPECT_EQ(silent.Wait(), 2u);
    EXPECT_TRUE(ReadAll(Program()) == fresh + "old") << "replaced while it ran";

    Process setup(SetupProgram(), InstallArguments(false));
    std::thread answer;
    InstallByHand(setup, "English", "retry", [&](HWND) {
      // The question comes once the files' page has begun.
      answer = std::thread([&] {
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
              return (box = DialogWith(setup.pid(), [](HWND w) {
                        return ClassOf(w) == "Static" &&
                               WindowText(w).find("NDS Tolvane is still open") != std::string::npos;
                      })) != nullptr;
            },
            kSetupSeconds))
            << "no question";
        Shot(box, "still-open", "96-en");
        stays.Close();
        EXPECT_TRUE(Press(box, IDRETRY));
      });
    });
    if (answer.joinable()) answer.join();
    EXPECT_TRUE(ReadAll(Program()) == fresh) << "the program was not replaced";
  }

  Process program(Program(), "");
  ASSERT_TRUE(WindowUp(program));
  Process uninstall(folder + "\\uninstall.exe", "/S _?=" + folder);
  EXPECT_EQ(uninstall.Wait(), 0u);
  EXPECT_FALSE(program.Running()) << "the window was not closed";
  EXPECT_FALSE(Exists(Program()));
}

}  // namespace
