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

std::string ReadFileBytes(const std::string& fileName) {
  win32::UniqueHandle file(
      win32::Valid(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!file)
    throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " + Reason());
  std::string data;
  char buffer[65536];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
      throw EReadError("Stream read error on \"" + ExpandFileName(fileName) + "\". " + Reason());
    if (got == 0) break;
    data.append(buffer, got);
  }
  return data;
}

std::string ToSystemText(const std::string& text) {
  // Our language files are UTF-8; text in the ANSI code page stays as it is.
  return !IsAscii(text) && IsValidUtf8(text) ? Utf8ToAnsi(text) : text;
}

void WriteFileBytes(const std::string& fileName, const std::string& data) {
  win32::UniqueHandle file(
      win32::Valid(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_ARCHIVE, nullptr)));
  if (!file)
    throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " + Reason());
  size_t done = 0;
  while (done < data.size()) {
    DWORD put = 0;
    if (!WriteFile(file.get(), data.data() + done, static_cast<DWORD>(data.size() - done), &put,
                   nullptr) ||
        put == 0)
      throw EWriteError("Stream write error on \"" + ExpandFileName(fileName) + "\". " + Reason());
    done += put;
  }
}

}  // namespace platform
