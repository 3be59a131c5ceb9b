// A folder of the fuzzing process's own, on tmpfs where there is one, for
// harnesses whose code reads and writes files; removed when the process
// ends normally.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp ? tmp : "/tmp";
    std::string path = base + "/ndst-fuzz-XXXXXX";
    if (!mkdtemp(&path[0])) std::abort();
    return path;
  }();
  static const int removed = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  (void)removed;
  return folder;
}

// The path of name in the scratch folder, the file holding these bytes.
inline std::string ScratchFile(const std::string& name, const void* data, size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
  return path;
}
