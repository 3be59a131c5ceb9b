// The options dialog: title language, title names in every script, secure
// trim, the new-file name pattern, the copy destination and the file
// manager's "Trim this ROM" entry.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class TfrmOptions {
 public:
  explicit TfrmOptions(HWND owner);
  ~TfrmOptions();
  TfrmOptions(const TfrmOptions&) = delete;
  TfrmOptions& operator=(const TfrmOptions&) = delete;

  HWND Handle() const { return FHandle; }
  // The control of that name in the shared table.
  HWND Control(const char* name) const;

  void FormCreate();
  // Fills the controls from TrimSetup and the shell's verb store.
  void FormShow();
  // Shows the dialog and returns when it is closed; the owner is disabled
  // meanwhile.
  void ShowModal(HWND owner);

  void btnOKClick();
  void btnCancelClick();
  void btnDefaultPatternClick();
  void btnBrowseClick();

  // The folder picker: title and initial folder in, chosen folder out (empty
  // when cancelled).
  static std::function<std::string(const std::string& title, const std::string& initial)>
      BrowseForFolder;

 private:
  static constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  static constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  static SIZE FrameSize(UINT dpi);

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Size, controls and fonts at the DPI of the dialog's monitor; placed at
  // suggested when the monitor's scale has changed.
  void Layout(const RECT* suggested);
  void Paint();
  std::string Text(const char* name) const;
  void SetText(const char* name, const std::string& text);
  bool Checked(const char* name) const;
  void SetChecked(const char* name, bool checked);

  HWND FHandle = nullptr;
  UINT FDpi = 96;
  bool FBoldHeader = false;
  bool FShowing = false;
};
