#include "ui/win32/Gauge.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/FormLayouts.h"
#include "ui/win32/Application.h"
#include "ui/win32/Dpi.h"

namespace win32ui {

namespace {

const wchar_t kClass[] = L"TGauge";
constexpr int kMaxSlot = 0;
// Byte offsets into the extra memory that CreateGauge reserves through cbWndExtra; a further slot
// needs more room there.
constexpr int kProgressSlot = sizeof(LONG_PTR);

// Swaps the byte order: 0xRRGGBB comes in, COLORREF holds 0x00BBGGRR.
COLORREF Colour(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

LONG_PTR Get(HWND hwnd, int slot) {
  return GetWindowLongPtrW(hwnd, slot);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  // The border is one pixel at 100 %, two at 200 %.
  const int border = std::max(1, static_cast<int>(DpiOf(hwnd) / kDefaultDpi));
  for (int i = 0; i < border; ++i) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  HBRUSH back = CreateSolidBrush(Colour(ui::kGaugeBack));
  FillRect(dc, &r, back);
  DeleteObject(back);
  const LONG_PTR max = Get(hwnd, kMaxSlot), progress = Get(hwnd, kProgressSlot);
  // A maximum of 0 would divide by zero, so it leaves the bar empty. The position is clamped here
  // and stored as sent: with 98 pixels inside the border, 50 of 200 fills 98 * 50 / 200 = 24, and
  // 300 of 200 fills 98.
  if (max > 0 && progress > 0) {
    RECT filled = r;
    filled.right = r.left + static_cast<LONG>((r.right - r.left) *
                                              (progress > max ? max : progress) / max);
    HBRUSH fore = CreateSolidBrush(Colour(ui::kGaugeFore));
    FillRect(dc, &filled, fore);
    DeleteObject(fore);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK GaugeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrW(hwnd, kMaxSlot, 100);
      SetWindowLongPtrW(hwnd, kProgressSlot, 0);
      return 0;
    case PBM_SETRANGE32:
      SetWindowLongPtrW(hwnd, kMaxSlot, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case PBM_GETRANGE:
      if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
        range->iLow = 0;
        range->iHigh = static_cast<int>(Get(hwnd, kMaxSlot));
      }
      return wParam ? 0 : Get(hwnd, kMaxSlot);
    case WM_GETOBJECT:
      // To screen readers a progress bar, as the system's own presents it:
      // its value from the messages above.
      return win32ui::AccessibleAs(hwnd, PROGRESS_CLASSW, wParam, lParam);
    case PBM_SETPOS: {
      const LONG_PTR old = Get(hwnd, kProgressSlot);
      SetWindowLongPtrW(hwnd, kProgressSlot, static_cast<LONG_PTR>(wParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETPOS:
      return Get(hwnd, kProgressSlot);
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // Held until the release, so that the window never sees this press's
      // moves and drags.
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEMOVE:
    case WM_CONTEXTMENU:
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

HWND CreateGauge(HWND parent, int left, int top, int width, int height, int id) {
  // The static's initializer registers the class once, on the first call.
  static const ATOM registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = GaugeProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc);
  }();
  (void)registered;
  return CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE, left, top, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

}  // namespace win32ui
