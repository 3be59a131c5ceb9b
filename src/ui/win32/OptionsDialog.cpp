#include "ui/win32/OptionsDialog.h"

#include <shlobj.h>

#include <algorithm>

#include "core/SettingsFile.h"
#include "core/ShellEntry.h"
#include "core/TrimSetup.h"
#include "ui/FormLayouts.h"
#include "ui/win32/Application.h"
#include "ui/win32/Dpi.h"
#include "ui/win32/Pictures.h"
#include "ui/win32/Translate.h"
#include "ui/win32/TrimPickers.h"

namespace {

using win32ui::Scaled;
using win32ui::U8;
using win32ui::W;

const wchar_t kClass[] = L"TfrmOptions";

const ui::FormLayout& Form() {
  return ui::OptionsDialogForm();
}

int Id(const char* name) {
  return win32ui::ControlId(Form(), ui::ControlNamed(Form(), name));
}


bool InHeader(const ui::ControlLayout& c) {
  return c.parent && std::string(c.parent) == "pnlHeader";
}

// The control as the system's own window class; panels and the picture are
// painted by the dialog. Layout places it.
HWND CreateControl(HWND dialog, const ui::ControlLayout& c) {
  const wchar_t* cls = nullptr;
  DWORD style = WS_CHILD | WS_VISIBLE, exStyle = 0;
  switch (c.kind) {
    case ui::ControlKind::kLabel:
      cls = L"STATIC";
      style |= SS_LEFTNOWORDWRAP;
      break;
    case ui::ControlKind::kBevel:
      cls = L"STATIC";
      style |= SS_ETCHEDHORZ;
      break;
    case ui::ControlKind::kGroupBox:
      // A frame with a caption: the keyboard passes it by.
      cls = L"BUTTON";
      style |= BS_GROUPBOX;
      break;
    case ui::ControlKind::kComboBox:
      cls = L"COMBOBOX";
      // Filled in the shared list's order, which is sorted: an item's
      // index is the shared one.
      style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
      break;
    case ui::ControlKind::kCheckBox:
      cls = L"BUTTON";
      style |= BS_AUTOCHECKBOX | WS_TABSTOP;
      break;
    case ui::ControlKind::kEdit:
      cls = L"EDIT";
      style |= ES_AUTOHSCROLL | WS_TABSTOP;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ui::ControlKind::kButton:
      cls = L"BUTTON";
      style |= BS_PUSHBUTTON | WS_TABSTOP;
      break;
    default:
      return nullptr;
  }
  return CreateWindowExW(
      exStyle, cls, c.caption ? W(c.caption).c_str() : L"", style, 0, 0, c.width, c.height,
      dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(win32ui::ControlId(Form(), c))),
      win32ui::Instance(), nullptr);
}

// The control's place in the dialog at dpi; edges scaled, not sizes, so
// that neighbours stay as close as the form has them.
RECT PlaceOf(const ui::ControlLayout& c, UINT dpi) {
  int left, top;
  ui::FormPosition(Form(), c, left, top);
  RECT r{Scaled(left, dpi), Scaled(top, dpi), Scaled(left + c.width, dpi),
         Scaled(top + c.height, dpi)};
  if (c.kind == ui::ControlKind::kBevel) {
    // A line along the top edge, or along the bottom one above the footer.
    const int line = std::max(2, Scaled(2, dpi));
    if (std::string(c.name) == "BevelFooter")
      r.top = r.bottom - line;
    else
      r.bottom = r.top + line;
  } else if (c.kind == ui::ControlKind::kComboBox) {
    r.bottom += Scaled(13 * 8, dpi);  // the list below it
  }
  return r;
}

std::string PickCopyFolder(const std::string& title, const std::string& initial);

}  // namespace

std::function<std::string(const std::string&, const std::string&)> TfrmOptions::BrowseForFolder =
    PickCopyFolder;

TfrmOptions::TfrmOptions(HWND owner) {
  // The procedure is replaced once the window knows its object.
  win32ui::RegisterDialogClass(kClass, DefWindowProcW);
  const ui::FormLayout& form = Form();
  // Centred in the primary monitor's work area, at that monitor's scale.
  const RECT work = win32ui::WorkAreaAt({0, 0});
  const POINT centre{(work.left + work.right) / 2, (work.top + work.bottom) / 2};
  const UINT dpi = win32ui::DpiAt(centre);
  const SIZE size = FrameSize(dpi);
  FHandle = CreateWindowExW(kExStyle, kClass, W(form.caption).c_str(), kStyle,
                            centre.x - size.cx / 2, centre.y - size.cy / 2, size.cx, size.cy,
                            owner, nullptr, win32ui::Instance(), nullptr);
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc));

  // The controls without a tab stop first, then the others in keyboard
  // order, which the system takes from the order of creation. A field's
  // label comes right before it: screen readers name the field after the
  // label that precedes it.
  const std::vector<const ui::ControlLayout*> order = ui::KeyboardOrder(form);
  const auto labelOf = [&](const ui::ControlLayout& c) -> const ui::ControlLayout* {
    for (const ui::LabelledControl& l : ui::LabelledControls())
      if (std::string(c.name) == l.control) return &ui::ControlNamed(form, l.label);
    return nullptr;
  };
  const auto isLabel = [&](const ui::ControlLayout& c) {
    for (const ui::LabelledControl& l : ui::LabelledControls())
      if (std::string(c.name) == l.label) return true;
    return false;
  };
  for (const ui::ControlLayout& c : form.controls)
    if (std::find(order.begin(), order.end(), &c) == order.end() && !isLabel(c))
      CreateControl(FHandle, c);
  for (const ui::ControlLayout* c : order) {
    if (const ui::ControlLayout* label = labelOf(*c)) CreateControl(FHandle, *label);
    CreateControl(FHandle, *c);
  }
  // As dialogs go, Enter is OK (IsDialogMessage sends IDOK) and Esc is
  // Cancel (IDCANCEL); OK shows that it is the default.
  SendMessageW(Control("btnOK"), BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
  for (const ui::TitleLanguage& language : ui::TitleLanguages())
    SendMessageW(Control("cbTitleLanguage"), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(W(language.shown).c_str()));
  SendMessageW(Control("cbTitleLanguage"), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Layout(nullptr);
  win32ui::RegisterForm(FHandle, form);
}

SIZE TfrmOptions::FrameSize(UINT dpi) {
  return win32ui::FrameSize(Scaled(Form().clientWidth, dpi), Scaled(Form().clientHeight, dpi),
                            kStyle, kExStyle, dpi);
}

void TfrmOptions::Layout(const RECT* suggested) {
  FDpi = win32ui::DpiOf(FHandle);
  const SIZE size = FrameSize(FDpi);
  if (suggested)
    SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  else
    SetWindowPos(FHandle, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const ui::ControlLayout& c : Form().controls) {
    HWND control = GetDlgItem(FHandle, win32ui::ControlId(Form(), c));
    if (!control) continue;
    const RECT r = PlaceOf(c, FDpi);
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    const bool bold = std::string(c.name) == "lblHeader1" && FBoldHeader;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(win32ui::FormFont(FDpi, bold)),
                 FALSE);
    if (c.kind == ui::ControlKind::kLabel) win32ui::FitLabel(control);
  }
  InvalidateRect(FHandle, nullptr, TRUE);
}

TfrmOptions::~TfrmOptions() {
  win32ui::UnregisterForm(FHandle);
  if (IsWindow(FHandle)) DestroyWindow(FHandle);
}

HWND TfrmOptions::Control(const char* name) const {
  return GetDlgItem(FHandle, Id(name));
}

std::string TfrmOptions::Text(const char* name) const {
  return U8(win32ui::WindowText(Control(name)));
}

void TfrmOptions::SetText(const char* name, const std::string& text) {
  SetWindowTextW(Control(name), W(text).c_str());
}

bool TfrmOptions::Checked(const char* name) const {
  return SendMessageW(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TfrmOptions::SetChecked(const char* name, bool checked) {
  SendMessageW(Control(name), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TfrmOptions::FormCreate() {
  FBoldHeader = true;
  SendMessageW(Control("lblHeader1"), WM_SETFONT,
               reinterpret_cast<WPARAM>(win32ui::FormFont(FDpi, true)), TRUE);
  win32ui::FitLabel(Control("lblHeader1"));
}

void TfrmOptions::FormShow() {
  const int index = ui::TitleLanguageIndex(TrimSetup.RenameLang);
  if (index >= 0) SendMessageW(Control("cbTitleLanguage"), CB_SETCURSEL, index, 0);
  SetChecked("cbUnicodeNames", TrimSetup.UnicodeNames);
  SetChecked("cbSecureTrim", TrimSetup.SecureTrim);
  SetText("edNewFilePattern", TrimSetup.NamePattern);
  SetText("edRomDest", TrimSetup.CopyDest);
  SetChecked("cbRegisterContext", ContextMenuEntryExists());
}

void TfrmOptions::ShowModal(HWND owner) {
  win32ui::Guarded([this] { FormShow(); });
  FShowing = true;
  // The first field in keyboard order has the focus, shown as after a Tab.
  HWND first = nullptr;
  for (const ui::ControlLayout* c : ui::KeyboardOrder(Form()))
    if (!first && c->kind != ui::ControlKind::kButton) first = Control(c->name);
  win32ui::RunModal(FHandle, owner, FShowing, first);
}

void TfrmOptions::btnOKClick() {
  TrimSetup.SecureTrim = Checked("cbSecureTrim");
  TrimSetup.UnicodeNames = Checked("cbUnicodeNames");
  TrimSetup.CopyDest = Text("edRomDest");
  TrimSetup.NamePattern = Text("edNewFilePattern");
  const LRESULT selected = SendMessageW(Control("cbTitleLanguage"), CB_GETCURSEL, 0, 0);
  TrimSetup.RenameLang =
      selected >= 0 ? ui::TitleLanguages()[static_cast<size_t>(selected)].name : "";
  SaveTrimSetup(GetSettingsFileName(), TrimSetup);
  // A refused registration leaves the dialog open; the settings are saved.
  SetContextMenuEntry(Checked("cbRegisterContext"));
  FShowing = false;
}

void TfrmOptions::btnCancelClick() {
  FShowing = false;
}

void TfrmOptions::btnDefaultPatternClick() {
  SetText("edNewFilePattern", ui::kDefaultPattern);
}

void TfrmOptions::btnBrowseClick() {
  const std::string folder = BrowseForFolder(ui::kBrowseTitle, "");
  if (!folder.empty()) SetText("edRomDest", folder);
}

void TfrmOptions::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, &ps);
  const RECT band = PlaceOf(ui::ControlNamed(Form(), "pnlHeader"), FDpi);
  FillRect(dc, &band, GetSysColorBrush(COLOR_WINDOW));
  const RECT image = PlaceOf(ui::ControlNamed(Form(), "Image1"), FDpi);
  const int side = Scaled(48, FDpi);
  win32ui::DrawPicture(dc, win32ui::Picture(win32ui::PictureName::kHeader, FDpi),
                       (image.left + image.right - side) / 2, (image.top + image.bottom - side) / 2,
                       0, 0, side, side, true);
  EndPaint(FHandle, &ps);
}

LRESULT CALLBACK TfrmOptions::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TfrmOptions*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->OnMessage(message, wParam, lParam);
}

LRESULT TfrmOptions::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The header's labels stand on its white band.
      HDC dc = reinterpret_cast<HDC>(wParam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      bool onHeader = false;
      for (const ui::ControlLayout& c : Form().controls)
        if (win32ui::ControlId(Form(), c) == id) onHeader = InHeader(c);
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(onHeader ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_COMMAND: {
      if (HIWORD(wParam) != BN_CLICKED) return 0;
      const int id = LOWORD(wParam);
      // Enter and Esc come as IDOK and IDCANCEL.
      if (id == Id("btnOK") || id == IDOK)
        win32ui::Guarded([this] { btnOKClick(); });
      else if (id == Id("btnCancel") || id == IDCANCEL)
        btnCancelClick();
      else if (id == Id("btnDefaultPattern"))
        btnDefaultPatternClick();
      else if (id == Id("btnBrowse"))
        win32ui::Guarded([this] { btnBrowseClick(); });
      return 0;
    }
    case WM_CLOSE:
      btnCancelClick();  // the close box acts as Cancel
      return 0;
    case WM_DPICHANGED:
      Layout(reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      return DefWindowProcW(FHandle, message, wParam, lParam);
  }
}

namespace {

// The common item dialog in folder mode, as "Trim a folder..." opens it:
// a path box, new folders, long paths.
std::string PickCopyFolder(const std::string& title, const std::string& initial) {
  return PickFolder(GetActiveWindow(), title, initial);
}

}  // namespace
