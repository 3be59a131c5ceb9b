// Where the drop window's hint may write, and the font size it writes in.
// The label is 150 × 26 at (5, 5); its text keeps 4 pixels from each side,
// so that a centred line never reaches the close mark (columns 152 to 156),
// and it ends at the label's bottom, four rows above the console picture.
// A text that needs more room than that at the forms' 11 pixels is written
// smaller, down to a size still easy to read, rather than over the pictures.
#pragma once

#include <functional>

namespace ui {

// The box the hint's text must fit in, in the window's client coordinates
// at 100 %.
struct HintTextBox {
  int left, top, width, height;
};
constexpr HintTextBox kHintTextBox{9, 5, 142, 26};
// The label's inner margin on the left and the right.
constexpr int kHintMargin = 4;

constexpr int kHintFontPixels = 11;
constexpr int kHintMinFontPixels = 9;

// The font size in device pixels for a window at dpi (96 is 100 %): the
// largest from kHintFontPixels down to kHintMinFontPixels, both scaled, at
// which fits(size) holds; the smallest when none does.
int FitHintFont(int dpi, const std::function<bool(int pixels)>& fits);

}  // namespace ui
