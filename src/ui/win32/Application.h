// The application object of the Windows window program: its module, the
// form font, the error box that reports what a handler raised, and the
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

// The forms' font: Tahoma, 11 pixels high.
HFONT FormFont(bool bold = false);

// A picture of the program's resources, loaded once.
HBITMAP Picture(int resourceId);
// Draws part of a picture at (x, y): opaque, or blended by its
// premultiplied alpha.
void DrawPicture(HDC dc, HBITMAP picture, int x, int y, int srcX, int srcY, int w, int h,
                 bool alpha);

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

}  // namespace win32ui
