// Checksums of a 512 MiB image ÷ sha1sum and md5sum of the same bytes, one
// after the other: the image at its capacity, on two cores and on one (both
// sides held to the same processors), and the same image trimmed to
// 256 MiB, whose restored checksums are those of the whole image again (its
// fill hashed, never written).
#include <sched.h>

#include <memory>

#include "lines/Lines.h"

namespace ndst_bench {

namespace {

struct ChecksumImages {
  bool made = false;
  std::string whole, trimmed;  // 512 MiB at its capacity; its first 256 MiB
  std::string md5, sha1;       // of the whole image, as md5sum and sha1sum give them
};

// The first word of what a tool printed.
std::string FirstWord(const std::string& path) {
  std::string text = Tail(path, 256);
  return text.substr(0, text.find(' '));
}

void MakeChecksumImagesOnce(const Setup& s, ChecksumImages& images) {
  if (images.made) return;
  constexpr off_t kWhole = off_t{512} << 20, kTrimmed = off_t{256} << 20;
  constexpr uint32_t kUsed = 200u << 20;
  images.whole = s.shm + "/checksums-512.nds";
  images.trimmed = s.shm + "/checksums-256.nds";
  // 128 KiB << 12: a 512 MiB chip.
  MakeRomImage(images.whole, kWhole, kUsed, 12);
  MakeRomImage(images.trimmed, kTrimmed, kUsed, 12);
  Check(Start({s.sha1sum, images.whole}, s.out, s.err), "sha1sum", s);
  images.sha1 = FirstWord(s.out);
  Check(Start({s.md5sum, images.whole}, s.out, s.err), "md5sum", s);
  images.md5 = FirstWord(s.out);
  images.made = true;
}

// Holds the runner, and so the programs it starts, to the first count
// processors it may use while it lives.
class Pinned {
 public:
  explicit Pinned(int count) {
    if (count == 0 || sched_getaffinity(0, sizeof was_, &was_) != 0) return;
    cpu_set_t to;
    CPU_ZERO(&to);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
      if (CPU_ISSET(cpu, &was_)) {
        CPU_SET(cpu, &to);
        ++taken;
      }
    pinned_ = sched_setaffinity(0, sizeof to, &to) == 0;
  }
  ~Pinned() {
    if (pinned_) sched_setaffinity(0, sizeof was_, &was_);
  }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;

 private:
  cpu_set_t was_;
  bool pinned_ = false;
};

// Why the runner cannot be held to count processors, or nothing.
std::string CannotPin(int count) {
  cpu_set_t may;
  if (sched_getaffinity(0, sizeof may, &may) != 0) return "the processors cannot be asked";
  if (CPU_COUNT(&may) < count)
    return "needs " + std::to_string(count) + " processors, " + std::to_string(CPU_COUNT(&may)) +
           " are there";
  return std::string();
}

}  // namespace

void AddChecksumLines(const Setup& s, std::vector<Workload>& lines) {
  auto checksumImages = std::make_shared<ChecksumImages>();
  // The floor on two cores is md5sum alone (about 0.55): SHA-1 beside it
  // costs nothing more. On one core the two digests take turns.
  const struct {
    bool trimmed;
    int cores;  // 0: as many as the runner has
    double goal;
    const char* label;
  } kinds[] = {
      {false, 2, 0.58, "checksums, 512 MiB image ÷ sha1sum + md5sum one after the other, 2 cores"},
      {false, 1, 0.80, "checksums, 512 MiB image ÷ sha1sum + md5sum one after the other, 1 core"},
      {true, 0, 1.0,
       "checksums, 256 MiB trimmed, restored to 512 MiB ÷ sha1sum + md5sum of the 512 MiB"},
  };
  for (const auto& kind : kinds) {
    const bool trimmed = kind.trimmed;
    const int cores = kind.cores;
    Workload w;
    w.label = kind.label;
    w.goal = kind.goal;
    w.prepare = [=] { return CannotPin(cores); };
    w.before = [=] { MakeChecksumImagesOnce(s, *checksumImages); };
    w.runFirst = [=] {
      const ChecksumImages& images = *checksumImages;
      Pinned pinned(cores);
      const Run ours =
          Start({s.cli, "--checksums", trimmed ? images.trimmed : images.whole}, s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      // The restored checksums: those of the whole image.
      ExpectInOutput(s, " md5 " + images.md5 + " sha1 " + images.sha1 + ";", "ndstolvane-cli");
      return ours.ms;
    };
    w.runSecond = [=] {
      const ChecksumImages& images = *checksumImages;
      Pinned pinned(cores);
      const Run sha1 = Start({s.sha1sum, images.whole}, s.out, s.err);
      Check(sha1, "sha1sum", s);
      ExpectInOutput(s, images.sha1, "sha1sum");
      const Run md5 = Start({s.md5sum, images.whole}, s.out, s.err);
      Check(md5, "md5sum", s);
      ExpectInOutput(s, images.md5, "md5sum");
      return sha1.ms + md5.ms;
    };
    lines.push_back(w);
  }
}

}  // namespace ndst_bench
