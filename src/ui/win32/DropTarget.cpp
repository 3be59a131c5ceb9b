/*
 * Takes over a window's procedure to catch WM_DROPFILES. The object is tied to the window by a
 * property, through which DropWndProc finds it and either collects the dropped names for
 * OnFileDrop or calls the earlier procedure. The object must be destroyed while the window still
 * exists, as the destructor puts that procedure back.
 */
#include "ui/win32/DropTarget.h"

#include <shellapi.h>

#include "platform/win32/Unicode.h"

namespace {

const wchar_t kProperty[] = L"qvOnDrop";

}  // namespace

TOnFileDrop::TOnFileDrop(HWND owner) {
  if (!owner) return;
  FTargetWnd = owner;
  // Set before the procedure is replaced, since DropWndProc finds its object only through this
  // property.
  SetPropW(owner, kProperty, this);
  DragAcceptFiles(owner, TRUE);
  FPrevWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(owner, GWLP_WNDPROC));
  SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DropWndProc));
}

TOnFileDrop::~TOnFileDrop() {
  if (!FPrevWndProc) return;
  SetWindowLongPtrW(FTargetWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FPrevWndProc));
  DragAcceptFiles(FTargetWnd, FALSE);
  RemovePropW(FTargetWnd, kProperty);
}

LRESULT CALLBACK TOnFileDrop::DropWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<TOnFileDrop*>(GetPropW(hwnd, kProperty));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message != WM_DROPFILES)
    return CallWindowProcW(self->FPrevWndProc, hwnd, message, wParam, lParam);
  self->WMDropFiles(reinterpret_cast<HDROP>(wParam));
  return 0;
}

void TOnFileDrop::WMDropFiles(HDROP drop) {
  // The drop data is released on every way out, a failing handler included.
  struct Release {
    HDROP drop;
    ~Release() { DragFinish(drop); }
  } release{drop};
  // The index 0xFFFFFFFF asks for the number of names instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  if (count == 0 || count == 0xFFFFFFFF) return;
  std::vector<std::string> list;
  for (UINT i = 0; i < count; ++i) {
    // The length leaves out the terminating null, hence the extra character in the buffer.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, &name[0], length + 1);
    name.resize(copied);
    // A name that cannot be copied names nothing.
    if (!name.empty()) list.push_back(platform::win32::Narrow(name));
  }
  if (OnFileDrop) OnFileDrop(list);
}
