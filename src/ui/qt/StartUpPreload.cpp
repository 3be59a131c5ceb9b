#include "ui/qt/StartUpPreload.h"

#include <QLibrary>
#include <QThread>

TStartUpPreload::TStartUpPreload() {
  // Qt takes the first thread that uses it for the program's main thread:
  // this one must come before the thread below, which looks fontconfig up.
  QThread::currentThread();
  FThread = std::thread([] {
    // The library Qt itself loads for its fonts, where there is one; FcInit
    // loads the configuration once for the process, safely from any thread.
    using FcInitFn = int (*)();
    if (auto init = reinterpret_cast<FcInitFn>(QLibrary::resolve("fontconfig", 1, "FcInit")))
      init();
  });
}

TStartUpPreload::~TStartUpPreload() {
  Wait();
}

void TStartUpPreload::Wait() {
  if (FThread.joinable()) FThread.join();
}
