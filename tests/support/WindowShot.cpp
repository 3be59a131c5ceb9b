/*
 * Finds a window on a screenshot by comparing it with the same screen without the window, and
 * checks how it is drawn. DropWindowFaults takes such a place and thinks in the window's own 160
 * by 160 pixels, which it maps to the screen with the scale. Faults are collected as text, so one
 * run can report several. A wrong size ends the checks at once, because all later positions depend
 * on it.
 */
#include "support/WindowShot.h"

#include <algorithm>
#include <cmath>

#include "ui/FormLayouts.h"
#include "ui/HintFit.h"

namespace {

int Sum(uint32_t rgb) {
  return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
}

// Text is black on the light background; the close mark's blue is not dark.
bool Dark(uint32_t rgb) {
  // Sums run from 0 for black to 765 for white: grey 0x60 gives 288 and is dark, grey 0x64 gives
  // 300 and is not.
  return Sum(rgb) < 300;
}

std::string At(int x, int y) {
  return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

bool FindWindow(const Screenshot& before, const Screenshot& after, WindowPlace& place) {
  if (before.width != after.width || before.height != after.height) return false;
  // The box starts inside out, so the first differing pixel sets all four edges, and right stays
  // -1 when there is none.
  int left = after.width, top = after.height, right = -1, bottom = -1;
  for (int y = 0; y < after.height; ++y)
    for (int x = 0; x < after.width; ++x)
      if (before.At(x, y) != after.At(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return false;
  // Both edges are inclusive: left 10 and right 169 make a width of 160.
  place = {left, top, right - left + 1, bottom - top + 1};
  return true;
}

std::vector<std::string> DropWindowFaults(const Screenshot& before, const Screenshot& after,
                                          const WindowPlace& place, double scale) {
  std::vector<std::string> faults;
  const int side = static_cast<int>(std::lround(160 * scale));
  if (place.width != side || place.height != side) {
    faults.push_back("the window is " + std::to_string(place.width) + "x" +
                     std::to_string(place.height) + ", not " + std::to_string(side) + " square");
    return faults;
  }
  // Device pixel of the window for a position given in its own pixels.
  const auto dx = [&](double x) { return place.left + static_cast<int>(std::floor(x * scale)); };
  // Rounding down finds the screen pixel that holds a point: at scale 1.5, row 80.5 maps to 120.75
  // and so to pixel 120.
  const auto dy = [&](double y) { return place.top + static_cast<int>(std::floor(y * scale)); };

  for (int y = place.top; y < place.top + side; ++y)
    for (int x = place.left; x < place.left + side; ++x)
      if (after.At(x, y) == ui::kKeyColour) {
        faults.push_back("the see-through colour is drawn at " + At(x - place.left, y - place.top));
        // Ends the outer loop as well, so the colour is reported once and not for each pixel.
        y = place.top + side;
        break;
      }
  // Three see-through pixels at each corner show what is behind.
  for (int cx : {0, 159})
    for (int cy : {0, 159}) {
      // The steps point inwards. The corner (159,0) is checked together with (158,0) and (159,1).
      const int sx = cx ? -1 : 1, sy = cy ? -1 : 1;
      for (const auto& [px, py] : {std::pair{cx, cy}, {cx + sx, cy}, {cx, cy + sy}}) {
        // Half a pixel is added to sample the middle: at scale 1.25, column 159 maps to 199, the
        // last of 200.
        const int x = dx(px + 0.5), y = dy(py + 0.5);
        if (after.At(x, y) != before.At(x, y))
          faults.push_back("corner pixel " + At(px, py) + " is not see-through");
      }
    }
  if (!Dark(after.At(dx(80.5), dy(0.5)))) faults.push_back("no black frame at the top");
  // Sharp: the frame's pixel and the next are not blurred into each other.
  if (scale >= 2)
    for (int y = 20; y < 100; ++y) {
      // These are the last screen column of the frame and the first one inside it; at scale 2 they
      // are columns 1 and 2.
      const uint32_t frame = after.At(dx(1) - 1, dy(y)), inside = after.At(dx(1), dy(y));
      if (Sum(frame) > 60 || Sum(inside) < 480) {
        faults.push_back("the frame is blurred at row " + std::to_string(y));
        break;
      }
    }

  // The hint: text in its box, none below it before the console picture,
  // none on the close mark.
  const ui::HintTextBox box = ui::kHintTextBox;
  // The scan goes on below the box down to the console picture, so text that runs out of the box
  // is found. lowest counts from the window's top.
  int lowest = -1, texts = 0;
  for (int y = dy(box.top); y < dy(ui::kConsoleTop); ++y)
    for (int x = dx(2); x < dx(158); ++x)
      if (Dark(after.At(x, y))) {
        ++texts;
        lowest = std::max(lowest, y - place.top);
      }
  // The minimum grows with the area: 50 dark pixels at scale 1, 200 at scale 2.
  if (texts < 50 * scale * scale) faults.push_back("the hint shows no text");
  if (lowest >= dy(box.top + box.height) - place.top)
    faults.push_back("the hint's text reaches row " + std::to_string(lowest) +
                     ", below its box and towards the console picture at " +
                     std::to_string(dy(ui::kConsoleTop) - place.top));
  for (int y = dy(1); y < dy(9); ++y)
    for (int x = dx(box.left + box.width); x < dx(158); ++x)
      if (Dark(after.At(x, y))) {
        faults.push_back("text on the close mark at " + At(x - place.left, y - place.top));
        y = dy(9);
        break;
      }
  return faults;
}
