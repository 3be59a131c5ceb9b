#include "platform/TextFile.h"

#include <windows.h>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Unicode.h"

namespace platform {

namespace {

std::string Reason(DWORD code = GetLastError()) {
  return SysErrorMessage(static_cast<int>(code));
}

// Shared for deletion too, so that a save replacing the file while we read
// it goes ahead (we keep reading the old one). A file another program holds
// without sharing (a save of an older version, an editor) is tried again for
// a moment rather than taken as missing.
HANDLE OpenForReading(const std::string& fileName) {
  const std::wstring path = win32::WidePath(fileName);
  HANDLE h = INVALID_HANDLE_VALUE;
  win32::RetryWhileHeld([&] {
    h = CreateFileW(path.c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE;
  });
  return h;
}

}  // namespace

std::string ReadFileBytes(const std::string& fileName, size_t maxSize) {
  if (win32::IsDeviceName(fileName))
    throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " +
                      Reason(win32::kErrorDeviceName));
  win32::UniqueHandle file(win32::Valid(OpenForReading(fileName)));
  if (!file)
    throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " + Reason());
  // Pipes and devices are no settings or language files.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) throw EFOpenError(NotAPlainFileMessage(fileName));
  LARGE_INTEGER size;
  if (GetFileSizeEx(file.get(), &size) && static_cast<uint64_t>(size.QuadPart) > maxSize)
    throw EReadError(TooLargeMessage(fileName, maxSize));
  std::string data;
  char buffer[65536];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
      throw EReadError("Stream read error on \"" + ExpandFileName(fileName) + "\". " + Reason());
    if (got == 0) break;
    data.append(buffer, got);
    if (data.size() > maxSize) throw EReadError(TooLargeMessage(fileName, maxSize));
  }
  return data;
}

}  // namespace platform
