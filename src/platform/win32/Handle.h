// Handles that close themselves on every way out.
#pragma once

#include <windows.h>

#include <memory>

namespace platform::win32 {

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct FindCloser {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

// Null for INVALID_HANDLE_VALUE, so that a test for "opened" reads naturally.
inline HANDLE Valid(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

// Runs attempt (true on success) again for up to a second while another
// program holds the file without sharing it (a virus scanner, an editor, a
// save of another copy of this program): the last error then says so. A
// file that is open elsewhere also makes a replacing move fail with
// ERROR_ACCESS_DENIED, which deniedToo lets be tried again.
template <typename Attempt>
bool RetryWhileHeld(Attempt attempt, bool deniedToo = false) {
  for (int tries = 0;; ++tries) {
    if (attempt()) return true;
    const DWORD e = GetLastError();
    const bool held = e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION ||
                      (deniedToo && e == ERROR_ACCESS_DENIED);
    if (!held || tries >= 40) {
      SetLastError(e);
      return false;
    }
    Sleep(25);
  }
}

}  // namespace platform::win32
