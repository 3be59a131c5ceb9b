#include "platform/Digest.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Crc32.h"
#include "platform/Hash.h"
#include "platform/Md5.h"

namespace platform {

namespace {

// Pieces smaller than this are hashed on the caller's thread alone: handing
// them over would cost more than it saves.
constexpr size_t kSideWork = 64 * 1024;
constexpr size_t kFillBlock = 64 * 1024;

// A second thread that runs one job at a time for its owner, started on
// first use. Where no thread can be had, jobs run on the caller's.
class SideLane {
 public:
  SideLane() = default;
  SideLane(const SideLane&) = delete;
  SideLane& operator=(const SideLane&) = delete;
  ~SideLane() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // The job must stay valid until Wait() returns.
  void Start(std::function<void()> job) {
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Loop(); });
      } catch (const std::system_error&) {
        job();
        return;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = std::move(job);
      busy_ = true;
    }
    wake_.notify_all();
  }

  // Until the job has run; raises what it raised.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return busy_ || stop_; });
      if (!busy_) return;
      std::function<void()> job = std::move(job_);
      lock.unlock();
      try {
        job();
      } catch (...) {
        lock.lock();
        error_ = std::current_exception();
        lock.unlock();
      }
      lock.lock();
      busy_ = false;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::function<void()> job_;
  std::exception_ptr error_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

// Runs side on the lane and here on this thread, and returns when both are
// done; side's data must outlive both, so the lane is waited for whatever
// here raises.
template <typename Here>
void SideBySide(SideLane& lane, std::function<void()> side, Here here) {
  lane.Start(std::move(side));
  try {
    here();
  } catch (...) {
    try {
      lane.Wait();
    } catch (...) {
    }
    throw;
  }
  lane.Wait();
}

}  // namespace

struct TDigests::Impl {
  Impl() = default;
  Impl(const Impl& other) : crc(other.crc), md5(other.md5), sha1(other.sha1) {}

  // Until the lane's MD5 of the last piece is done.
  void Settle() {
    if (!pending) return;
    pending = false;
    lane.Wait();
  }

  uint32_t crc = 0;
  // MD5 is the slower of the three: it has the lane to itself.
  TMd5 md5;
  THash sha1;
  SideLane lane;
  bool pending = false;  // the lane is hashing the last piece fed
};

TDigests::TDigests() : impl_(new Impl) {}

TDigests::TDigests(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TDigests::~TDigests() {
  try {
    impl_->Settle();
  } catch (...) {
  }
}

std::unique_ptr<TDigests> TDigests::Clone() const {
  impl_->Settle();
  return std::unique_ptr<TDigests>(new TDigests(std::make_unique<Impl>(*impl_)));
}

void TDigests::Update(const void* data, size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  Impl& d = *impl_;
  d.Settle();
  if (count < kSideWork) {
    d.crc = Crc32(d.crc, bytes, count);
    d.md5.Update(bytes, count);
    d.sha1.Update(bytes, count);
    return;
  }
  // MD5 goes on on the lane after this returns, while the caller reads the
  // next piece into another buffer.
  d.lane.Start([&d, bytes, count] { d.md5.Update(bytes, count); });
  d.pending = true;
  try {
    d.sha1.Update(bytes, count);
    d.crc = Crc32(d.crc, bytes, count);
  } catch (...) {
    try {
      d.Settle();
    } catch (...) {
    }
    throw;
  }
}

void TDigests::UpdateFill(unsigned char byte, uint64_t count) {
  Impl& d = *impl_;
  d.Settle();
  d.crc = Crc32Fill(d.crc, byte, count);
  if (count == 0) return;
  const std::vector<unsigned char> fill(static_cast<size_t>(std::min<uint64_t>(count, kFillBlock)),
                                        byte);
  auto feed = [&](auto& hash) {
    for (uint64_t left = count; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, fill.size()));
      hash.Update(fill.data(), n);
      left -= n;
    }
  };
  if (count < kSideWork) {
    feed(d.md5);
    feed(d.sha1);
    return;
  }
  SideBySide(
      d.lane, [&] { feed(d.md5); }, [&] { feed(d.sha1); });
}

TDigestSet TDigests::Finish() {
  impl_->Settle();
  return {Crc32Digits(impl_->crc), impl_->md5.Finish(), impl_->sha1.Finish()};
}

}  // namespace platform
