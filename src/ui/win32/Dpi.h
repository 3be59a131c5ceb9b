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
// The window's size for a client area of this size at dpi, its frame
// included.
SIZE FrameSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi);
// The work area of the monitor at that point.
RECT WorkAreaAt(POINT screen);

}  // namespace win32ui
