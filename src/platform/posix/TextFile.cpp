#include "platform/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

namespace platform {

std::string ReadFileBytes(const std::string& fileName) {
  int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " +
                      SysErrorMessage(errno));
  std::string data;
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      throw EReadError("Stream read error on \"" + ExpandFileName(fileName) + "\". " +
                       SysErrorMessage(e));
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

std::string ToSystemText(const std::string& text) {
  // Files written on Windows keep their umlauts.
  return IsValidUtf8(text) ? text : Cp1252ToUtf8(text);
}

void WriteFileBytes(const std::string& fileName, const std::string& data) {
  int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " +
                        SysErrorMessage(errno));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      throw EWriteError("Stream write error on \"" + ExpandFileName(fileName) + "\". " +
                        SysErrorMessage(e));
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0)
    throw EWriteError("Stream write error on \"" + ExpandFileName(fileName) + "\". " +
                      SysErrorMessage(errno));
}

}  // namespace platform
