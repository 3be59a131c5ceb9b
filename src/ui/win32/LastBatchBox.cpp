#include "ui/win32/LastBatchBox.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/FormLayouts.h"
#include "ui/win32/Application.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/Pictures.h"

namespace {

const wchar_t kClass[] = L"TLastBatchBox";
// At 100 %: as wide as the options dialog, paths being long.
constexpr int kWidth = 575, kHeight = 300, kGap = 8, kButtonWidth = 90, kButtonHeight = 25;
constexpr int kTitleWidth = 180;  // beside the icon; longer titles are cut short
constexpr int kLineWidth = 2000;  // wide enough for a long path; the list scrolls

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
  if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
  if (FRowHeight) ImageList_Destroy(FRowHeight);
}

void TLastBatchBox::ShowModal(HWND owner) {
  win32ui::RegisterDialogClass(kClass, WndProc);
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT ownerRect;
  GetWindowRect(owner, &ownerRect);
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
  FText = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"EDIT", L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0,
      FHandle, nullptr, win32ui::Instance(), nullptr);
  SetWindowTextW(FText, WithCrLf(FRecord.Heading()).c_str());
  FRows = FRecord.Rows();
  // Rows asked for as they show (a large batch costs its texts only); the
  // icons drawn into them as they are painted.
  FList = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                              LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                          0, 0, 0, 0, FHandle, nullptr, win32ui::Instance(), nullptr);
  SendMessageW(FList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH | LVCF_SUBITEM;
  for (int i = 0; i < 2; ++i) {
    column.iSubItem = i;
    SendMessageW(FList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&column));
  }
  SendMessageW(FList, LVM_SETITEMCOUNT, static_cast<WPARAM>(FRows.size()), 0);
  FOK = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                        0, 0, 0, 0, FHandle, reinterpret_cast<HMENU>(IDOK), win32ui::Instance(),
                        nullptr);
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
  for (HWND control : {FText, FList, FOK})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(win32ui::FormFont(dpi)), TRUE);
  // The text as tall as its lines.
  const int lines = static_cast<int>(SendMessageW(FText, EM_GETLINECOUNT, 0, 0));
  HDC dc = GetDC(FText);
  HGDIOBJ old = SelectObject(dc, win32ui::FormFont(dpi));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(FText, dc);
  const int textHeight = lines * metrics.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE) + 4;
  SetWindowPos(FText, nullptr, gap, gap, client.right - 2 * gap, textHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  const int listTop = 2 * gap + textHeight;
  SetWindowPos(FList, nullptr, gap, listTop, client.right - 2 * gap,
               client.bottom - listTop - 2 * gap - bh, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(FOK, nullptr, client.right - gap - bw, client.bottom - gap - bh, bw, bh,
               SWP_NOZORDER | SWP_NOACTIVATE);
  const int side = win32ui::Scaled(kIconSide, dpi);
  if (FRowHeight) ImageList_Destroy(FRowHeight);
  FRowHeight = ImageList_Create(side, side, ILC_COLOR32, 1, 0);
  SendMessageW(FList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FRowHeight));
  SendMessageW(FList, LVM_SETCOLUMNWIDTH, 0, side + win32ui::Scaled(kTitleWidth, dpi));
  SendMessageW(FList, LVM_SETCOLUMNWIDTH, 1, win32ui::Scaled(kLineWidth, dpi));
}

void TLastBatchBox::CopySelected() {
  std::wstring text;
  for (int i = -1; (i = static_cast<int>(SendMessageW(
                        FList, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
    text += (text.empty() ? L"" : L"\r\n") + win32ui::W(FRows[static_cast<size_t>(i)].line);
  if (text.empty() || !OpenClipboard(FHandle)) return;
  EmptyClipboard();
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
    std::copy(text.c_str(), text.c_str() + text.size() + 1,
              static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

LRESULT TLastBatchBox::OnListNotify(NMHDR* header) {
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
      if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= FRows.size()) return 0;
      const ui::BatchRecord::Row& row = FRows[static_cast<size_t>(item.iItem)];
      if (item.mask & LVIF_TEXT) {
        FShown = win32ui::W(item.iSubItem == 0 ? row.title : row.line);
        item.pszText = &FShown[0];
      }
      if (item.mask & LVIF_IMAGE) item.iImage = 0;  // blank: the icon is drawn over it
      return 0;
    }
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYPOSTPAINT;
      if (draw->nmcd.dwDrawStage != CDDS_ITEMPOSTPAINT) return CDRF_DODEFAULT;
      const size_t index = draw->nmcd.dwItemSpec;
      if (index >= FRows.size() || !FRows[index].icon) return CDRF_DODEFAULT;
      RECT r{};
      r.left = LVIR_ICON;
      if (!SendMessageW(FList, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)))
        return CDRF_DODEFAULT;
      const UINT dpi = win32ui::DpiOf(FList);
      HBITMAP icon = win32ui::IconBitmap(*FRows[index].icon, dpi);
      const int side = win32ui::Scaled(kIconSide, dpi);
      win32ui::DrawPicture(draw->nmcd.hdc, icon, r.left, r.top + (r.bottom - r.top - side) / 2, 0,
                           0, side, side, true);
      DeleteObject(icon);
      return CDRF_DODEFAULT;
    }
    case LVN_KEYDOWN: {
      const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
      if (!(GetKeyState(VK_CONTROL) & 0x8000)) return 0;
      if (key == 'C') CopySelected();
      if (key == 'A') {
        LVITEMW all{};
        all.stateMask = LVIS_SELECTED;
        all.state = LVIS_SELECTED;
        SendMessageW(FList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&all));
      }
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT CALLBACK TLastBatchBox::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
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
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom == self->FList) return self->OnListNotify(header);
      return 0;
    }
    case WM_CLOSE:
      self->FShowing = false;
      return 0;
    case WM_DPICHANGED: {
      const auto* r = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      self->Layout();
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
