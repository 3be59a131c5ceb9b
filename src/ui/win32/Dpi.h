// The scale of the monitor a window is on. The program declares itself
// aware of each monitor's DPI (its manifest), so Windows stretches nothing:
// each window scales its own sizes, fonts and pictures at start and again
// on WM_DPICHANGED. The calls of Windows 8.1 and 10 are looked up at run
// time; older systems have one DPI for every monitor.
#pragma once

#include <windows.h>

// Windows 8.1 and later send it; the headers define it for those only.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace win32ui {

constexpr UINT kDefaultDpi = 96;

// The DPI of the monitor the window is on.
UINT DpiOf(HWND window);
// The DPI of the monitor at that point of the screen (for a window not yet made).
UINT DpiAt(POINT screen);
// A size in pixels at 100 %, in pixels at dpi.
inline int Scaled(int pixels, UINT dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
}
// The pixel at 100 % that the pixel at dpi lies in: the inverse of Scaled,
// so that every pixel a logical one is drawn on maps back to it.
inline int Unscaled(int pixels, UINT dpi) {
  // Scaled(p) rounds p * dpi / 96: p is the largest with Scaled(p) <= pixels.
  const long long a = 96LL * pixels + 47, d = dpi;
  return static_cast<int>(a >= 0 ? a / d : -((-a + d - 1) / d));
}
// The window's size for a client area of this size at dpi, its frame
// included.
SIZE FrameSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi);
// The work area of the monitor at that point.
RECT WorkAreaAt(POINT screen);

}  // namespace win32ui
