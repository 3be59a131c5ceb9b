/* The least a second copy onto a card that holds it already can do: for
 * each *.nds in SRCDIR, the used size read from its header, and the copy of
 * that name in DESTDIR read whole beside the source's kept bytes and
 * compared. Exit 1 where a copy differs. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s SRCDIR DESTDIR\n", argv[0]);
    return 2;
  }
  const int src = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int dst = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = src >= 0 ? fdopendir(src) : NULL;
  if (!dir || dst < 0) {
    perror(argv[1]);
    return 1;
  }
  enum { kBlock = 1 << 20 };
  unsigned char* a = malloc(kBlock);
  unsigned char* b = malloc(kBlock);
  int differ = 0;
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    const size_t n = strlen(e->d_name);
    if (n <= 4 || strcasecmp(e->d_name + n - 4, ".nds") != 0) continue;
    const int in = openat(src, e->d_name, O_RDONLY | O_CLOEXEC);
    const int out = openat(dst, e->d_name, O_RDONLY | O_CLOEXEC);
    unsigned char header[512];
    struct stat st;
    if (in < 0 || out < 0 || pread(in, header, sizeof header, 0) != (ssize_t)sizeof header ||
        fstat(out, &st) != 0) {
      perror(e->d_name);
      return 1;
    }
    const uint32_t used = (uint32_t)header[0x80] | (uint32_t)header[0x81] << 8 |
                          (uint32_t)header[0x82] << 16 | (uint32_t)header[0x83] << 24;
    int same = st.st_size == (off_t)used;
    for (off_t at = 0; same && at < (off_t)used; at += kBlock) {
      const size_t want = (size_t)((off_t)used - at < kBlock ? (off_t)used - at : kBlock);
      same = pread(in, a, want, at) == (ssize_t)want && pread(out, b, want, at) == (ssize_t)want &&
             memcmp(a, b, want) == 0;
    }
    differ |= !same;
    close(out);
    close(in);
  }
  closedir(dir);
  free(a);
  free(b);
  return differ;
}
