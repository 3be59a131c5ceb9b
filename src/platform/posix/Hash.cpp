/*
 * Computes an MD5 or SHA-1 digest with nettle, fed piece by piece and returned as hex digits. The
 * kind set at construction picks the union member that all later calls use.
 */
#include "platform/Hash.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>

#include "platform/Digest.h"

namespace platform {

struct THash::Impl {
  HashKind kind;
  union {
    md5_ctx md5;
    sha1_ctx sha1;
  };
};

THash::THash(HashKind kind) : impl_(new Impl) {
  impl_->kind = kind;
  if (kind == HashKind::kMd5)
    md5_init(&impl_->md5);
  else
    sha1_init(&impl_->sha1);
}

// The contexts are plain data.
THash::THash(const THash& other) : impl_(new Impl(*other.impl_)) {}

THash::~THash() = default;

void THash::Update(const unsigned char* bytes, size_t count) {
  if (impl_->kind == HashKind::kMd5)
    md5_update(&impl_->md5, count, bytes);
  else
    sha1_update(&impl_->sha1, count, bytes);
}

std::string THash::Finish() {
  // Sized for the longer digest: SHA-1 fills 20 bytes, MD5 the first 16. Nettle's digest calls
  // also reset the context, so a later Update starts a new message.
  uint8_t digest[SHA1_DIGEST_SIZE];
  if (impl_->kind == HashKind::kMd5) {
    md5_digest(&impl_->md5, MD5_DIGEST_SIZE, digest);
    return HexDigits(digest, MD5_DIGEST_SIZE);
  }
  sha1_digest(&impl_->sha1, SHA1_DIGEST_SIZE, digest);
  return HexDigits(digest, SHA1_DIGEST_SIZE);
}

}  // namespace platform
