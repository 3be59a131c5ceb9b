/*
 * Answers questions of scale and screen space, using the per-monitor calls where the system has
 * them. Lookup finds such a call by name, and each caller keeps the result in a static. Where the
 * call is absent or fails, the DPI of the whole screen or the older API stands in.
 */
#include "ui/win32/Dpi.h"

namespace win32ui {

namespace {

template <typename F>
F Lookup(const wchar_t* module, const char* name) {
  HMODULE m = GetModuleHandleW(module);
  if (!m) m = LoadLibraryW(module);
  // GetProcAddress gives null for a name the module lacks, so callers test the pointer before they
  // use it.
  return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

}  // namespace

UINT DpiOf(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = Lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  // A result of 0 means the window was not valid, and the system's DPI is used instead.
  if (getDpiForWindow && window)
    if (const UINT dpi = getDpiForWindow(window)) return dpi;
  return SystemDpi();
}

UINT DpiAt(POINT screen) {
  // MDT_EFFECTIVE_DPI = 0
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor =
      Lookup<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (getDpiForMonitor &&
      SUCCEEDED(getDpiForMonitor(MonitorFromPoint(screen, MONITOR_DEFAULTTOPRIMARY), 0, &x, &y)) &&
      x)
    return x;
  return SystemDpi();
}

SIZE FrameSize(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = Lookup<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT r{0, 0, clientWidth, clientHeight};
  // The rectangle grows outwards from the client area, so left and top can turn negative; the
  // differences give the full size.
  if (!adjust || !adjust(&r, style, FALSE, exStyle, dpi)) AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return {r.right - r.left, r.bottom - r.top};
}

RECT WorkAreaAt(POINT screen) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromPoint(screen, MONITOR_DEFAULTTOPRIMARY), &info))
    return info.rcWork;
  // Filled with the primary screen's size first, so a failing call still leaves a usable area.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

}  // namespace win32ui
