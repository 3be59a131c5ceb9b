#include "ui/qt/StartUpPreload.h"

#include <QLibrary>

TStartUpPreload::TStartUpPreload() {
  // Looked up here: Qt itself is not to be used from two threads while the
  // application starts (its logging registry is not safe for that). The
  // thread runs fontconfig's own function and nothing of Qt's.
  using FcInitFn = int (*)();
  const auto init = reinterpret_cast<FcInitFn>(QLibrary::resolve("fontconfig", 1, "FcInit"));
  if (init) FThread = std::thread([init] { init(); });
}

TStartUpPreload::~TStartUpPreload() {
  Wait();
}

void TStartUpPreload::Wait() {
  if (FThread.joinable()) FThread.join();
}
