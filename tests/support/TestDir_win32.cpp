#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/TestDir.h"

namespace fs = std::filesystem;

TestDir::TestDir() {
  char temp[MAX_PATH];
  if (!GetTempPathA(MAX_PATH, temp)) throw std::runtime_error("GetTempPath failed");
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string candidate = std::string(temp) + "ndstolvane-test-" + std::to_string(random());
    if (CreateDirectoryA(candidate.c_str(), nullptr)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("no temporary folder");
  char cwd[MAX_PATH];
  if (GetCurrentDirectoryA(MAX_PATH, cwd)) oldCwd_ = cwd;
  MakeDir(path_ + "\\home");
  // What the POSIX build reads; harmless here, and it keeps tests alike.
  _putenv_s("HOME", (path_ + "\\home").c_str());
  SetCurrentDirectoryA(path_.c_str());
}

TestDir::~TestDir() {
  if (!oldCwd_.empty()) SetCurrentDirectoryA(oldCwd_.c_str());
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(path_, ec))
    SetFileAttributesA(e.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(path_, ec);
}

std::string TestDir::operator/(const std::string& name) const {
  std::string native = name;
  for (char& c : native)
    if (c == '/') c = '\\';
  return path_ + "\\" + native;
}

int64_t SizeOfFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeDir(const std::string& path) {
  CreateDirectoryA(path.c_str(), nullptr);
}

bool RemoveFile(const std::string& path) {
  return DeleteFileA(path.c_str()) != 0;
}

bool HardLink(const std::string& existing, const std::string& newName) {
  return CreateHardLinkA(newName.c_str(), existing.c_str(), nullptr) != 0;
}

bool MakeReadOnly(const std::string& path) {
  return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
}
