// Start-up work done on a thread of its own while the window first shows:
// the system's font configuration is read (fontconfig's FcInit, which Qt
// otherwise runs when it first lays out a text). fontconfig loads its
// configuration once for the process, safely from any thread; the thread
// runs nothing else, and is waited for before anything uses fonts. Where
// fontconfig is not in the process, nothing is done.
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
