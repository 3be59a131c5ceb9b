/*
 * Shows a batch record's listing in a read-only text box with an OK button, and returns when the
 * user closes it. ShowModal builds the window, fills it, calls Layout, runs the modal loop and
 * destroys the window again. The window procedure never destroys it: it clears FShowing, the flag
 * ShowModal hands to the loop. The record is held by reference, so it must outlive the box.
 */
#include "ui/win32/LastBatchBox.h"

#include "ui/FormLayouts.h"
#include "ui/win32/Application.h"
#include "ui/win32/Dpi.h"

namespace {

const wchar_t kClass[] = L"TLastBatchBox";
// At 100 %: as wide as the options dialog, paths being long.
constexpr int kWidth = 575, kHeight = 300, kGap = 8, kButtonWidth = 90, kButtonHeight = 25;

// A multiline edit control breaks lines at CR LF, not at a bare LF: "a\nb" becomes "a\r\nb". The
// extra 1/32 reserved is a guess at the number of line breaks; a text with more still fits, as the
// string grows.
std::wstring WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return win32ui::W(out);
}

}  // namespace

TLastBatchBox::TLastBatchBox(const ui::BatchRecord& record) : FRecord(record) {}

TLastBatchBox::~TLastBatchBox() {
  // ShowModal clears FHandle after destroying the window, so this acts only if it was left early.
  if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
}

void TLastBatchBox::ShowModal(HWND owner) {
  win32ui::RegisterDialogClass(kClass, WndProc);
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT ownerRect;
  GetWindowRect(owner, &ownerRect);
  // The owner's middle picks the monitor and its scale; the box is then centred in that monitor's
  // work area, not over the owner.
  const POINT centre{(ownerRect.left + ownerRect.right) / 2, (ownerRect.top + ownerRect.bottom) / 2};
  const UINT dpi = win32ui::DpiAt(centre);
  const SIZE size = win32ui::FrameSize(win32ui::Scaled(kWidth, dpi), win32ui::Scaled(kHeight, dpi),
                                       style, exStyle, dpi);
  const RECT work = win32ui::WorkAreaAt(centre);
  FHandle = CreateWindowExW(exStyle, kClass,
                            win32ui::W(ui::BatchTextOf(ui::kLastBatchTitle)).c_str(), style,
                            work.left + (work.right - work.left - size.cx) / 2,
                            work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy,
                            owner, nullptr, win32ui::Instance(), this);
  FText = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
                              ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                          0, 0, 0, 0, FHandle, nullptr, win32ui::Instance(), nullptr);
  SendMessageW(FText, EM_SETLIMITTEXT, 0, 0);  // as long as it is
  SetWindowTextW(FText, WithCrLf(FRecord.Listing()).c_str());
  FOK = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                        0, 0, 0, 0, FHandle, reinterpret_cast<HMENU>(IDOK), win32ui::Instance(),
                        nullptr);
  // Both controls were created with no size; this gives them their places and font before the box
  // is shown.
  Layout();
  FShowing = true;
  win32ui::RunModal(FHandle, owner, FShowing, FOK);
  DestroyWindow(FHandle);
  FHandle = nullptr;
}

void TLastBatchBox::Layout() {
  const UINT dpi = win32ui::DpiOf(FHandle);
  RECT client;
  GetClientRect(FHandle, &client);
  const int gap = win32ui::Scaled(kGap, dpi);
  const int bw = win32ui::Scaled(kButtonWidth, dpi), bh = win32ui::Scaled(kButtonHeight, dpi);
  // At 100 % the client area is 575 by 300: the text gets 559 by 251 at (8, 8), and the button
  // stands at (477, 267), one gap below it.
  SetWindowPos(FText, nullptr, gap, gap, client.right - 2 * gap, client.bottom - 3 * gap - bh,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(FOK, nullptr, client.right - gap - bw, client.bottom - gap - bh, bw, bh,
               SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND control : {FText, FOK})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(win32ui::FormFont(dpi)), TRUE);
}

LRESULT CALLBACK TLastBatchBox::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // CreateWindowExW's last argument, the box itself, arrives here and is stored for later
  // messages. Messages sent before this one find no object and get the default handling.
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  auto* self = reinterpret_cast<TLastBatchBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      // OK, Enter and Esc close it.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) self->FShowing = false;
      return 0;
    case WM_CLOSE:
      // The default handling would destroy the window while the modal loop still runs on it.
      self->FShowing = false;
      return 0;
    case WM_DPICHANGED: {
      const auto* r = reinterpret_cast<const RECT*>(lParam);
      // The suggested frame is taken first, since Layout measures the client area that results
      // from it.
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      self->Layout();
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
