/* The least an in-place trim of a folder can do: each *.nds in DIR (not its
 * subfolders) is opened, its header read and its end moved to the used size. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static int IsRom(const char* name) {
  size_t n = strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".nds") == 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  DIR* dir = opendir(argv[1]);
  if (!dir) {
    perror(argv[1]);
    return 1;
  }
  int failed = 0;
  const int dfd = dirfd(dir);
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    if (!IsRom(e->d_name)) continue;
    const int fd = openat(dfd, e->d_name, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      failed = 1;
      continue;
    }
    unsigned char header[512];
    struct stat st;
    if (pread(fd, header, sizeof header, 0) == (ssize_t)sizeof header && fstat(fd, &st) == 0) {
      const uint32_t used = (uint32_t)header[0x80] | (uint32_t)header[0x81] << 8 |
                            (uint32_t)header[0x82] << 16 | (uint32_t)header[0x83] << 24;
      if (used < st.st_size && ftruncate(fd, used) != 0) failed = 1;
    } else {
      failed = 1;
    }
    close(fd);
  }
  closedir(dir);
  return failed;
}
