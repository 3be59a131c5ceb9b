/*
 * Turns a system error code into one line of text that is never empty.
 */
#include "platform/Errors.h"

#include <windows.h>

#include "platform/win32/Unicode.h"

namespace platform {

std::string SysErrorMessage(int code) {
  // Answered here, before the system's message table is asked.
  if (static_cast<unsigned long>(code) == win32::kErrorDeviceName)
    return "It is the name of a device, not of a file.";
  wchar_t* text = nullptr;
  // The system allocates the text, hence LocalFree below; inserts such as %1 stay unexpanded, as
  // no arguments are passed.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n && text ? win32::Narrow(text, n) : std::string();
  if (text) LocalFree(text);
  while (!message.empty() && static_cast<unsigned char>(message.back()) <= 32) message.pop_back();
  if (message.empty()) message = "System error " + std::to_string(code);
  return message;
}

}  // namespace platform
