// Where the drop window's hint may write, and the font size it writes in.
// The label is 150 × 26 at (5, 5); its text keeps 5 pixels from each side,
// so that a centred line stays two clear of the close mark (columns 152 to
// 156), and it ends at the label's bottom, four rows above the console
// picture. A text that needs more room than that at the forms' 11
// pixels is written smaller rather than over the pictures; one short enough
// for a single line at a readable size (a summary) takes one.
#pragma once

#include <functional>

namespace ui {

// The box the hint's text must fit in, in the window's client coordinates
// at 100 %.
struct HintTextBox {
  int left, top, width, height;
};
constexpr HintTextBox kHintTextBox{10, 5, 140, 26};
// The label's inner margin on the left and the right.
constexpr int kHintMargin = 5;

constexpr int kHintFontPixels = 11;
// The smallest the windows' own font needs for every language's hint.
constexpr int kHintMinFontPixels = 9;
// Where the system draws that font in a wider one (Tahoma missing or
// substituted), the text gets smaller still rather than cut off.
constexpr int kHintLeastFontPixels = 7;

// The font size in device pixels for a window at dpi (96 is 100 %): the
// largest from kHintFontPixels down to kHintMinFontPixels at which
// oneLine(size) holds (the text takes one line of the box); else the
// largest from kHintFontPixels down to kHintLeastFontPixels at which
// fits(size) holds (the text takes the box); the smallest when none does.
// All sizes scaled.
int FitHintFont(int dpi, const std::function<bool(int pixels)>& fits,
                const std::function<bool(int pixels)>& oneLine);

}  // namespace ui
