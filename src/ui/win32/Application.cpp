#include "ui/win32/Application.h"

#include <map>

#include "platform/win32/Unicode.h"
#include "ui/FormLayouts.h"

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
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], length + 1)));
  return text;
}

HFONT FormFont(bool bold) {
  static HFONT normal = nullptr, heavy = nullptr;
  HFONT& font = bold ? heavy : normal;
  if (!font)
    font = CreateFontW(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  return font;
}

HBITMAP Picture(int resourceId) {
  static std::map<int, HBITMAP> pictures;
  HBITMAP& picture = pictures[resourceId];
  if (!picture)
    picture = static_cast<HBITMAP>(LoadImageW(Instance(), MAKEINTRESOURCEW(resourceId),
                                              IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  return picture;
}

void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int srcX, int srcY, int w, int h,
                 bool alpha) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  if (alpha) {
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, w, h, memory, srcX, srcY, w, h, blend);
  } else {
    BitBlt(dc, x, y, w, h, memory, srcX, srcY, SRCCOPY);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

void SetMainWindow(HWND window) {
  mainWindow = window;
}

HWND MainWindow() {
  return mainWindow;
}

void ShowError(const std::string& message) {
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

int Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
  return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

}  // namespace win32ui
