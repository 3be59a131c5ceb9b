// One SHA-1 being worked out, for TDigests, which runs it beside MD5:
// nettle (linked in, with the processors' SHA instructions) on Linux, the
// system's BCrypt on Windows.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class THash {
 public:
  // Raises EOSError when the system offers no SHA-1.
  THash();
  // Goes on from the bytes other has been fed.
  THash(const THash& other);
  THash& operator=(const THash&) = delete;
  ~THash();

  void Update(const unsigned char* bytes, size_t count);
  // Lower-case hexadecimal digits of everything fed; call once, last.
  std::string Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
