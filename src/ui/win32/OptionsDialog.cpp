#include "ui/win32/OptionsDialog.h"

#include <shlobj.h>

#include <algorithm>

#include "core/SettingsFile.h"
#include "core/ShellEntry.h"
#include "core/TrimSetup.h"
#include "ui/FormLayouts.h"
#include "ui/win32/Application.h"
#include "ui/win32/Resources.h"
#include "ui/win32/Translate.h"

namespace {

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
// painted by the dialog.
HWND CreateControl(HWND dialog, const ui::ControlLayout& c) {
  int left, top;
  ui::FormPosition(Form(), c, left, top);
  int height = c.height;
  const wchar_t* cls = nullptr;
  DWORD style = WS_CHILD | WS_VISIBLE, exStyle = 0;
  switch (c.kind) {
    case ui::ControlKind::kLabel:
      cls = L"STATIC";
      style |= SS_LEFTNOWORDWRAP;
      break;
    case ui::ControlKind::kBevel:
      // A line along the top edge, or along the bottom one above the footer.
      cls = L"STATIC";
      style |= SS_ETCHEDHORZ;
      if (std::string(c.name) == "BevelFooter") top += c.height - 2;
      height = 2;
      break;
    case ui::ControlKind::kGroupBox:
      cls = L"BUTTON";
      style |= BS_GROUPBOX;
      break;
    case ui::ControlKind::kComboBox:
      cls = L"COMBOBOX";
      style |= CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL;
      height += 13 * 8;  // the list below it
      break;
    case ui::ControlKind::kCheckBox:
      cls = L"BUTTON";
      style |= BS_AUTOCHECKBOX;
      break;
    case ui::ControlKind::kEdit:
      cls = L"EDIT";
      style |= ES_AUTOHSCROLL;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case ui::ControlKind::kButton:
      cls = L"BUTTON";
      style |= BS_PUSHBUTTON;
      break;
    default:
      return nullptr;
  }
  if (c.tabOrder >= 0) style |= WS_TABSTOP;
  HWND control = CreateWindowExW(
      exStyle, cls, c.caption ? W(c.caption).c_str() : L"", style, left, top, c.width, height,
      dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(win32ui::ControlId(Form(), c))),
      win32ui::Instance(), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(win32ui::FormFont()), FALSE);
  if (c.kind == ui::ControlKind::kLabel) win32ui::FitLabel(control);
  return control;
}

std::string PickFolder(const std::string& title, const std::string& initial);

}  // namespace

std::function<std::string(const std::string&, const std::string&)> TfrmOptions::BrowseForFolder =
    PickFolder;

TfrmOptions::TfrmOptions(HWND owner) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;  // replaced once the window knows its object
    wc.hInstance = win32ui::Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  const ui::FormLayout& form = Form();
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT r{0, 0, form.clientWidth, form.clientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  FHandle = CreateWindowExW(exStyle, kClass, W(form.caption).c_str(), style,
                            work.left + (work.right - work.left - w) / 2,
                            work.top + (work.bottom - work.top - h) / 2, w, h, owner, nullptr,
                            win32ui::Instance(), nullptr);
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc));

  // The controls without a tab stop first, then the others in keyboard
  // order, which the system takes from the order of creation.
  const std::vector<const ui::ControlLayout*> order = ui::KeyboardOrder(form);
  for (const ui::ControlLayout& c : form.controls)
    if (std::find(order.begin(), order.end(), &c) == order.end()) CreateControl(FHandle, c);
  for (const ui::ControlLayout* c : order) CreateControl(FHandle, *c);
  for (const std::string& language : ui::TitleLanguages())
    SendMessageW(Control("cbTitleLanguage"), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(W(language).c_str()));
  SendMessageW(Control("cbTitleLanguage"), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  win32ui::RegisterForm(FHandle, form);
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
  SendMessageW(Control("lblHeader1"), WM_SETFONT,
               reinterpret_cast<WPARAM>(win32ui::FormFont(true)), TRUE);
  win32ui::FitLabel(Control("lblHeader1"));
}

void TfrmOptions::FormShow() {
  // The list is sorted as the items are: their index is the shared one.
  const int index = ui::TitleLanguageIndex(TrimSetup.RenameLang);
  if (index >= 0) SendMessageW(Control("cbTitleLanguage"), CB_SETCURSEL, index, 0);
  SetChecked("cbSecureTrim", TrimSetup.SecureTrim);
  SetText("edNewFilePattern", TrimSetup.NamePattern);
  SetText("edRomDest", TrimSetup.CopyDest);
  SetChecked("cbRegisterContext", ContextMenuEntryExists());
}

void TfrmOptions::ShowModal(HWND owner) {
  win32ui::Guarded([this] { FormShow(); });
  EnableWindow(owner, FALSE);
  ShowWindow(FHandle, SW_SHOWNORMAL);
  SetForegroundWindow(FHandle);
  FShowing = true;
  win32ui::SetDialogWindow(FHandle);
  MSG msg;
  while (FShowing) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
      break;
    }
    win32ui::Dispatch(msg);
  }
  FShowing = false;
  win32ui::SetDialogWindow(nullptr);
  EnableWindow(owner, TRUE);
  ShowWindow(FHandle, SW_HIDE);
  SetActiveWindow(owner);
}

void TfrmOptions::btnOKClick() {
  TrimSetup.SecureTrim = Checked("cbSecureTrim");
  TrimSetup.CopyDest = Text("edRomDest");
  TrimSetup.NamePattern = Text("edNewFilePattern");
  const LRESULT selected = SendMessageW(Control("cbTitleLanguage"), CB_GETCURSEL, 0, 0);
  TrimSetup.RenameLang = selected >= 0 ? ui::TitleLanguages()[static_cast<size_t>(selected)] : "";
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
  const ui::ControlLayout& header = ui::ControlNamed(Form(), "pnlHeader");
  RECT band{header.left, header.top, header.left + header.width, header.top + header.height};
  FillRect(dc, &band, GetSysColorBrush(COLOR_WINDOW));
  const ui::ControlLayout& image = ui::ControlNamed(Form(), "Image1");
  win32ui::DrawPicture(dc, win32ui::Picture(IDB_HEADER),
                       header.left + image.left + (image.width - 48) / 2,
                       header.top + image.top + (image.height - 48) / 2, 0, 0, 48, 48, true);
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
      // Enter and Esc (IDOK, IDCANCEL) do nothing: no button is the
      // dialog's default or cancel button.
      if (id == Id("btnOK"))
        win32ui::Guarded([this] { btnOKClick(); });
      else if (id == Id("btnCancel"))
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
    default:
      return DefWindowProcW(FHandle, message, wParam, lParam);
  }
}

namespace {

// Shows the path of the folder the user moves to; starts at the initial
// folder when there is one.
int CALLBACK BrowseCallback(HWND picker, UINT event, LPARAM parameter, LPARAM data) {
  if (event == BFFM_INITIALIZED) {
    SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, data);
  } else if (event == BFFM_SELCHANGED) {
    wchar_t path[MAX_PATH + 1] = {};
    if (!SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(parameter), path)) path[0] = 0;
    SendMessageW(picker, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

// The system's folder picker, rooted at the list of drives; empty when
// cancelled or when what was chosen has no file-system path.
std::string PickFolder(const std::string& title, const std::string& initial) {
  PIDLIST_ABSOLUTE drives = nullptr;
  HWND owner = GetActiveWindow();
  if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &drives)) || !drives) return "";
  wchar_t name[MAX_PATH] = {};
  const std::wstring wideTitle = W(title), wideInitial = W(initial);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = drives;
  info.pszDisplayName = name;
  info.lpszTitle = wideTitle.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(wideInitial.c_str());
  std::string result;
  if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
    wchar_t path[MAX_PATH + 1] = {};
    if (SHGetPathFromIDListW(chosen, path)) result = U8(path);
    CoTaskMemFree(chosen);
  }
  CoTaskMemFree(drives);
  return result;
}

}  // namespace
