// The window's start-up, timed as a user sees it: from the start of the
// process to its window being mapped on an X display of the bench's own
// (Xvfb), against the least a Qt 6 program does to map a window
// (ref_window). Used by ndst_compare for its "window" line.
#pragma once

#include <memory>
#include <string>
#include <vector>

class WindowStartup {
 public:
  // Starts Xvfb on a free display; throws std::runtime_error when it cannot.
  WindowStartup();
  ~WindowStartup();
  WindowStartup(const WindowStartup&) = delete;
  WindowStartup& operator=(const WindowStartup&) = delete;

  // Milliseconds from fork to the first top-level window of the program
  // being mapped; the program is then killed. env: the program's whole
  // environment (DISPLAY is added). Throws when no window maps within thirty
  // seconds.
  double TimeToMap(const std::vector<std::string>& argv, std::vector<std::string> env);

 private:
  struct Connection;
  int xvfbPid_ = -1;
  std::string display_;
  std::unique_ptr<Connection> x_;
};
