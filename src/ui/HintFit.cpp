#include "ui/HintFit.h"

namespace ui {

namespace {

int Scaled(int pixels, int dpi) {
  // Adding 48, half of 96, rounds to the nearest pixel: 11 at 144 dpi is 1632 / 96 = 17.
  return (pixels * dpi + 48) / 96;
}

}  // namespace

int FitHintFont(int dpi, const std::function<bool(int pixels)>& fits,
                const std::function<bool(int pixels)>& oneLine) {
  const int largest = Scaled(kHintFontPixels, dpi), smallest = Scaled(kHintLeastFontPixels, dpi);
  for (int pixels = largest; pixels >= Scaled(kHintMinFontPixels, dpi); --pixels)
    if (oneLine(pixels)) return pixels;
  for (int pixels = largest; pixels > smallest; --pixels)
    if (fits(pixels)) return pixels;
  return smallest;
}

}  // namespace ui
