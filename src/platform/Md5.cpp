#include "platform/Md5.h"

#include <algorithm>
#include <cstring>

#include "platform/Digest.h"

namespace platform {

namespace {

// Little-endian whatever the machine; compilers make one load of it.
inline uint32_t Load32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t Rotate(uint32_t x, int by) {
  return (x << by) | (x >> (32 - by));
}

// The four rounds' steps. In the second, G's two halves share no bit, so
// they are added one at a time: the first does not wait for b.
#define NDST_MD5_F(a, b, c, d, k, s, t)        \
  a += ((d) ^ ((b) & ((c) ^ (d)))) + x[k] + t; \
  a = Rotate(a, s) + (b);
#define NDST_MD5_G(a, b, c, d, k, s, t) \
  a += (~(d) & (c)) + x[k] + t;         \
  a += (d) & (b);                       \
  a = Rotate(a, s) + (b);
#define NDST_MD5_H(a, b, c, d, k, s, t) \
  a += ((b) ^ (c) ^ (d)) + x[k] + t;    \
  a = Rotate(a, s) + (b);
#define NDST_MD5_I(a, b, c, d, k, s, t) \
  a += ((c) ^ ((b) | ~(d))) + x[k] + t; \
  a = Rotate(a, s) + (b);

}  // namespace

void TMd5::Blocks(const unsigned char* p, size_t blocks) {
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (; blocks > 0; --blocks, p += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = Load32(p + 4 * i);
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
    NDST_MD5_F(a, b, c, d, 0, 7, 0xd76aa478u)
    NDST_MD5_F(d, a, b, c, 1, 12, 0xe8c7b756u)
    NDST_MD5_F(c, d, a, b, 2, 17, 0x242070dbu)
    NDST_MD5_F(b, c, d, a, 3, 22, 0xc1bdceeeu)
    NDST_MD5_F(a, b, c, d, 4, 7, 0xf57c0fafu)
    NDST_MD5_F(d, a, b, c, 5, 12, 0x4787c62au)
    NDST_MD5_F(c, d, a, b, 6, 17, 0xa8304613u)
    NDST_MD5_F(b, c, d, a, 7, 22, 0xfd469501u)
    NDST_MD5_F(a, b, c, d, 8, 7, 0x698098d8u)
    NDST_MD5_F(d, a, b, c, 9, 12, 0x8b44f7afu)
    NDST_MD5_F(c, d, a, b, 10, 17, 0xffff5bb1u)
    NDST_MD5_F(b, c, d, a, 11, 22, 0x895cd7beu)
    NDST_MD5_F(a, b, c, d, 12, 7, 0x6b901122u)
    NDST_MD5_F(d, a, b, c, 13, 12, 0xfd987193u)
    NDST_MD5_F(c, d, a, b, 14, 17, 0xa679438eu)
    NDST_MD5_F(b, c, d, a, 15, 22, 0x49b40821u)
    NDST_MD5_G(a, b, c, d, 1, 5, 0xf61e2562u)
    NDST_MD5_G(d, a, b, c, 6, 9, 0xc040b340u)
    NDST_MD5_G(c, d, a, b, 11, 14, 0x265e5a51u)
    NDST_MD5_G(b, c, d, a, 0, 20, 0xe9b6c7aau)
    NDST_MD5_G(a, b, c, d, 5, 5, 0xd62f105du)
    NDST_MD5_G(d, a, b, c, 10, 9, 0x02441453u)
    NDST_MD5_G(c, d, a, b, 15, 14, 0xd8a1e681u)
    NDST_MD5_G(b, c, d, a, 4, 20, 0xe7d3fbc8u)
    NDST_MD5_G(a, b, c, d, 9, 5, 0x21e1cde6u)
    NDST_MD5_G(d, a, b, c, 14, 9, 0xc33707d6u)
    NDST_MD5_G(c, d, a, b, 3, 14, 0xf4d50d87u)
    NDST_MD5_G(b, c, d, a, 8, 20, 0x455a14edu)
    NDST_MD5_G(a, b, c, d, 13, 5, 0xa9e3e905u)
    NDST_MD5_G(d, a, b, c, 2, 9, 0xfcefa3f8u)
    NDST_MD5_G(c, d, a, b, 7, 14, 0x676f02d9u)
    NDST_MD5_G(b, c, d, a, 12, 20, 0x8d2a4c8au)
    NDST_MD5_H(a, b, c, d, 5, 4, 0xfffa3942u)
    NDST_MD5_H(d, a, b, c, 8, 11, 0x8771f681u)
    NDST_MD5_H(c, d, a, b, 11, 16, 0x6d9d6122u)
    NDST_MD5_H(b, c, d, a, 14, 23, 0xfde5380cu)
    NDST_MD5_H(a, b, c, d, 1, 4, 0xa4beea44u)
    NDST_MD5_H(d, a, b, c, 4, 11, 0x4bdecfa9u)
    NDST_MD5_H(c, d, a, b, 7, 16, 0xf6bb4b60u)
    NDST_MD5_H(b, c, d, a, 10, 23, 0xbebfbc70u)
    NDST_MD5_H(a, b, c, d, 13, 4, 0x289b7ec6u)
    NDST_MD5_H(d, a, b, c, 0, 11, 0xeaa127fau)
    NDST_MD5_H(c, d, a, b, 3, 16, 0xd4ef3085u)
    NDST_MD5_H(b, c, d, a, 6, 23, 0x04881d05u)
    NDST_MD5_H(a, b, c, d, 9, 4, 0xd9d4d039u)
    NDST_MD5_H(d, a, b, c, 12, 11, 0xe6db99e5u)
    NDST_MD5_H(c, d, a, b, 15, 16, 0x1fa27cf8u)
    NDST_MD5_H(b, c, d, a, 2, 23, 0xc4ac5665u)
    NDST_MD5_I(a, b, c, d, 0, 6, 0xf4292244u)
    NDST_MD5_I(d, a, b, c, 7, 10, 0x432aff97u)
    NDST_MD5_I(c, d, a, b, 14, 15, 0xab9423a7u)
    NDST_MD5_I(b, c, d, a, 5, 21, 0xfc93a039u)
    NDST_MD5_I(a, b, c, d, 12, 6, 0x655b59c3u)
    NDST_MD5_I(d, a, b, c, 3, 10, 0x8f0ccc92u)
    NDST_MD5_I(c, d, a, b, 10, 15, 0xffeff47du)
    NDST_MD5_I(b, c, d, a, 1, 21, 0x85845dd1u)
    NDST_MD5_I(a, b, c, d, 8, 6, 0x6fa87e4fu)
    NDST_MD5_I(d, a, b, c, 15, 10, 0xfe2ce6e0u)
    NDST_MD5_I(c, d, a, b, 6, 15, 0xa3014314u)
    NDST_MD5_I(b, c, d, a, 13, 21, 0x4e0811a1u)
    NDST_MD5_I(a, b, c, d, 4, 6, 0xf7537e82u)
    NDST_MD5_I(d, a, b, c, 11, 10, 0xbd3af235u)
    NDST_MD5_I(c, d, a, b, 2, 15, 0x2ad7d2bbu)
    NDST_MD5_I(b, c, d, a, 9, 21, 0xeb86d391u)
    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state_[0] = a;
  state_[1] = b;
  state_[2] = c;
  state_[3] = d;
}

#undef NDST_MD5_F
#undef NDST_MD5_G
#undef NDST_MD5_H
#undef NDST_MD5_I

void TMd5::Update(const unsigned char* bytes, size_t count) {
  if (count == 0) return;
  total_ += count;
  if (held_ > 0) {
    const size_t take = std::min(count, sizeof partial_ - held_);
    std::memcpy(partial_ + held_, bytes, take);
    held_ += take;
    bytes += take;
    count -= take;
    if (held_ < sizeof partial_) return;
    Blocks(partial_, 1);
    held_ = 0;
  }
  Blocks(bytes, count / 64);
  bytes += count & ~size_t{63};
  count &= 63;
  if (count > 0) std::memcpy(partial_, bytes, count);
  held_ = count;
}

std::string TMd5::Finish() {
  // 0x80, zeros up to 56 bytes past a block's start, the length in bits.
  const uint64_t bits = total_ * 8;
  unsigned char tail[128] = {0x80};
  const size_t pad = (held_ < 56 ? 56 : 120) - held_;
  for (int i = 0; i < 8; ++i) tail[pad + i] = static_cast<unsigned char>(bits >> (8 * i));
  Update(tail, pad + 8);
  unsigned char digest[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<unsigned char>(state_[i] >> (8 * j));
  return HexDigits(digest, sizeof digest);
}

}  // namespace platform
