/* The least a trimmed copy can do: the used size of SRC, read from its
 * header, copied by the kernel into DESTDIR under the same name, its space
 * reserved first. With --sync, then made durable as a batch of ours makes
 * it (syncfs), so that the card may be pulled out; with --no-reserve, no
 * space reserved, as a plain copy loop does. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int sync = 0, reserve = 1;
  for (; argc > 1 && strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
    if (strcmp(argv[1], "--sync") == 0)
      sync = 1;
    else if (strcmp(argv[1], "--no-reserve") == 0)
      reserve = 0;
    else
      break;
  }
  if (argc != 3) {
    fprintf(stderr, "usage: ndst_ref_copy [--sync] [--no-reserve] SRC DESTDIR\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  unsigned char header[512];
  if (in < 0 || pread(in, header, sizeof header, 0) != (ssize_t)sizeof header) {
    perror(argv[1]);
    return 1;
  }
  const uint32_t used = (uint32_t)header[0x80] | (uint32_t)header[0x81] << 8 |
                        (uint32_t)header[0x82] << 16 | (uint32_t)header[0x83] << 24;
  const char* slash = strrchr(argv[1], '/');
  char target[4096];
  snprintf(target, sizeof target, "%s/%s", argv[2], slash ? slash + 1 : argv[1]);
  const int out = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0 || (reserve && fallocate(out, 0, 0, used) != 0)) {
    perror(target);
    return 1;
  }
  off64_t from = 0, to = 0;
  while (from < (off64_t)used) {
    const ssize_t n = copy_file_range(in, &from, out, &to, (size_t)used - (size_t)from, 0);
    if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
      break; /* not between these file systems: through a buffer */
    if (n <= 0) {
      perror(target);
      return 1;
    }
  }
  static char buffer[1 << 20];
  while (from < (off64_t)used) {
    const size_t want = (off64_t)used - from < (off64_t)sizeof buffer
                            ? (size_t)((off64_t)used - from)
                            : sizeof buffer;
    const ssize_t n = pread(in, buffer, want, from);
    if (n <= 0 || pwrite(out, buffer, (size_t)n, from) != n) {
      perror(target);
      return 1;
    }
    from += n;
  }
  if (sync && syncfs(out) != 0) {
    perror(target);
    return 1;
  }
  close(out);
  close(in);
  return 0;
}
