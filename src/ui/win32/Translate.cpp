/*
 * Keeps a list of the open forms and writes the language file's texts onto their title bars,
 * controls and menus. A form is found here from RegisterForm() until UnregisterForm(), and
 * TranslateForms() walks the list whenever it is called. A tag without an entry leaves the text
 * that is already there.
 */
#include "ui/win32/Translate.h"

#include <algorithm>
#include <vector>

#include "core/LanguageTable.h"
#include "ui/win32/Application.h"

namespace win32ui {

namespace {

// The layout is only pointed to, so it must outlive the registration.
struct Form {
  HWND window;
  const ui::FormLayout* layout;
  HMENU menu;
};

std::vector<Form>& Forms() {
  static std::vector<Form> forms;
  return forms;
}

// The entry's text when the language file has one for the tag.
bool Text(const TLanguageHandler& handler, int tag, std::wstring& text) {
  // On false the caller's text is left untouched. An entry that exists but is empty still counts
  // as found.
  if (tag <= 0) return false;
  const int index = handler.IndexOfID(tag);
  if (index < 0) return false;
  text = W(handler.GetStringByIndex(index));
  return true;
}

}  // namespace

void RegisterForm(HWND form, const ui::FormLayout& layout, HMENU menu) {
  Forms().push_back({form, &layout, menu});
}

void UnregisterForm(HWND form) {
  auto& forms = Forms();
  forms.erase(std::remove_if(forms.begin(), forms.end(),
                             [form](const Form& f) { return f.window == form; }),
              forms.end());
}

void FitLabel(HWND label) {
  // Only single-line labels: the drop window's hint wraps in its box.
  if ((GetWindowLongW(label, GWL_STYLE) & SS_TYPEMASK) != SS_LEFTNOWORDWRAP) return;
  const std::wstring text = WindowText(label);
  HDC dc = GetDC(label);
  // A fresh DC holds the system font; without the label's own font the width measured would be
  // wrong.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  RECT extent{0, 0, 0, 0};
  // DT_CALCRECT draws nothing and only widens the rectangle, which starts at 0, so its right edge
  // is the width.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
            DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  RECT r;
  GetWindowRect(label, &r);
  SetWindowPos(label, nullptr, 0, 0, extent.right, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TranslateForms(const TLanguageHandler& handler) {
  std::wstring text;
  for (const Form& form : Forms()) {
    if (Text(handler, form.layout->tag, text)) SetWindowTextW(form.window, text.c_str());
    for (const ui::ControlLayout& control : form.layout->controls) {
      if (!Text(handler, control.tag, text)) continue;
      if (HWND item = GetDlgItem(form.window, control.tag)) {
        // The text goes in before FitLabel(), which measures what the window holds.
        SetWindowTextW(item, text.c_str());
        if (control.kind == ui::ControlKind::kLabel) FitLabel(item);
        InvalidateRect(item, nullptr, TRUE);
      }
    }
    if (!form.menu) continue;
    for (const ui::MenuItemLayout& item : ui::DropWindowMenu()) {
      if (!Text(handler, item.tag, text)) continue;
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      // Only the text is replaced; the item's ID and state stay. FALSE below means the item is
      // looked up by ID, which is its tag, and not by position.
      info.fMask = MIIM_STRING;
      info.dwTypeData = &text[0];
      SetMenuItemInfoW(form.menu, static_cast<UINT>(item.tag), FALSE, &info);
    }
  }
}

}  // namespace win32ui
