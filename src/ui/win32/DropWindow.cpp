#include "ui/win32/DropWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include "core/LanguageTable.h"
#include "core/SettingsFile.h"
#include "core/TrimSetup.h"
#include "ui/HintFit.h"
#include "ui/win32/Application.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/DropTarget.h"
#include "ui/win32/Gauge.h"
#include "ui/win32/LastBatchBox.h"
#include "ui/win32/OneWindow.h"
#include "ui/win32/OptionsDialog.h"
#include "ui/win32/Pictures.h"
#include "ui/win32/Resources.h"
#include "ui/win32/Translate.h"
#include "ui/win32/TrimPickers.h"

namespace {

using win32ui::DrawPicture;
using win32ui::Picture;
using win32ui::PictureName;
using win32ui::Scaled;
using win32ui::W;

const wchar_t kClass[] = L"TfrmKavrel";
const wchar_t kLabelClass[] = L"TLabel";
const wchar_t kCloseMarkClass[] = L"TCloseMark";
constexpr int kCloseMarkId = 10112;
constexpr int kLastBatchId = 10109;
constexpr int kTrimFilesId = 10110;
constexpr int kTrimFolderId = 10111;
constexpr UINT_PTR kTipId = 1;
// Posted when files handed over by a later start are waiting.
constexpr UINT kTrimHandedOver = WM_APP + 1;

// A control's place at dpi. Its edges are scaled, not its size, so that
// neighbours stay as close as the form has them.
RECT ScaledRect(const ui::ControlLayout& c, UINT dpi) {
  // At 144 DPI a control at 5, 5 wide, gets the edges 8 and 15, and a neighbour at 10 starts at
  // 15. With the width scaled by itself, 8 + 8 = 16 would overlap it.
  return {Scaled(c.left, dpi), Scaled(c.top, dpi), Scaled(c.left + c.width, dpi),
          Scaled(c.top + c.height, dpi)};
}

void Place(HWND control, const RECT& r) {
  SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window takes the shape of the background's pixels that are not
// fuchsia, one run of a row at a time, each pixel scaled to a block.
HRGN SeeThroughRegion(UINT dpi) {
  const std::vector<uint32_t>& pixels = win32ui::BackgroundPixels();
  const ui::FormLayout& form = ui::DropWindowForm();
  const int w = form.clientWidth, h = form.clientHeight;
  // Pixels that do not match the form's size give no region, and SetWindowRgn with null leaves the
  // window a full rectangle.
  if (pixels.size() != static_cast<size_t>(w) * h) return nullptr;
  std::vector<RECT> runs;
  for (int y = 0; y < h; ++y) {
    int start = -1;
    // One step past the last column, where keep is false, closes a run that reaches the right
    // edge; the test of x comes first so that no pixel beyond the row is read.
    for (int x = 0; x <= w; ++x) {
      const bool keep = x < w && pixels[static_cast<size_t>(y) * w + x] != ui::kKeyColour;
      if (keep && start < 0) start = x;
      if (!keep && start >= 0) {
        // With pixels 3 to 5 of row 2 kept, x is 6 here, and at 144 DPI the block is left 5, top
        // 3, right 9, bottom 5. Scaling the edges leaves no gaps between neighbouring blocks.
        runs.push_back({Scaled(start, dpi), Scaled(y, dpi), Scaled(x, dpi), Scaled(y + 1, dpi)});
        start = -1;
      }
    }
  }
  // ExtCreateRegion wants the header and the rectangles in one piece of memory, so both go into
  // one buffer.
  std::vector<char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* region = reinterpret_cast<RGNDATA*>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = static_cast<DWORD>(runs.size());
  region->rdh.rcBound = {0, 0, Scaled(w, dpi), Scaled(h, dpi)};
  std::copy(runs.begin(), runs.end(), reinterpret_cast<RECT*>(region->Buffer));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), region);
}

constexpr UINT kHintFormat = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;

// The hint's font, kept in the label's window bytes.
HFONT HintFont(HWND label) {
  const auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(label, 0));
  // The window bytes are zero until FitHint has run once; the forms' font serves until then.
  return font ? font : win32ui::FormFont(win32ui::DpiOf(label));
}

// The box that both FitHint and WM_PAINT use: text measured in one width and drawn in another
// would wrap differently.
RECT HintTextRect(HWND label) {
  RECT r;
  GetClientRect(label, &r);
  const int margin = Scaled(ui::kHintMargin, win32ui::DpiOf(label));
  r.left += margin;
  r.right -= margin;
  return r;
}

// The hint keeps its box, clear of the close mark and the console picture;
// its font shrinks where the text needs more room than the box has.
void FitHint(HWND label) {
  const std::wstring text = win32ui::WindowText(label);
  const RECT room = HintTextRect(label);
  const int width = room.right - room.left, height = room.bottom - room.top;
  HDC dc = GetDC(label);
  // Measured in the font selected as the label draws it, whatever font the
  // system gives for it.
  const auto needs = [&](int size, UINT format) {
    HGDIOBJ old = SelectObject(dc, win32ui::Font(size));
    RECT needed{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, format | DT_CALCRECT);
    SelectObject(dc, old);
    return needed;
  };
  const int pixels = ui::FitHintFont(
      win32ui::DpiOf(label),
      [&](int size) {
        const RECT needed = needs(size, kHintFormat);
        return needed.right <= width && needed.bottom <= height;
      },
      [&](int size) {
        return text.find(L'\n') == std::wstring::npos &&
               needs(size, kHintFormat | DT_SINGLELINE).right <= width;
      });
  ReleaseDC(label, dc);
  SetWindowLongPtrW(label, 0, reinterpret_cast<LONG_PTR>(win32ui::Font(pixels)));
  InvalidateRect(label, nullptr, FALSE);
}

// A child window shows the part of the background that lies under it.
void PaintBackgroundUnder(HWND child, HDC dc) {
  RECT r;
  GetClientRect(child, &r);
  POINT origin{0, 0};
  MapWindowPoints(child, GetParent(child), &origin, 1);
  DrawPicture(dc, Picture(PictureName::kBackground, win32ui::DpiOf(child)), 0, 0, origin.x,
              origin.y, r.right, r.bottom, false);
}

// The hint label: centred, word-wrapped text over the background, with the
// ampersand shown as it is. Mouse messages pass through to the window.
LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(HintFont(hwnd));
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      FitHint(hwnd);
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintBackgroundUnder(hwnd, dc);
      const std::wstring text = win32ui::WindowText(hwnd);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      HGDIOBJ old = SelectObject(dc, HintFont(hwnd));
      RECT box = HintTextRect(hwnd);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, kHintFormat);
      SelectObject(dc, old);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// Where the background draws the close mark, 8 × 8 in its corner: for
// screen readers a button named "Close" that closes the window when
// pressed. It shows the background under it and lets the mouse through to
// the window, which closes on a release there.
LRESULT CALLBACK CloseMarkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintBackgroundUnder(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case BM_CLICK:
      SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(kCloseMarkId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(hwnd));
      return 0;
    case WM_GETOBJECT:
      // Presented as the system presents a push button: its text as its
      // name, "Press" as its action (BM_CLICK).
      return win32ui::AccessibleAs(hwnd, WC_BUTTONW, wParam, lParam);
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void RegisterClasses() {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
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
    label.cbWndExtra = sizeof(LONG_PTR);
    label.hInstance = win32ui::Instance();
    label.lpszClassName = kLabelClass;
    RegisterClassW(&label);
    WNDCLASSW mark{};
    mark.lpfnWndProc = CloseMarkProc;
    mark.hInstance = win32ui::Instance();
    mark.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    mark.lpszClassName = kCloseMarkClass;
    RegisterClassW(&mark);
    return true;
  }();
  (void)registered;
}

// The right and bottom edges lie outside. The layout is in pixels at 100 %, so the point must have
// gone through Logical first.
bool InRect(const ui::ControlLayout& c, POINT p) {
  return p.x >= c.left && p.x < c.left + c.width && p.y >= c.top && p.y < c.top + c.height;
}

}  // namespace

TfrmKavrel::TfrmKavrel() {
  RegisterClasses();
  const ui::FormLayout& form = ui::DropWindowForm();
  // Centred in the primary monitor's work area, at that monitor's scale.
  const RECT work = win32ui::WorkAreaAt({0, 0});
  FDpi = win32ui::DpiAt({(work.left + work.right) / 2, (work.top + work.bottom) / 2});
  const int width = Scaled(form.clientWidth, FDpi), height = Scaled(form.clientHeight, FDpi);
  FHandle = CreateWindowExW(WS_EX_TOPMOST, kClass, W(form.caption).c_str(),
                            WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
                            work.left + (work.right - work.left - width) / 2,
                            work.top + (work.bottom - work.top - height) / 2, width, height,
                            nullptr, nullptr, win32ui::Instance(), nullptr);
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc));
  FDpi = win32ui::DpiOf(FHandle);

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
        lblHint = CreateWindowExW(0, kLabelClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, c.width,
                                  c.height, FHandle, id, win32ui::Instance(), nullptr);
        break;
      case ui::ControlKind::kGauge:
        pbTrimProgress =
            win32ui::CreateGauge(FHandle, 0, 0, c.width, c.height, win32ui::ControlId(form, c));
        break;
      default:
        break;
    }
  }
  FCloseMark = CreateWindowExW(0, kCloseMarkClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 8, 8, FHandle,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCloseMarkId)),
                               win32ui::Instance(), nullptr);
  NameForScreenReaders();
  // The summary's tooltip: the space saved and the files that failed.
  FTooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle, nullptr,
                             win32ui::Instance(), nullptr);
  TTTOOLINFOW tip{};
  tip.cbSize = sizeof tip;
  tip.uFlags = TTF_SUBCLASS;
  tip.hwnd = FHandle;
  tip.uId = kTipId;
  tip.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(FTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tip));

  Layout(nullptr);
  SetWindowTextW(lblHint, W(ui::ControlNamed(form, "lblHint").caption).c_str());
  CreateMenu();
  FBatches.OnEnd = [this] { ShowLastBatch(); };
  win32ui::RegisterForm(FHandle, form, pmMain);
}

TfrmKavrel::~TfrmKavrel() {
  if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
  if (pmMain) DestroyMenu(pmMain);
  if (FIconBitmap) DeleteObject(FIconBitmap);
}

RECT TfrmKavrel::IconRect() const {
  return ScaledRect(ui::ControlNamed(ui::DropWindowForm(), "ImageIcon"), FDpi);
}

// Drawn anew at the window's DPI; the window paints it.
void TfrmKavrel::DrawIcon() {
  if (FIconBitmap) DeleteObject(FIconBitmap);
  FIconBitmap = FIcon ? win32ui::IconBitmap(*FIcon, FDpi) : nullptr;
  const RECT r = IconRect();
  InvalidateRect(FHandle, &r, FALSE);
}

void TfrmKavrel::SetIcon(const TBannerIcon* icon) {
  if (!icon && !FIcon) return;
  FIcon = icon ? std::make_shared<TBannerIcon>(*icon) : nullptr;
  DrawIcon();
}

void TfrmKavrel::Layout(const RECT* suggested) {
  const ui::FormLayout& form = ui::DropWindowForm();
  const int width = Scaled(form.clientWidth, FDpi), height = Scaled(form.clientHeight, FDpi);
  if (suggested)
    SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  else
    SetWindowPos(FHandle, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT hint = ScaledRect(ui::ControlNamed(form, "lblHint"), FDpi);
  Place(lblHint, hint);
  Place(pbTrimProgress, ScaledRect(ui::ControlNamed(form, "pbTrimProgress"), FDpi));
  Place(FCloseMark, {Scaled(152, FDpi), 0, Scaled(160, FDpi), Scaled(8, FDpi)});
  SetWindowRgn(FHandle, SeeThroughRegion(FDpi), TRUE);
  if (FIcon) DrawIcon();
  FitHint(lblHint);
  TTTOOLINFOW tip{};
  tip.cbSize = sizeof tip;
  tip.hwnd = FHandle;
  tip.uId = kTipId;
  tip.rect = hint;
  SendMessageW(FTooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tip));
  SendMessageW(FTooltip, TTM_SETMAXTIPWIDTH, 0, Scaled(400, FDpi));
  InvalidateRect(FHandle, nullptr, TRUE);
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
    // The id comes back in WM_COMMAND and selects the case in MenuCommand.
    info.wID = static_cast<UINT>(item.tag);
    info.dwTypeData = &caption[0];
    // The current count as position puts the entry at the end.
    InsertMenuItemW(pmMain, GetMenuItemCount(pmMain), TRUE, &info);
  }
  EnableMenuItem(pmMain, kLastBatchId, MF_BYCOMMAND | MF_GRAYED);  // until a batch has run
  ShowMarks();
}

void TfrmKavrel::ShowMenu(POINT screen) {
  // A popup menu closes on a click elsewhere only if its owner is in the foreground; the empty
  // message posted afterwards completes the switch, so that the next menu does not vanish at once.
  SetForegroundWindow(FHandle);
  TrackPopupMenu(pmMain, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, FHandle, nullptr);
  PostMessageW(FHandle, WM_NULL, 0, 0);
}

// Copies FMarks to the menu. The ids must agree with those in MenuCommand, which changes the same
// marks.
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
        // Marks that arrive through this callback replace the window's own, and the menu follows
        // at once.
        FMarks = marks;
        ShowMarks();
      },
      FMarks);
}

void TfrmKavrel::FormShow(const std::vector<std::string>& args) {
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(FBatchDepth);
  std::vector<std::string> files = args;
  if (!files.empty()) {
    // Explorer starts a program for each ROM chosen: the others hand theirs
    // over within moments, and all of them go as one batch.
    const auto quiet = std::chrono::milliseconds(300), most = std::chrono::milliseconds(1500);
    const auto begun = std::chrono::steady_clock::now();
    auto last = begun;
    size_t seen = 0;
    while (std::chrono::steady_clock::now() - last < quiet &&
           std::chrono::steady_clock::now() - begun < most) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      ProcessMessages();
      if (FHandedOver.size() != seen) {
        seen = FHandedOver.size();
        last = std::chrono::steady_clock::now();
      }
    }
    files.insert(files.end(), FHandedOver.begin(), FHandedOver.end());
    FHandedOver.clear();
  }
  ui::ShowDropWindow(
      [this] {
        win32ui::TranslateForms(*LanguageHandler);
        NameForScreenReaders();
      },
      files, *this, FBatches);
  PostHandedOver();
}

void TfrmKavrel::PostHandedOver() {
  if (!FHandedOver.empty() && IsWindow(FHandle)) PostMessageW(FHandle, kTrimHandedOver, 0, 0);
}

void TfrmKavrel::TrimHandedOver() {
  if (FBatchDepth > 0 || FHandedOver.empty() || FCloseRequested) return;
  std::vector<std::string> files;
  files.swap(FHandedOver);
  {
    struct Depth {
      int& depth;
      explicit Depth(int& d) : depth(d) { ++depth; }
      ~Depth() { --depth; }
    } depth(FBatchDepth);
    win32ui::Guarded([&] { FBatches.CommandLine(files, *this); });
  }
  PostHandedOver();
}

void TfrmKavrel::FormDestroy() {
  // FormShow's translation function dereferences this handler, so it must not run after this.
  LanguageHandler.reset();
}

void TfrmKavrel::FileDropTargetFileDrop(std::vector<std::string>& FileList) {
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(FBatchDepth);
  FBatches.Drop(FileList, *this);
  PostHandedOver();
}

void TfrmKavrel::ShowLastBatch() {
  const ui::BatchRecord* last = FBatches.Last();
  // The window may have been destroyed by the time a batch reports its end.
  if (!last || !IsWindow(FHandle)) return;
  std::wstring details = W(last->Details());
  TTTOOLINFOW tip{};
  tip.cbSize = sizeof tip;
  tip.hwnd = FHandle;
  tip.uId = kTipId;
  tip.lpszText = &details[0];
  SendMessageW(FTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tip));
  EnableMenuItem(pmMain, kLastBatchId, MF_BYCOMMAND | MF_ENABLED);
}

void TfrmKavrel::NameForScreenReaders() {
  SetWindowTextW(FCloseMark, W(ui::AccessibleText(ui::kCloseMarkName)).c_str());
  SetWindowTextW(pbTrimProgress, W(ui::AccessibleText(ui::kGaugeName)).c_str());
}

void TfrmKavrel::SetHint(const std::string& text) {
  // This sends WM_SETTEXT to the label, which also fits the font to the new text.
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
  // Drops, menu commands and close requests can be handled inside this call, so the window's state
  // may have changed when it returns.
  win32ui::ProcessMessages();
}

void TfrmKavrel::FileDone(const FileReport& report) {
  FBatches.FileDone(report);
}

void TfrmKavrel::Notice(const std::string& text) {
  FBatches.Notice(text);
}

void TfrmKavrel::ChangeTrimMode() {
  // The marks go into the shared TrimSetup first, and that is what is then saved.
  ui::SetupFromMarks(FMarks, TrimSetup);
  SaveTrimSetup(GetSettingsFileName(), TrimSetup);
}

void TfrmKavrel::miTrimFilesClick() {
  TrimChosen(PickRomFiles(FHandle));
}

void TfrmKavrel::miTrimFolderClick() {
  TrimChosen(PickRomFolder(FHandle));
}

void TfrmKavrel::TrimChosen(std::vector<std::string> paths) {
  // Going through the drop handler gives picked files the same error box, batch count and delayed
  // closing as dropped ones. An empty list, as after a cancelled picker, starts nothing.
  if (!paths.empty() && FileDropTarget && FileDropTarget->OnFileDrop)
    FileDropTarget->OnFileDrop(paths);
}

void TfrmKavrel::miLastBatchClick() {
  if (const ui::BatchRecord* last = FBatches.Last()) TLastBatchBox(*last).ShowModal(FHandle);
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
    // The drop handler reads this once the batch count is back to 0 and destroys the window then.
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
      // The three modes exclude one another: id 10101 sets newFileTrim and clears the other two.
      // Choosing the current mode again leaves it set.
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
      // Commands that change no mark return from here on, so they skip the redrawing of marks and
      // the saving of settings below.
      return win32ui::Guarded([this] { miOptionsClick(); });
    case 10107:
      return miAboutClick();
    case 10108:
      return miExitClick();
    case kLastBatchId:
      return miLastBatchClick();
    case kTrimFilesId:
      return win32ui::Guarded([this] { miTrimFilesClick(); });
    case kTrimFolderId:
      return win32ui::Guarded([this] { miTrimFolderClick(); });
    default:
      return;
  }
  ShowMarks();
  win32ui::Guarded([this] { ChangeTrimMode(); });
}

POINT TfrmKavrel::Logical(POINT p) const {
  return {win32ui::Unscaled(p.x, FDpi), win32ui::Unscaled(p.y, FDpi)};
}

void TfrmKavrel::MoveAppMouseDown(POINT p, bool onImageDrop) {
  FPressPoint = p;
  FPressOnImageDrop = onImageDrop;
  FPressed = true;
  // With the mouse captured, moves and the release still arrive when the pointer leaves the
  // window.
  SetCapture(FHandle);
}

void TfrmKavrel::MoveAppMouseMove(POINT p) {
  // The button's state now, not the message's: a move without the left
  // button held never drags. Only a press on the window itself starts a
  // drag; one on the gauge does not, wherever the pointer goes after it.
  if (!FPressed || !(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) return;
  RECT r;
  GetWindowRect(FHandle, &r);
  // Pressed at x 40 with the pointer now at 47, the window moves right by 7, which brings the
  // pointer back to 40 within it. The press point therefore stays valid for the whole drag.
  SetWindowPos(FHandle, nullptr, r.left + p.x - FPressPoint.x, r.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Read again, so that the vertical step starts from where the horizontal one left the window.
  GetWindowRect(FHandle, &r);
  SetWindowPos(FHandle, nullptr, r.left, r.top + p.y - FPressPoint.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmKavrel::ExitAppCheck(POINT p) {
  const POINT at = Logical(p);
  if (ui::OnCloseMark(at.x, at.y)) Close();
}

void TfrmKavrel::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, &ps);
  const int side = Scaled(ui::DropWindowForm().clientWidth, FDpi);
  DrawPicture(dc, Picture(PictureName::kBackground, FDpi), 0, 0, 0, 0, side, side, false);
  DrawPicture(dc, Picture(PictureName::kConsole, FDpi), Scaled(ui::kConsoleLeft, FDpi),
              Scaled(ui::kConsoleTop, FDpi), 0, 0, Scaled(100, FDpi), Scaled(100, FDpi), true);
  if (FIconBitmap) {
    const RECT r = IconRect();
    const int side = Scaled(kIconSide, FDpi);  // as IconBitmap draws it
    DrawPicture(dc, FIconBitmap, r.left, r.top, 0, 0, side, side, true);
  }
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
    case WM_DPICHANGED:
      FDpi = HIWORD(wParam);
      Layout(reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      MoveAppMouseDown(p, InRect(ui::ControlNamed(ui::DropWindowForm(), "ImageDrop"), Logical(p)));
      return 0;
    case WM_MOUSEMOVE:
      MoveAppMouseMove(p);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const bool fromImageDrop = FPressOnImageDrop;
      FPressOnImageDrop = false;
      FPressed = false;
      if (GetCapture() == FHandle) ReleaseCapture();
      // A press on the console picture never closes the window.
      if (!fromImageDrop) ExitAppCheck(p);
      if (message == WM_RBUTTONUP && IsWindow(FHandle) && !FCloseRequested) {
        POINT screen = p;
        ClientToScreen(FHandle, &screen);
        ShowMenu(screen);
      }
      return 0;
    }
    case WM_CONTEXTMENU:
      // The keyboard's menu key or Shift+F10 (the mouse's right button is
      // answered above): the menu at the console picture's corner.
      if (p.x == -1 && p.y == -1 && !FCloseRequested) {
        POINT screen{Scaled(ui::kConsoleLeft, FDpi), Scaled(ui::kConsoleTop, FDpi)};
        ClientToScreen(FHandle, &screen);
        ShowMenu(screen);
      }
      return 0;
    case WM_CAPTURECHANGED:
      FPressed = false;
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == 0 && lParam == 0) MenuCommand(LOWORD(wParam));
      // The close mark pressed by a screen reader.
      if (HIWORD(wParam) == BN_CLICKED && reinterpret_cast<HWND>(lParam) == FCloseMark) Close();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_COPYDATA: {
      // Another start's files: after the batch at hand.
      std::vector<std::string> files;
      if (!win32ui::ReceiveHandOver(*reinterpret_cast<const COPYDATASTRUCT*>(lParam), &files))
        return FALSE;
      FHandedOver.insert(FHandedOver.end(), files.begin(), files.end());
      PostHandedOver();
      return TRUE;
    }
    case kTrimHandedOver:
      TrimHandedOver();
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
