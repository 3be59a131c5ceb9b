// Exceptions raised by the platform layer. Each message names the file or
// text involved and, where the operating system gave one, its reason.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class EPlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened.
class EFOpenError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// A file could not be created (or emptied for writing).
class EFCreateError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

class EReadError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

class EWriteError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// Any other refused system call (resize, reservation, ...).
class EOSError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// A text that does not convert, or a format that does not fit its arguments.
class EConvertError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// The shell-verb store refused a change.
class ERegistryException : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// The operating system's text for an error number, in its own words.
std::string SysErrorMessage(int code);

}  // namespace platform
