// What the Windows tests ask of the windows a program under test shows,
// and the DPI Wine shows them at.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>

#include "platform/win32/Unicode.h"

// Polls until the condition holds, for up to that many seconds.
inline bool WaitFor(const std::function<bool()>& condition, int seconds = 20) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// A window's text, asked of its own thread; empty when it hangs.
inline std::string WindowText(HWND window) {
  wchar_t text[4096] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, &length);
  return platform::win32::Narrow(text, length);
}

inline std::string ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return platform::win32::Narrow(name, std::wcslen(name));
}

// Wine gives the programs it starts next the user's desktop DPI.
inline void SetLogPixels(DWORD dpi) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  RegCloseKey(key);
}
