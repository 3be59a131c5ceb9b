#include "platform/Hash.h"

#include <nettle/sha1.h>

#include "platform/Digest.h"

namespace platform {

struct THash::Impl {
  sha1_ctx sha1;
};

THash::THash() : impl_(new Impl) {
  sha1_init(&impl_->sha1);
}

// The context is plain data.
THash::THash(const THash& other) : impl_(new Impl(*other.impl_)) {}

THash::~THash() = default;

void THash::Update(const unsigned char* bytes, size_t count) {
  sha1_update(&impl_->sha1, count, bytes);
}

std::string THash::Finish() {
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&impl_->sha1, SHA1_DIGEST_SIZE, digest);
  return HexDigits(digest, SHA1_DIGEST_SIZE);
}

}  // namespace platform
