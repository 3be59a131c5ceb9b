// CRC32, MD5 and SHA-1 of bytes fed in pieces: the three are worked out
// together, so a file is read once for all of them, and side by side, MD5 on
// a thread of its own while the caller's works out the other two, so they
// take about as long as the slowest alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Lower-case hexadecimal digits, as sha1sum and DAT files print them.
struct TDigestSet {
  std::string crc32;  // 8 digits
  std::string md5;    // 32 digits
  std::string sha1;   // 40 digits
};

class TDigests {
 public:
  // Raises EOSError when the system offers no MD5 or SHA-1.
  TDigests();
  ~TDigests();
  TDigests(const TDigests&) = delete;
  TDigests& operator=(const TDigests&) = delete;

  // Large pieces are still being hashed on the second thread when this
  // returns: data must stay as it is until the next call on this object
  // (or its end), so that the caller reads the next piece into another
  // buffer meanwhile.
  void Update(const void* data, size_t count);
  // As Update with count bytes of the value byte (0xFF fill): the CRC of
  // the run takes next to no time, the rest as long as one hash of it.
  void UpdateFill(unsigned char byte, uint64_t count);
  // A copy that goes on from the bytes fed so far: what two sequences with
  // the same start have in common is worked out once.
  std::unique_ptr<TDigests> Clone() const;
  // The digests of everything fed so far; call once, after the last Update.
  TDigestSet Finish();

 private:
  struct Impl;
  explicit TDigests(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

inline std::string HexDigits(const unsigned char* bytes, size_t count) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

inline std::string Crc32Digits(uint32_t crc) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
      static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
  return HexDigits(bytes, 4);
}

}  // namespace platform
