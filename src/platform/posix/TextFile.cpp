/*
 * Reads a plain file whole into memory under a size limit: it opens the name, checks the open
 * descriptor for type and size, then reads to the end. Failures leave as exceptions.
 */
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/Paths.h"

namespace platform {

std::string ReadFileBytes(const std::string& fileName, size_t maxSize) {
  // Non-blocking, so that a pipe under the name cannot hang the program
  // before it is turned away.
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName) + "\". " +
                      SysErrorMessage(errno));
  // Closes the descriptor on every way out, the throws below included.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  // Asked of the descriptor, not the name, so the checks and the reads concern the same file even
  // if the name is given to another meanwhile.
  struct stat st;
  if (fstat(fd, &st) != 0)
    throw EReadError("Stream read error on \"" + ExpandFileName(fileName) + "\". " +
                     SysErrorMessage(errno));
  if (!S_ISREG(st.st_mode)) throw EFOpenError(NotAPlainFileMessage(fileName));
  if (static_cast<uint64_t>(st.st_size) > maxSize)
    throw EReadError(TooLargeMessage(fileName, maxSize));
  std::string data;
  // Only a first guess at the room needed; the loop reads until read() returns 0.
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Stream read error on \"" + ExpandFileName(fileName) + "\". " +
                       SysErrorMessage(errno));
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
    // It may be growing while we read.
    if (data.size() > maxSize) throw EReadError(TooLargeMessage(fileName, maxSize));
  }
  return data;
}

}  // namespace platform
