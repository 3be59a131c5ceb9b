/*
 * Wraps the POSIX calls behind command-line arguments, terminal detection and console output, and
 * reads standard input or a named file whole through one bounded loop that throws on failure.
 */
#include "platform/Console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// Reads fd to its end; name is how messages call it.
std::string ReadToEnd(int fd, const std::string& name, size_t maxSize) {
  std::string data;
  char buf[65536];
  while (true) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Stream read error on " + name + ". " + SysErrorMessage(errno));
    }
    if (n == 0) return data;
    // Checked before appending, so data never outgrows maxSize: exactly maxSize bytes pass, while
    // with a limit of 10 a read of 4 onto 7 throws.
    if (data.size() + static_cast<size_t>(n) > maxSize)
      throw EReadError(name + " holds more than " + std::to_string(maxSize) + " bytes.");
    data.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) != 0;
}

void WriteText(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string ReadStandardInput(size_t maxSize) {
  return ReadToEnd(STDIN_FILENO, "standard input", maxSize);
}

std::string ReadWholeInput(const std::string& fileName, size_t maxSize) {
  const std::string name = "\"" + ExpandFileName(fileName) + "\"";
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw EFOpenError("Cannot open file " + name + ". " + SysErrorMessage(errno));
  // Closes the descriptor on every way out, including the throws below and in ReadToEnd.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  // open() accepts a folder for reading and only read() would fail, so a folder is turned away
  // here as an open error.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    throw EFOpenError("Cannot open file " + name + ". " + SysErrorMessage(EISDIR));
  return ReadToEnd(fd, name, maxSize);
}

}  // namespace platform
