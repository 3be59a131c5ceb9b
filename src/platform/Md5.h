// MD5 (RFC 1321), our own: plain C++ that compilers make faster than the
// libraries we link (nettle, BCrypt), and MD5 is the slowest of the
// checksums a collection is checked by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class TMd5 {
 public:
  void Update(const unsigned char* bytes, size_t count);
  // Lower-case hexadecimal digits of everything fed; call once, last.
  std::string Finish();

 private:
  void Blocks(const unsigned char* bytes, size_t blocks);

  uint32_t state_[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  uint64_t total_ = 0;  // bytes fed
  unsigned char partial_[64] = {};
  size_t held_ = 0;  // bytes of partial_ in use
};

}  // namespace platform
