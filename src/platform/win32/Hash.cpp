// SHA-1 from the system's BCrypt.
#include "platform/Hash.h"

// bcrypt.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <memory>

#include "platform/Digest.h"
#include "platform/Errors.h"

namespace platform {

namespace {

// One hash of one algorithm. Copies share the provider, which stays open
// while any of them lives.
class Hash {
 public:
  Hash(const wchar_t* algorithm, const char* name) {
    BCRYPT_ALG_HANDLE provider = nullptr;
    NTSTATUS status = BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, 0);
    if (status >= 0) {
      // The shared pointer owns the provider from here on. If creating the hash then fails, the
      // throw below skips the destructor, but the member is still destroyed and closes it.
      provider_.reset(provider, [](void* p) { BCryptCloseAlgorithmProvider(p, 0); });
      status = BCryptCreateHash(provider, &hash_, nullptr, 0, nullptr, 0, 0);
    }
    if (status < 0)
      throw EOSError(std::string("The system offers no ") + name + " (BCrypt status " +
                     std::to_string(static_cast<unsigned long>(status)) + ").");
  }
  // Duplicates the running state, not just the handle: what was hashed so far counts for both, and
  // each can then take different bytes.
  Hash(const Hash& other) : provider_(other.provider_) {
    if (BCryptDuplicateHash(other.hash_, &hash_, nullptr, 0, 0) < 0)
      throw EOSError("BCryptDuplicateHash failed.");
  }
  // The body runs before the members go, so the hash is destroyed while its provider is still
  // open.
  ~Hash() {
    if (hash_) BCryptDestroyHash(hash_);
  }
  Hash& operator=(const Hash&) = delete;

  void Update(const unsigned char* bytes, size_t count) {
    while (count > 0) {
      // BCrypt takes a 32-bit count, so longer input goes in pieces of at most 1 GiB: 2.5 GiB is
      // hashed as 1, 1 and 0.5.
      const ULONG n = static_cast<ULONG>(std::min<size_t>(count, 1u << 30));
      if (BCryptHashData(hash_, const_cast<PUCHAR>(bytes), n, 0) < 0)
        throw EOSError("BCryptHashData failed.");
      bytes += n;
      count -= n;
    }
  }
  // The size must be the algorithm's own digest length and fit the 32-byte buffer. Finishing uses
  // up the hash: copy it first if more bytes are to follow.
  std::string Finish(ULONG size) {
    unsigned char digest[32] = {};
    if (BCryptFinishHash(hash_, digest, size, 0) < 0) throw EOSError("BCryptFinishHash failed.");
    return HexDigits(digest, size);
  }

 private:
  std::shared_ptr<void> provider_;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

struct THash::Impl {
  Impl(const wchar_t* algorithm, const char* name, ULONG size)
      : hash(algorithm, name), digestSize(size) {}
  Hash hash;
  ULONG digestSize;
};

THash::THash() : impl_(new Impl(BCRYPT_SHA1_ALGORITHM, "SHA-1", 20)) {}

THash::THash(const THash& other) : impl_(new Impl(*other.impl_)) {}

THash::~THash() = default;

void THash::Update(const unsigned char* bytes, size_t count) {
  impl_->hash.Update(bytes, count);
}

std::string THash::Finish() {
  return impl_->hash.Finish(impl_->digestSize);
}

}  // namespace platform
