// Start-up work done on a thread of its own while Qt connects to the
// display, instead of before the window can show: the system's font
// configuration is read (fontconfig, which Qt otherwise reads when the
// window first lays out a text). The thread touches nothing of the program,
// and is waited for before anything uses fonts; fontconfig loads its
// configuration once for the process, safely from any thread.
#pragma once

#include <thread>

class TStartUpPreload {
 public:
  TStartUpPreload();
  // Waits for the thread.
  ~TStartUpPreload();
  TStartUpPreload(const TStartUpPreload&) = delete;
  TStartUpPreload& operator=(const TStartUpPreload&) = delete;

  // Waits for the thread; call before the first font is used.
  void Wait();

 private:
  std::thread FThread;
};
