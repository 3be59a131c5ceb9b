/*
 * Turns a system error number into the C library's message text.
 */
#include "platform/Errors.h"

#include <cstring>

namespace platform {

std::string SysErrorMessage(int code) {
  return std::strerror(code);
}

}  // namespace platform
