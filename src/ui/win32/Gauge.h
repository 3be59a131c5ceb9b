// The progress gauge: a bar filled from the left inside a one-pixel border,
// no text. A child window of class "TGauge" that answers the progress bar's
// messages PBM_SETRANGE32, PBM_GETRANGE, PBM_SETPOS and PBM_GETPOS. It keeps
// presses to itself: it neither moves its window nor opens a menu.
#pragma once

#include <windows.h>

namespace win32ui {

HWND CreateGauge(HWND parent, int left, int top, int width, int height, int id);

}  // namespace win32ui
