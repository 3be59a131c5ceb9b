/* The least a recursive dry run can do: walk DIR (symbolic links are never
 * followed) and read the header of every *.nds, any letter case.
 *
 * With --as-checked, what the real run will check is checked too: the
 * file's size, and where the 512-byte margin leaves something to cut, the
 * header's checksum and the image's layout (ref_checks.h). */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ref_checks.h"

static int failed;
static int checked;

static int IsRom(const char* name) {
  size_t n = strlen(name);
  /* The suffix is four characters, so a file named just ".nds" does not count. */
  return n > 4 && strcasecmp(name + n - 4, ".nds") == 0;
}

/* Takes over fd. */
static void Walk(int fd) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    failed = 1;
    return;
  }
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2])))
      continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      const int sub = openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0)
        Walk(sub);
      else
        failed = 1;
    } else if (type == DT_REG && IsRom(e->d_name)) {
      const int rom = openat(fd, e->d_name, O_RDONLY | O_CLOEXEC | (checked ? O_NOFOLLOW : 0));
      unsigned char header[512];
      struct stat st;
      if (rom < 0 || (checked && fstat(rom, &st) != 0) ||
          pread(rom, header, sizeof header, 0) != (ssize_t)sizeof header) {
        failed = 1;
      } else if (checked) {
        const uint32_t kept = RefU32(header + 0x80) + 512;
        if (!RefHeaderMatches(header) || (kept < st.st_size && !RefLayoutFits(rom, header, kept)))
          failed = 1;
      }
      if (rom >= 0) close(rom);
    }
  }
  closedir(dir);
}

int main(int argc, char** argv) {
  checked = argc == 3 && strcmp(argv[1], "--as-checked") == 0;
  if (argc != 2 + checked) {
    fprintf(stderr, "usage: %s [--as-checked] DIR\n", argv[0]);
    return 2;
  }
  argv += checked;
  const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  Walk(fd);
  return failed;
}
