/* The least a trimmed copy can do where the file system shares blocks: for
 * each *.nds in SRCDIR, the used size read from its header, the file cloned
 * whole into DESTDIR under the same name (FICLONE) and cut to that size. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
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
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    const size_t n = strlen(e->d_name);
    if (n <= 4 || strcasecmp(e->d_name + n - 4, ".nds") != 0) continue;
    const int in = openat(src, e->d_name, O_RDONLY | O_CLOEXEC);
    unsigned char header[512];
    if (in < 0 || pread(in, header, sizeof header, 0) != (ssize_t)sizeof header) {
      perror(e->d_name);
      return 1;
    }
    const uint32_t used = (uint32_t)header[0x80] | (uint32_t)header[0x81] << 8 |
                          (uint32_t)header[0x82] << 16 | (uint32_t)header[0x83] << 24;
    const int out = openat(dst, e->d_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 || ioctl(out, FICLONE, in) != 0 || ftruncate(out, used) != 0) {
      perror(e->d_name);
      return 1;
    }
    close(out);
    close(in);
  }
  closedir(dir);
  return 0;
}
