#include "platform/Errors.h"

#include <windows.h>

namespace platform {

std::string SysErrorMessage(int code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  while (!message.empty() && static_cast<unsigned char>(message.back()) <= 32) message.pop_back();
  if (message.empty()) message = "System error " + std::to_string(code);
  return message;
}

}  // namespace platform
