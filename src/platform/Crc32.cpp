// Carry-less multiplication where the processor has it (x86-64 with
// PCLMULQDQ, asked at run time). Elsewhere, and for short pieces,
// slicing-by-8 over three lanes at once: each lane's lookups depend on its
// own previous result only, so the processor works on all three together,
// and the lanes are joined by shifting the earlier ones past the later ones'
// bytes. About as fast as zlib's CRC, with tables made by the compiler: no
// work at start-up, nothing to initialise across threads.
#include "platform/Crc32.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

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

namespace {

// The register run over the bytes by the tables.
uint32_t RunTables(uint32_t r, const unsigned char* p, size_t count) {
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
  return r;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NDST_CRC32_FOLDING 1

// Carry-less multiplication folds 64 bytes at a time into four 128-bit
// remainders, then into one, then down to 32 bits by Barrett reduction
// (Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ",
// with its constants for this polynomial, bits reflected): five to ten
// times the tables' speed. count: a multiple of 16, at least 64.
#define NDST_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

NDST_FOLDING_TARGET inline __m128i Load128(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One 128-bit remainder carried on past the bytes k is made for, over the
// next 16.
NDST_FOLDING_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

NDST_FOLDING_TARGET uint32_t RunFolding(uint32_t r, const unsigned char* p, size_t count) {
  const __m128i k1k2 = _mm_set_epi64x(0x00000001c6e41596, 0x0000000154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00000000ccaa009e, 0x00000001751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0000000163cd6124);
  const __m128i poly = _mm_set_epi64x(0x00000001f7011641, 0x00000001db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(static_cast<int>(r)));
  __m128i x2 = Load128(p + 16), x3 = Load128(p + 32), x4 = Load128(p + 48);
  for (p += 64, count -= 64; count >= 64; p += 64, count -= 64) {
    x1 = Fold(x1, k1k2, Load128(p));
    x2 = Fold(x2, k1k2, Load128(p + 16));
    x3 = Fold(x3, k1k2, Load128(p + 32));
    x4 = Fold(x4, k1k2, Load128(p + 48));
  }
  x1 = Fold(x1, k3k4, x2);
  x1 = Fold(x1, k3k4, x3);
  x1 = Fold(x1, k3k4, x4);
  for (; count >= 16; p += 16, count -= 16) x1 = Fold(x1, k3k4, Load128(p));
  // 128 bits to 64, then the 64 to 32.
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool CanFold() {
  static const bool can = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return can;
}
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t count) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t r = ~crc;
#ifdef NDST_CRC32_FOLDING
  // Below a few blocks the set-up costs more than the tables.
  constexpr size_t kWorthFolding = 256;
  if (count >= kWorthFolding && CanFold()) {
    const size_t folded = count & ~size_t{15};
    r = RunFolding(r, p, folded);
    p += folded;
    count -= folded;
  }
#endif
  return ~RunTables(r, p, count);
}

uint32_t Crc32ByTables(uint32_t crc, const void* data, size_t count) {
  return ~RunTables(~crc, static_cast<const unsigned char*>(data), count);
}

}  // namespace platform
