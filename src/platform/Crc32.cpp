// Slicing-by-8 over three lanes at once: each lane's lookups depend on its
// own previous result only, so the processor works on all three together,
// and the lanes are joined by shifting the earlier ones past the later ones'
// bytes. About as fast as zlib's CRC, with tables made by the compiler: no
// work at start-up, nothing to initialise across threads.
#include "platform/Crc32.h"

namespace platform {

namespace {

constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;
constexpr size_t kLane = 1024;

struct Tables {
  // slice[k][b]: byte b followed by k zero bytes.
  uint32_t slice[8][256];
  // shift[k][b]: the register (b << 8k) run over kLane zero bytes. A CRC
  // register over zeros is linear in its start, so four lookups do it.
  uint32_t shift[4][256];
};

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t r = b;
    for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ (kReflectedPolynomial & (0u - (r & 1u)));
    t.slice[0][b] = r;
  }
  for (int k = 1; k < 8; ++k)
    for (int b = 0; b < 256; ++b)
      t.slice[k][b] = (t.slice[k - 1][b] >> 8) ^ t.slice[0][t.slice[k - 1][b] & 0xFF];
  uint32_t basis[32] = {};
  for (int bit = 0; bit < 32; ++bit) {
    uint32_t r = uint32_t{1} << bit;
    for (size_t n = 0; n < kLane; ++n) r = (r >> 8) ^ t.slice[0][r & 0xFF];
    basis[bit] = r;
  }
  for (int k = 0; k < 4; ++k)
    for (int b = 0; b < 256; ++b) {
      uint32_t r = 0;
      for (int bit = 0; bit < 8; ++bit)
        if ((b >> bit) & 1) r ^= basis[8 * k + bit];
      t.shift[k][b] = r;
    }
  return t;
}

constexpr Tables kTables = MakeTables();

// Little-endian whatever the machine; compilers make one load of it.
inline uint32_t Load32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t Step8(uint32_t r, const unsigned char* p) {
  const auto& t = kTables.slice;
  const uint32_t a = Load32(p) ^ r;
  const uint32_t b = Load32(p + 4);
  return t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
         t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
}

inline uint32_t ShiftPastLane(uint32_t r) {
  const auto& t = kTables.shift;
  return t[0][r & 0xFF] ^ t[1][(r >> 8) & 0xFF] ^ t[2][(r >> 16) & 0xFF] ^ t[3][r >> 24];
}

// A map of the register that is linear but for a constant: r -> M r ^ v,
// with M given by the images of the 32 single bits.
struct AffineMap {
  uint32_t column[32];
  uint32_t offset;
};

inline uint32_t Apply(const uint32_t (&column)[32], uint32_t r) {
  uint32_t out = 0;
  for (int bit = 0; r != 0; ++bit, r >>= 1)
    if (r & 1) out ^= column[bit];
  return out;
}

// second after first.
AffineMap Then(const AffineMap& first, const AffineMap& second) {
  AffineMap out;
  for (int bit = 0; bit < 32; ++bit) out.column[bit] = Apply(second.column, first.column[bit]);
  out.offset = Apply(second.column, first.offset) ^ second.offset;
  return out;
}

}  // namespace

uint32_t Crc32Fill(uint32_t crc, unsigned char byte, uint64_t count) {
  // One byte's step is (r >> 8) ^ table[r & 0xFF] ^ table[byte], linear in
  // r but for the last term: count of them are the step's count-th power,
  // made by squaring.
  AffineMap step;
  for (int bit = 0; bit < 32; ++bit) {
    const uint32_t r = uint32_t{1} << bit;
    step.column[bit] = (r >> 8) ^ kTables.slice[0][r & 0xFF];
  }
  step.offset = kTables.slice[0][byte];
  uint32_t r = ~crc;
  for (; count != 0; count >>= 1) {
    if (count & 1) r = Apply(step.column, r) ^ step.offset;
    if (count > 1) step = Then(step, step);
  }
  return ~r;
}

uint32_t Crc32(uint32_t crc, const void* data, size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t r = ~crc;
  for (; count >= 3 * kLane; p += 3 * kLane, count -= 3 * kLane) {
    uint32_t a = r, b = 0, c = 0;
    for (size_t i = 0; i < kLane; i += 8) {
      a = Step8(a, p + i);
      b = Step8(b, p + kLane + i);
      c = Step8(c, p + 2 * kLane + i);
    }
    r = ShiftPastLane(ShiftPastLane(a) ^ b) ^ c;
  }
  for (; count >= 8; p += 8, count -= 8) r = Step8(r, p);
  for (; count > 0; ++p, --count) r = (r >> 8) ^ kTables.slice[0][(r ^ *p) & 0xFF];
  return ~r;
}

}  // namespace platform
