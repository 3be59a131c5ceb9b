// MD5 and SHA-1 from the system's BCrypt.
#include "platform/Digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/Crc32.h"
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
      provider_.reset(provider, [](void* p) { BCryptCloseAlgorithmProvider(p, 0); });
      status = BCryptCreateHash(provider, &hash_, nullptr, 0, nullptr, 0, 0);
    }
    if (status < 0)
      throw EOSError(std::string("The system offers no ") + name + " (BCrypt status " +
                     std::to_string(static_cast<unsigned long>(status)) + ").");
  }
  Hash(const Hash& other) : provider_(other.provider_) {
    if (BCryptDuplicateHash(other.hash_, &hash_, nullptr, 0, 0) < 0)
      throw EOSError("BCryptDuplicateHash failed.");
  }
  ~Hash() {
    if (hash_) BCryptDestroyHash(hash_);
  }
  Hash& operator=(const Hash&) = delete;

  void Update(const unsigned char* bytes, size_t count) {
    while (count > 0) {
      const ULONG n = static_cast<ULONG>(std::min<size_t>(count, 1u << 30));
      if (BCryptHashData(hash_, const_cast<PUCHAR>(bytes), n, 0) < 0)
        throw EOSError("BCryptHashData failed.");
      bytes += n;
      count -= n;
    }
  }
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

struct TDigests::Impl {
  uint32_t crc = 0;
  Hash md5{BCRYPT_MD5_ALGORITHM, "MD5"};
  Hash sha1{BCRYPT_SHA1_ALGORITHM, "SHA-1"};
};

TDigests::TDigests() : impl_(new Impl) {}

TDigests::TDigests(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TDigests::~TDigests() = default;

std::unique_ptr<TDigests> TDigests::Clone() const {
  return std::unique_ptr<TDigests>(new TDigests(std::make_unique<Impl>(*impl_)));
}

void TDigests::Update(const void* data, size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  impl_->crc = Crc32(impl_->crc, bytes, count);
  impl_->md5.Update(bytes, count);
  impl_->sha1.Update(bytes, count);
}

TDigestSet TDigests::Finish() {
  return {Crc32Digits(impl_->crc), impl_->md5.Finish(16), impl_->sha1.Finish(20)};
}

}  // namespace platform
