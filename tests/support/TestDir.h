// A temporary folder per test, with HOME and the XDG folders pointed into it
// so that no test touches the real user's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TestDir {
 public:
  TestDir();
  ~TestDir();
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of name (which may hold '/') inside the folder, spelled with
  // the system's delimiter.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
  std::string oldCwd_;
};

std::string ReadAll(const std::string& path);
bool WriteAll(const std::string& path, const std::string& data);
int64_t SizeOfFile(const std::string& path);
bool Exists(const std::string& path);
void MakeDir(const std::string& path);
bool RemoveFile(const std::string& path);
bool HardLink(const std::string& existing, const std::string& newName);
bool MakeReadOnly(const std::string& path);
