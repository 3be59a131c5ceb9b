#include "platform/TextFile.h"

#include <windows.h>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/win32/Handle.h"

namespace platform {

namespace {

std::string Reason() {
  return SysErrorMessage(static_cast<int>(GetLastError()));
}

// UTF-8 text to the ANSI code page the program works in.
std::string Utf8ToAnsi(const std::string& text) {
  const int wide =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return text;
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &w[0], wide);
  const int narrow = WideCharToMultiByte(CP_ACP, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return text;
  std::string out(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), wide, &out[0], narrow, nullptr, nullptr);
  return out;
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 127) return false;
  return true;
}

}  // namespace

std::string ReadFileBytes(const std::string& fileName, size_t maxSize) {
  win32::UniqueHandle file(
      win32::Valid(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file)
    throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " + Reason());
  // Pipes and devices (CON, NUL, ...) are no settings or language files.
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

std::string ToSystemText(const std::string& text) {
  // Our language files are UTF-8; text in the ANSI code page stays as it is.
  return !IsAscii(text) && IsValidUtf8(text) ? Utf8ToAnsi(text) : text;
}

}  // namespace platform
