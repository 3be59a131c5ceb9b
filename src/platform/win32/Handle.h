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

}  // namespace platform::win32
