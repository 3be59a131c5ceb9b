/*
 * Gives a test its own folder under /tmp, makes it the current directory and points the home
 * variables into it; the destructor goes back and deletes the tree. Directory and environment
 * belong to the whole process, so objects that overlap affect each other. The free functions wrap
 * single file operations.
 */
#include "support/TestDir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Returning 0 keeps the walk going even when one entry cannot be removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

}  // namespace

TestDir::TestDir() {
  char tmpl[] = "/tmp/ndstolvane-test-XXXXXX";
  // mkdtemp writes the final name into tmpl, so it has to be a writable array and is copied to
  // path_ only afterwards.
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) oldCwd_ = cwd;
  MakeDir(path_ + "/home");
  setenv("HOME", (path_ + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (path_ + "/home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (path_ + "/home/.local/share").c_str(), 1);
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

TestDir::~TestDir() {
  if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) {
  }
  // Give the owner write access back so everything can go.
  nftw(
      path_.c_str(),
      [](const char* p, const struct stat* st, int, struct FTW*) {
        // Adds read, write and search rights for the owner and keeps the other bits: 0444 becomes
        // 0744.
        chmod(p, (st->st_mode & 07777) | S_IRWXU);
        return 0;
      },
      16, FTW_PHYS);
  // FTW_DEPTH visits contents before their folder, since only an empty folder can be removed.
  // FTW_PHYS keeps the walk from following links.
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TestDir::operator/(const std::string& name) const {
  return path_ + "/" + name;
}

int64_t SizeOfFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone still exists.
  return lstat(path.c_str(), &st) == 0;
}

void MakeDir(const std::string& path) {
  mkdir(path.c_str(), 0777);
}

bool RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

bool HardLink(const std::string& existing, const std::string& newName) {
  return link(existing.c_str(), newName.c_str()) == 0;
}

bool MakeReadOnly(const std::string& path) {
  return chmod(path.c_str(), 0444) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  return static_cast<bool>(out);
}
