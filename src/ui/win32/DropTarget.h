// Lets a window accept files and folders dropped from the file manager: it
// replaces the window's procedure, answers the drop message itself and
// passes every other message on unchanged. The names of one drop reach the
// handler as one list, in the system's order.
#pragma once

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

// FileList is owned by the drop target for the call; the handler may edit it.
using TOnFileDropEvent = std::function<void(std::vector<std::string>& FileList)>;

class TOnFileDrop {
 public:
  // Binds to the owner window; null leaves the component unbound.
  explicit TOnFileDrop(HWND owner);
  ~TOnFileDrop();
  TOnFileDrop(const TOnFileDrop&) = delete;
  TOnFileDrop& operator=(const TOnFileDrop&) = delete;

  TOnFileDropEvent OnFileDrop;
  bool Bound() const { return FTargetWnd != nullptr; }

  static LRESULT CALLBACK DropWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void WMDropFiles(HDROP drop);

  WNDPROC FPrevWndProc = nullptr;
  HWND FTargetWnd = nullptr;
};
