// One drop window per user session: a program started while a window runs
// (Explorer starts one for each ROM chosen for "Trim this ROM") hands that
// window the files it was given, as full paths, and ends; the window trims
// them after the batch at hand.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32ui {

class OneWindow {
 public:
  // Takes the session's name for the window.
  OneWindow();
  ~OneWindow();
  OneWindow(const OneWindow&) = delete;
  OneWindow& operator=(const OneWindow&) = delete;

  // Where another window of this session runs: args handed to it (nothing
  // but bringing it to the front when there are none), and true, and this
  // program ends. False when this program is the window, also when the
  // other one cannot be reached.
  bool HandOver(const std::vector<std::string>& args) const;

 private:
  HANDLE mutex_ = nullptr;
  bool another_ = false;
};

// The files that WM_COPYDATA carries from another start; false for a
// message that is none of ours.
bool ReceiveHandOver(const COPYDATASTRUCT& data, std::vector<std::string>* files);

}  // namespace win32ui
