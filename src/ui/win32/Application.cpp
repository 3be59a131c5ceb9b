#include "ui/win32/Application.h"

#include <oleacc.h>

#include <map>

#include "platform/win32/Unicode.h"
#include "ui/FormLayouts.h"
#include "ui/win32/Dpi.h"

namespace win32ui {

namespace {

HWND mainWindow = nullptr;
HWND dialogWindow = nullptr;

}  // namespace

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

std::wstring W(const std::string& utf8) {
  return platform::win32::Widen(utf8);
}

std::string U8(const std::wstring& text) {
  return platform::win32::Narrow(text);
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One character more for the terminating null; the second resize cuts the text to what was
  // really copied.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], length + 1)));
  return text;
}

HFONT Font(int pixels, bool bold) {
  static std::map<std::pair<int, bool>, HFONT> fonts;
  // A new entry starts as null and is filled on first use. The handles are shared, so callers must
  // not delete them.
  HFONT& font = fonts[{pixels, bold}];
  if (!font)
    font = CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  return font;
}

HFONT FormFont(UINT dpi, bool bold) {
  return Font(Scaled(11, dpi), bold);
}

void RegisterDialogClass(const wchar_t* name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

void SetMainWindow(HWND window) {
  mainWindow = window;
}

HWND MainWindow() {
  return mainWindow;
}

void ShowError(const std::string& message) {
  // Null when the active window belongs to another thread or program.
  HWND owner = GetActiveWindow();
  if (!owner) owner = mainWindow;
  MessageBoxW(owner, W(message).c_str(), W(ui::kApplicationTitle).c_str(),
              MB_OK | MB_ICONERROR);
}

void SetDialogWindow(HWND dialog) {
  dialogWindow = dialog;
}

bool Dispatch(const MSG& msg) {
  if (msg.message == WM_QUIT) return false;
  // IsDialogMessage handles Tab, Enter and Esc; a message it took must not be dispatched again.
  if (dialogWindow && IsDialogMessageW(dialogWindow, const_cast<MSG*>(&msg))) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!Dispatch(msg)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
  }
}

void RunModal(HWND window, HWND owner, const bool& showing, HWND focus) {
  EnableWindow(owner, FALSE);
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  if (focus) {
    SetFocus(focus);
    // Windows hides focus marks until a key is used; a dialog opened by
    // mouse would show none.
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  }
  // Kept so that a dialog opened from another one gives the keyboard handling back when it ends.
  const HWND outer = dialogWindow;
  SetDialogWindow(window);
  MSG msg;
  // A reference, read afresh each round: a handler run by Dispatch ends the loop by clearing it.
  while (showing) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
      break;
    }
    Dispatch(msg);
  }
  SetDialogWindow(outer);
  // The owner is enabled before the dialog is hidden; otherwise Windows would find it disabled and
  // activate some other window.
  EnableWindow(owner, TRUE);
  ShowWindow(window, SW_HIDE);
  SetActiveWindow(owner);
}

int Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
  return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

LRESULT AccessibleAs(HWND window, const wchar_t* systemClass, WPARAM wParam, LPARAM lParam) {
  if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
    IAccessible* accessible = nullptr;
    if (SUCCEEDED(CreateStdAccessibleProxyW(window, systemClass, OBJID_CLIENT,
                                            __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&accessible)))) {
      const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, accessible);
      accessible->Release();
      return result;
    }
  }
  return DefWindowProcW(window, WM_GETOBJECT, wParam, lParam);
}

}  // namespace win32ui
