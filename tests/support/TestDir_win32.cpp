// Test folders and files through the wide API, so that names in any script
// and paths beyond MAX_PATH work as they do for the program.
#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/win32/Unicode.h"
#include "support/TestDir.h"

namespace fs = std::filesystem;
using platform::win32::Narrow;
using platform::win32::WidePath;

namespace {

// Sharing for reading and writing lets a file be opened while another handle has it open. Failure
// is INVALID_HANDLE_VALUE, not null, so callers compare with that.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileW(WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

TestDir::TestDir() {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (!n) throw std::runtime_error("GetTempPath failed");
  std::random_device random;
  // CreateDirectoryW fails when the name is taken, so creating the folder also claims it. A taken
  // name costs one of 100 attempts.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string candidate = Narrow(temp, n) + "ndstolvane-test-" + std::to_string(random());
    if (CreateDirectoryW(WidePath(candidate).c_str(), nullptr)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("no temporary folder");
  wchar_t cwd[MAX_PATH];
  const DWORD c = GetCurrentDirectoryW(MAX_PATH, cwd);
  // For a buffer that is too small, the call returns the size it needs and no path. oldCwd_ then
  // stays empty and the destructor does not change back.
  if (c && c < MAX_PATH) oldCwd_ = Narrow(cwd, c);
  MakeDir(path_ + "\\home");
  // What the POSIX build reads; harmless here, and it keeps tests alike.
  _putenv_s("HOME", (path_ + "\\home").c_str());
  SetCurrentDirectoryW(WidePath(path_).c_str());
}

TestDir::~TestDir() {
  // Windows does not remove a folder that is a process's current directory, so this has to come
  // before the deletion.
  if (!oldCwd_.empty()) SetCurrentDirectoryW(WidePath(oldCwd_).c_str());
  std::error_code ec;
  const fs::path root(WidePath(path_));
  // Files marked read-only, as MakeReadOnly leaves them, cannot be deleted until the attribute is
  // gone.
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(root, ec);
}

std::string TestDir::operator/(const std::string& name) const {
  std::string native = name;
  // "sub/a.nds" becomes "sub\a.nds", so a test can write the same name on each platform.
  for (char& c : native)
    if (c == '/') c = '\\';
  return path_ + "\\" + native;
}

std::string ReadAll(const std::string& path) {
  const HANDLE h = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
  // A file that cannot be opened reads like an empty one; Exists tells them apart.
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string data;
  char buffer[65536];
  // At the end of the file ReadFile succeeds with zero bytes, so the loop tests got as well as the
  // result.
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
  CloseHandle(h);
  return data;
}

bool WriteAll(const std::string& path, const std::string& data) {
  const HANDLE h = OpenFile(path, GENERIC_WRITE, CREATE_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // The length is a 32-bit DWORD, so data of 4 GiB or more fails the comparison with put.
  const bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) &&
                  put == data.size();
  // CloseHandle stands first, so the handle is closed even when the write failed.
  return CloseHandle(h) && ok;
}

int64_t SizeOfFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  // Widened before the shift, as a 32-bit value cannot be shifted by 32. A high part of 1 and a
  // low part of 0 give 4294967296.
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeDir(const std::string& path) {
  // The result is ignored, so a folder that is already there is no error; the parent must exist.
  CreateDirectoryW(WidePath(path).c_str(), nullptr);
}

bool RemoveFile(const std::string& path) {
  return DeleteFileW(WidePath(path).c_str()) != 0;
}

bool HardLink(const std::string& existing, const std::string& newName) {
  // The system call takes the new name first, the reverse of this function's order.
  return CreateHardLinkW(WidePath(newName).c_str(), WidePath(existing).c_str(), nullptr) != 0;
}

bool MakeReadOnly(const std::string& path) {
  return SetFileAttributesW(WidePath(path).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}
