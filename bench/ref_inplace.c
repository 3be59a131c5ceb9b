/* The least an in-place trim of a folder can do: each *.nds in DIR (not its
 * subfolders) is opened, its header read and its end moved to the used size.
 *
 * With --as-checked, each is trimmed as a trim that keeps people's files
 * safe must be: a link at the name is not followed, writers of both kinds of
 * advisory lock are kept out (and keep it out), the header's checksum and
 * the image's layout are checked (ref_checks.h), and right before the cut
 * the bytes at the used size are read (the download-play signature, and
 * proof that the file still reaches past the cut). */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ref_checks.h"

static int IsRom(const char* name) {
  size_t n = strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".nds") == 0;
}

int main(int argc, char** argv) {
  const int checked = argc == 3 && strcmp(argv[1], "--as-checked") == 0;
  if (argc != 2 + checked) {
    fprintf(stderr, "usage: %s [--as-checked] DIR\n", argv[0]);
    return 2;
  }
  argv += checked;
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
    const int fd = openat(dfd, e->d_name, O_RDWR | O_CLOEXEC | (checked ? O_NOFOLLOW : 0));
    if (fd < 0) {
      failed = 1;
      continue;
    }
    unsigned char header[512];
    struct stat st;
    if (fstat(fd, &st) == 0 && pread(fd, header, sizeof header, 0) == (ssize_t)sizeof header) {
      const uint32_t used = (uint32_t)header[0x80] | (uint32_t)header[0x81] << 8 |
                            (uint32_t)header[0x82] << 16 | (uint32_t)header[0x83] << 24;
      if (checked) {
        struct flock range = {0};
        range.l_type = F_WRLCK;
        unsigned char signature[0x88];
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fcntl(fd, F_OFD_SETLK, &range) != 0 ||
            !RefHeaderMatches(header) ||
            (used < st.st_size && (!RefLayoutFits(fd, header, used) ||
                                   pread(fd, signature, sizeof signature, used) <= 0))) {
          failed = 1;
          close(fd);
          continue;
        }
      }
      if (used < st.st_size && ftruncate(fd, used) != 0) failed = 1;
    } else {
      failed = 1;
    }
    close(fd);
  }
  closedir(dir);
  return failed;
}
