// Control IDs and translation by Tag. A control's ID carries its Tag, so the
// language file's entry for a Tag finds its control with GetDlgItem; a
// control without a Tag gets 30000 plus its place in its form's table.
#pragma once

#include <windows.h>

#include "ui/FormLayouts.h"

class TLanguageHandler;

namespace win32ui {

constexpr int kUntaggedIdBase = 30000;

inline int ControlId(const ui::FormLayout& form, const ui::ControlLayout& control) {
  return control.tag > 0 ? control.tag
                         : kUntaggedIdBase + static_cast<int>(&control - form.controls.data());
}

// The forms of the application, in creation order, with the menu a form
// owns (or null).
void RegisterForm(HWND form, const ui::FormLayout& layout, HMENU menu = nullptr);
void UnregisterForm(HWND form);

void TranslateForms(const TLanguageHandler& handler);

// A label sizes itself to its text on one line, as labels of the original
// do, so no font shows it cut off; its left and top stay.
void FitLabel(HWND label);

}  // namespace win32ui
