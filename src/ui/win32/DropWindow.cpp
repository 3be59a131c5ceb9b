#include "ui/win32/DropWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>

#include "core/LanguageTable.h"
#include "core/SettingsFile.h"
#include "core/TrimSetup.h"
#include "jobs/DropBatch.h"
#include "ui/win32/Application.h"
#include "ui/win32/DropTarget.h"
#include "ui/win32/Gauge.h"
#include "ui/win32/OptionsDialog.h"
#include "ui/win32/Resources.h"
#include "ui/win32/Translate.h"

namespace {

using win32ui::W;

const wchar_t kClass[] = L"TfrmKavrel";
const wchar_t kLabelClass[] = L"TLabel";

HBITMAP Background() {
  return win32ui::Picture(IDB_BACKGROUND);
}

HBITMAP Console() {
  return win32ui::Picture(IDB_CONSOLE);
}

using win32ui::DrawPicture;

// The window takes the shape of the background's pixels that are not
// fuchsia, one run of a row at a time.
HRGN SeeThroughRegion(HBITMAP picture) {
  BITMAP bm;
  GetObjectW(picture, sizeof bm, &bm);
  const int w = bm.bmWidth, h = bm.bmHeight;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, picture, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  std::vector<RECT> runs;
  for (int y = 0; y < h; ++y) {
    int start = -1;
    for (int x = 0; x <= w; ++x) {
      const bool keep = x < w && (pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF) !=
                                     ui::kKeyColour;
      if (keep && start < 0) start = x;
      if (!keep && start >= 0) {
        runs.push_back({start, y, x, y + 1});
        start = -1;
      }
    }
  }
  std::vector<char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* region = reinterpret_cast<RGNDATA*>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = static_cast<DWORD>(runs.size());
  region->rdh.rcBound = {0, 0, w, h};
  std::copy(runs.begin(), runs.end(), reinterpret_cast<RECT*>(region->Buffer));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), region);
}

constexpr UINT kHintFormat = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;

// The hint keeps its width and grows downwards where a font needs more
// lines than its two, so that no text is cut off.
void FitHint(HWND label) {
  const ui::ControlLayout& layout = ui::ControlNamed(ui::DropWindowForm(), "lblHint");
  const std::wstring text = win32ui::WindowText(label);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, win32ui::FormFont());
  RECT needed{0, 0, layout.width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, kHintFormat | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  RECT before;
  GetWindowRect(label, &before);
  MapWindowPoints(nullptr, GetParent(label), reinterpret_cast<POINT*>(&before), 2);
  const int height = std::max<int>(layout.height, needed.bottom);
  if (height != before.bottom - before.top) {
    SetWindowPos(label, nullptr, 0, 0, layout.width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(GetParent(label), &before, FALSE);
  }
}

// The hint label: centred, word-wrapped text over the pictures, with the
// ampersand shown as it is. Mouse messages pass through to the window.
LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      FitHint(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      POINT origin{0, 0};
      MapWindowPoints(hwnd, GetParent(hwnd), &origin, 1);
      DrawPicture(dc, Background(), 0, 0, origin.x, origin.y, r.right, r.bottom, false);
      DrawPicture(dc, Console(), ui::kConsoleLeft - origin.x, ui::kConsoleTop - origin.y, 0, 0,
                  100, 100, true);
      const std::wstring text = win32ui::WindowText(hwnd);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      HGDIOBJ old = SelectObject(dc, win32ui::FormFont());
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, kHintFormat);
      SelectObject(dc, old);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void RegisterClasses() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;  // replaced once the window is made
    wc.hInstance = win32ui::Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(win32ui::Instance(), MAKEINTRESOURCEW(IDI_NDSTOLVANE));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    WNDCLASSW label{};
    label.lpfnWndProc = LabelProc;
    label.hInstance = win32ui::Instance();
    label.lpszClassName = kLabelClass;
    RegisterClassW(&label);
    return true;
  }();
  (void)registered;
}

bool InRect(const ui::ControlLayout& c, POINT p) {
  return p.x >= c.left && p.x < c.left + c.width && p.y >= c.top && p.y < c.top + c.height;
}

}  // namespace

TfrmKavrel::TfrmKavrel() {
  RegisterClasses();
  const ui::FormLayout& form = ui::DropWindowForm();
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + (work.right - work.left - form.clientWidth) / 2;
  const int top = work.top + (work.bottom - work.top - form.clientHeight) / 2;
  FHandle = CreateWindowExW(WS_EX_TOPMOST, kClass, W(form.caption).c_str(),
                            WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, left, top,
                            form.clientWidth, form.clientHeight, nullptr, nullptr,
                            win32ui::Instance(), nullptr);
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc));

  // Bottom to top; the pictures are painted by the window itself.
  for (const ui::ControlLayout& c : form.controls) {
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(win32ui::ControlId(form, c)));
    switch (c.kind) {
      case ui::ControlKind::kDropTarget:
        FileDropTarget = std::make_unique<TOnFileDrop>(FHandle);
        FileDropTarget->OnFileDrop = [this](std::vector<std::string>& list) {
          win32ui::Guarded([&] { FileDropTargetFileDrop(list); });
          // Closed while the batch ran: the window goes now.
          if (FBatchDepth == 0 && FCloseRequested) DestroyWindow(FHandle);
        };
        break;
      case ui::ControlKind::kLabel:
        lblHint = CreateWindowExW(0, kLabelClass, L"", WS_CHILD | WS_VISIBLE, c.left, c.top,
                                  c.width, c.height, FHandle, id, win32ui::Instance(), nullptr);
        SetWindowTextW(lblHint, W(c.caption).c_str());
        break;
      case ui::ControlKind::kGauge:
        pbTrimProgress = win32ui::CreateGauge(FHandle, c.left, c.top, c.width, c.height,
                                              win32ui::ControlId(form, c));
        break;
      default:
        break;
    }
  }
  SetWindowRgn(FHandle, SeeThroughRegion(Background()), FALSE);
  CreateMenu();
  win32ui::RegisterForm(FHandle, form, pmMain);
}

TfrmKavrel::~TfrmKavrel() {
  if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
  if (pmMain) DestroyMenu(pmMain);
}

void TfrmKavrel::CreateMenu() {
  pmMain = CreatePopupMenu();
  for (const ui::MenuItemLayout& item : ui::DropWindowMenu()) {
    if (item.kind == ui::MenuItemKind::kSeparator) {
      AppendMenuW(pmMain, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::wstring caption = W(item.caption);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
    info.fType = MFT_STRING | (item.kind == ui::MenuItemKind::kRadio ? MFT_RADIOCHECK : 0);
    info.wID = static_cast<UINT>(item.tag);
    info.dwTypeData = &caption[0];
    InsertMenuItemW(pmMain, GetMenuItemCount(pmMain), TRUE, &info);
  }
  ShowMarks();
}

void TfrmKavrel::ShowMarks() {
  const std::pair<int, bool> marks[] = {
      {10100, FMarks.directTrim}, {10101, FMarks.newFileTrim}, {10102, FMarks.trimAndCopy},
      {10103, FMarks.renameRom},  {10104, FMarks.appendLang},  {10105, FMarks.includeSubDirs}};
  for (const auto& [id, checked] : marks)
    CheckMenuItem(pmMain, static_cast<UINT>(id),
                  MF_BYCOMMAND | static_cast<UINT>(checked ? MF_CHECKED : MF_UNCHECKED));
}

void TfrmKavrel::FormCreate() {
  ui::CreateDropWindow(
      [this](const ui::MenuMarks& marks) {
        FMarks = marks;
        ShowMarks();
      },
      FMarks);
}

void TfrmKavrel::FormShow(const std::vector<std::string>& args) {
  ui::ShowDropWindow([] { win32ui::TranslateForms(*LanguageHandler); }, args, *this);
}

void TfrmKavrel::FormDestroy() {
  LanguageHandler.reset();
}

void TfrmKavrel::FileDropTargetFileDrop(std::vector<std::string>& FileList) {
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(FBatchDepth);
  ::FileDropTargetFileDrop(&FileList, *this);
}

void TfrmKavrel::SetHint(const std::string& text) {
  SetWindowTextW(lblHint, W(text).c_str());
}

void TfrmKavrel::SetGaugeMax(int max) {
  SendMessageW(pbTrimProgress, PBM_SETRANGE32, 0, max);
}

void TfrmKavrel::SetGaugeProgress(int progress) {
  SendMessageW(pbTrimProgress, PBM_SETPOS, static_cast<WPARAM>(progress), 0);
}

int TfrmKavrel::GaugeProgress() const {
  return static_cast<int>(SendMessageW(pbTrimProgress, PBM_GETPOS, 0, 0));
}

void TfrmKavrel::ProcessMessages() {
  win32ui::ProcessMessages();
}

void TfrmKavrel::ChangeTrimMode() {
  ui::SetupFromMarks(FMarks, TrimSetup);
  SaveTrimSetup(GetSettingsFileName(), TrimSetup);
}

void TfrmKavrel::miOptionsClick() {
  if (FOptions) FOptions->ShowModal(FHandle);
}

void TfrmKavrel::miAboutClick() {
  MessageBoxW(FHandle, W(ui::AboutText()).c_str(), W(ui::kApplicationTitle).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

void TfrmKavrel::miExitClick() {
  Close();
}

void TfrmKavrel::Close() {
  // A batch in progress finishes its files first; the window goes after.
  if (FBatchDepth > 0) {
    FCloseRequested = true;
    return;
  }
  DestroyWindow(FHandle);
}

void TfrmKavrel::MenuCommand(int id) {
  switch (id) {
    case 10100:
    case 10101:
    case 10102:
      FMarks.directTrim = id == 10100;
      FMarks.newFileTrim = id == 10101;
      FMarks.trimAndCopy = id == 10102;
      break;
    case 10103:
      FMarks.renameRom = !FMarks.renameRom;
      break;
    case 10104:
      FMarks.appendLang = !FMarks.appendLang;
      break;
    case 10105:
      FMarks.includeSubDirs = !FMarks.includeSubDirs;
      break;
    case 10106:
      return win32ui::Guarded([this] { miOptionsClick(); });
    case 10107:
      return miAboutClick();
    case 10108:
      return miExitClick();
    default:
      return;
  }
  ShowMarks();
  win32ui::Guarded([this] { ChangeTrimMode(); });
}

void TfrmKavrel::MoveAppMouseDown(POINT p, bool onImageDrop) {
  FPressPoint = p;
  FPressOnImageDrop = onImageDrop;
  SetCapture(FHandle);
}

void TfrmKavrel::MoveAppMouseMove(POINT p) {
  // The button's state now, not the message's: a move without the left
  // button held never drags.
  if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return;
  RECT r;
  GetWindowRect(FHandle, &r);
  SetWindowPos(FHandle, nullptr, r.left + p.x - FPressPoint.x, r.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(FHandle, &r);
  SetWindowPos(FHandle, nullptr, r.left, r.top + p.y - FPressPoint.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmKavrel::ExitAppCheck(POINT p) {
  if (ui::OnCloseMark(p.x, p.y)) Close();
}

void TfrmKavrel::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, &ps);
  const ui::FormLayout& form = ui::DropWindowForm();
  DrawPicture(dc, Background(), 0, 0, 0, 0, form.clientWidth, form.clientHeight, false);
  DrawPicture(dc, Console(), ui::kConsoleLeft, ui::kConsoleTop, 0, 0, 100, 100, true);
  EndPaint(FHandle, &ps);
}

LRESULT CALLBACK TfrmKavrel::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TfrmKavrel*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT TfrmKavrel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MoveAppMouseDown(p, InRect(ui::ControlNamed(ui::DropWindowForm(), "ImageDrop"), p));
      return 0;
    case WM_MOUSEMOVE:
      MoveAppMouseMove(p);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const bool fromImageDrop = FPressOnImageDrop;
      FPressOnImageDrop = false;
      if (GetCapture() == FHandle) ReleaseCapture();
      // A press on the console picture never closes the window.
      if (!fromImageDrop) ExitAppCheck(p);
      if (message == WM_RBUTTONUP && IsWindow(FHandle) && !FCloseRequested) {
        POINT screen = p;
        ClientToScreen(FHandle, &screen);
        SetForegroundWindow(FHandle);
        TrackPopupMenu(pmMain, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, FHandle,
                       nullptr);
        PostMessageW(FHandle, WM_NULL, 0, 0);
      }
      return 0;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == 0 && lParam == 0) MenuCommand(LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      // The drop target puts the window procedure back while the window is there.
      FileDropTarget.reset();
      win32ui::UnregisterForm(FHandle);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(FHandle, message, wParam, lParam);
  }
}
