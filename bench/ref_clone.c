/* The least a trimmed copy can do where the file system shares blocks: for
 * each *.nds in SRCDIR, the used size read from its header, the file cloned
 * whole into DESTDIR under the same name (FICLONE) and cut to that size.
 *
 * With --as-safely, each copy is made as a copy that keeps people's files
 * safe must be: the source locked against writers and its size asked, the
 * target's name looked at (a file or link there is not to be written
 * through), the copy made as a file without a name (a kill leaves nothing),
 * the used blocks cloned and the copy cut, then linked to its name, which
 * fails if anything has come there meanwhile; at the end, what was written
 * is made durable (syncfs), so that the card may be pulled out. It makes
 * the checks a safe trim makes as well (ref_checks.h): the source locked
 * against both kinds of writers' locks, its header's checksum, and, where
 * something is cut, the parts the header points at within what is kept. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ref_checks.h"

static int CopySafely(int in, int dst, const char* name, const unsigned char* header,
                      uint32_t used) {
  struct stat st;
  struct flock lock = {0};
  lock.l_type = F_RDLCK;
  if (fstat(in, &st) != 0 || flock(in, LOCK_SH | LOCK_NB) != 0 ||
      fcntl(in, F_OFD_SETLK, &lock) != 0 || !RefHeaderMatches(header) ||
      (used < st.st_size && !RefLayoutFits(in, header, used)))
    return -1;
  if (fstatat(dst, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return -1;
  const int out = openat(dst, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
  if (out < 0) return -1;
  struct file_clone_range range = {in, 0, ((uint64_t)used + 4095) & ~(uint64_t)4095, 0};
  int ok = ioctl(out, FICLONERANGE, &range) == 0 && ftruncate(out, used) == 0;
  if (ok && linkat(out, "", dst, name, AT_EMPTY_PATH) != 0) {
    char self[32];
    snprintf(self, sizeof self, "/proc/self/fd/%d", out);
    ok = linkat(AT_FDCWD, self, dst, name, AT_SYMLINK_FOLLOW) == 0;
  }
  close(out);
  return ok ? 0 : -1;
}

int main(int argc, char** argv) {
  const int safely = argc == 4 && strcmp(argv[1], "--as-safely") == 0;
  if (argc != 3 + safely) {
    fprintf(stderr, "usage: %s [--as-safely] SRCDIR DESTDIR\n", argv[0]);
    return 2;
  }
  argv += safely;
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
    if (safely) {
      if (CopySafely(in, dst, e->d_name, header, used) != 0) {
        perror(e->d_name);
        return 1;
      }
      close(in);
      continue;
    }
    const int out = openat(dst, e->d_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 || ioctl(out, FICLONE, in) != 0 || ftruncate(out, used) != 0) {
      perror(e->d_name);
      return 1;
    }
    close(out);
    close(in);
  }
  closedir(dir);
  /* Made as safely as ours: what was written is durable before the end. */
  if (safely && syncfs(dst) != 0) {
    perror(argv[2]);
    return 1;
  }
  return 0;
}
