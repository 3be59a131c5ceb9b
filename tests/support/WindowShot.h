// The drop window as a screenshot shows it, checked the same way for the
// Qt window under X and Wayland and for the Win32 window under Wine: its
// place and size, the see-through corners, a sharp frame, and the hint's
// text above the console picture and clear of the close mark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

struct WindowPlace {
  int left = 0, top = 0, width = 0, height = 0;
};

// The window in after: the box around every pixel that differs from
// before, the same screen without it. False when none does.
bool FindWindow(const Screenshot& before, const Screenshot& after, WindowPlace& place);

// What is wrong with the drop window at place in after, drawn at scale
// (screen pixels per pixel of the window); empty when nothing is.
std::vector<std::string> DropWindowFaults(const Screenshot& before, const Screenshot& after,
                                          const WindowPlace& place, double scale);
