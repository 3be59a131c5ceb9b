#include "platform/Digest.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <utility>

#include "platform/Crc32.h"

namespace platform {

struct TDigests::Impl {
  uint32_t crc = 0;
  md5_ctx md5;
  sha1_ctx sha1;
};

TDigests::TDigests() : impl_(new Impl) {
  md5_init(&impl_->md5);
  sha1_init(&impl_->sha1);
}

TDigests::TDigests(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TDigests::~TDigests() = default;

std::unique_ptr<TDigests> TDigests::Clone() const {
  return std::unique_ptr<TDigests>(new TDigests(std::make_unique<Impl>(*impl_)));
}

void TDigests::Update(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  impl_->crc = Crc32(impl_->crc, bytes, count);
  md5_update(&impl_->md5, count, bytes);
  sha1_update(&impl_->sha1, count, bytes);
}

TDigestSet TDigests::Finish() {
  uint8_t md5[MD5_DIGEST_SIZE];
  uint8_t sha1[SHA1_DIGEST_SIZE];
  md5_digest(&impl_->md5, sizeof md5, md5);
  sha1_digest(&impl_->sha1, sizeof sha1, sha1);
  return {Crc32Digits(impl_->crc), HexDigits(md5, sizeof md5), HexDigits(sha1, sizeof sha1)};
}

}  // namespace platform
