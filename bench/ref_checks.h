/* What the references do with --as-checked: the checks a trim must make
 * before it cuts, the least way. The header's CRC-16 at 0x15E must match;
 * where there is something to cut, the parts the header points at (and
 * every file its allocation table lists) must end inside what is kept. */
#ifndef NDST_REF_CHECKS_H
#define NDST_REF_CHECKS_H

#include <stdint.h>
#include <unistd.h>

static uint32_t RefU32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* CRC-16/MODBUS eight bytes a step through eight tables (slicing by 8), the
 * fastest plain C way, as a trim of ours works it out. */
static int RefHeaderMatches(const unsigned char* header) {
  static uint16_t t[8][256];
  static int made;
  if (!made) {
    for (unsigned b = 0; b < 256; ++b) {
      uint16_t v = (uint16_t)b;
      for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (uint16_t)((v >> 1) ^ 0xA001) : v >> 1;
      t[0][b] = v;
    }
    for (int k = 1; k < 8; ++k)
      for (unsigned b = 0; b < 256; ++b)
        t[k][b] = (uint16_t)((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
    made = 1;
  }
  uint16_t crc = 0xFFFF;
  int i = 0;
  for (; i + 8 <= 0x15E; i += 8) {
    const unsigned char* p = header + i;
    crc = (uint16_t)(t[7][(p[0] ^ crc) & 0xFF] ^ t[6][(p[1] ^ (crc >> 8)) & 0xFF] ^ t[5][p[2]] ^
                     t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; i < 0x15E; ++i) crc = (uint16_t)((crc >> 8) ^ t[0][(crc ^ header[i]) & 0xFF]);
  return crc == (uint16_t)(header[0x15E] | header[0x15F] << 8);
}

/* Whether every part ends inside kept; reads the file allocation table. */
static int RefLayoutFits(int fd, const unsigned char* header, uint32_t kept) {
  static const int fields[][2] = {{0x20, 0x2C}, {0x30, 0x3C}, {0x40, 0x44},
                                  {0x48, 0x4C}, {0x50, 0x54}, {0x58, 0x5C}};
  for (unsigned i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    const uint64_t offset = RefU32(header + fields[i][0]), size = RefU32(header + fields[i][1]);
    if (offset && size && offset + size > kept) return 0;
  }
  const uint32_t banner = RefU32(header + 0x68);
  if (banner && (uint64_t)banner + 0x840 > kept) return 0;
  const uint32_t fat = RefU32(header + 0x48), fatSize = RefU32(header + 0x4C) / 8 * 8;
  unsigned char table[4096];
  for (uint32_t done = 0; fat && done < fatSize;) {
    const size_t want = fatSize - done < sizeof table ? fatSize - done : sizeof table;
    const ssize_t got = pread(fd, table, want, (off_t)fat + done);
    if (got <= 0) return 0;
    for (ssize_t i = 0; i + 8 <= got; i += 8) {
      const uint32_t start = RefU32(table + i), end = RefU32(table + i + 4);
      if (start && end > start && end > kept) return 0;
    }
    done += (uint32_t)got;
  }
  return 1;
}

#endif
