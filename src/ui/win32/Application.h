// The application object of the Windows window program: its module, the
// forms' font, the error box that reports what a handler raised, and the
// message pump that batches run between files.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace win32ui {

HINSTANCE Instance();

std::wstring W(const std::string& utf8);
std::string U8(const std::wstring& text);
// A window's or control's text.
std::wstring WindowText(HWND window);

// Tahoma, this many pixels high; made once per size and kept.
HFONT Font(int pixels, bool bold = false);
// The forms' font: Tahoma, 11 pixels high at 100 %.
HFONT FormFont(UINT dpi, bool bold = false);

// Answers WM_GETOBJECT for a window drawn by ourselves as the system
// presents its own control of that class (a button, a progress bar) to
// screen readers; other objects go to DefWindowProc.
LRESULT AccessibleAs(HWND window, const wchar_t* systemClass, WPARAM wParam, LPARAM lParam);

// Registers a window class for dialogs (the button-face colour, an arrow);
// registering a name again does nothing.
void RegisterDialogClass(const wchar_t* name, WNDPROC proc);

// The error box: the message, titled with the application's title, above the
// window that is active (or the main window).
void ShowError(const std::string& message);
void SetMainWindow(HWND window);
HWND MainWindow();

// Runs a handler; an error it raises goes to the error box.
template <typename F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

// The window whose keyboard messages go through IsDialogMessage (the open
// options dialog), or null.
void SetDialogWindow(HWND dialog);
// Handles one message as the loops do; false for WM_QUIT.
bool Dispatch(const MSG& msg);
// Lets every waiting message through and returns; a quit request is kept
// for the main loop.
void ProcessMessages();
// Runs until the main window has gone; returns the exit code.
int Run();
// Shows window modally above owner (disabled meanwhile), its keys going
// through IsDialogMessage, until showing turns false; then hides it and
// gives owner the focus back. A quit request is kept for the main loop.
// focus, where given, gets the focus, drawn as after a Tab.
void RunModal(HWND window, HWND owner, const bool& showing, HWND focus = nullptr);

}  // namespace win32ui
