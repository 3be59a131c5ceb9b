// Checksums of a 512 MiB image ÷ sha1sum and md5sum of the same bytes, one
// after the other: the image at its capacity, and the same image trimmed to
// 256 MiB, whose restored checksums are those of the whole image again (its
// fill hashed, never written).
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

}  // namespace

void AddChecksumLines(const Setup& s, std::vector<Workload>& lines) {
  auto checksumImages = std::make_shared<ChecksumImages>();
  for (const bool trimmed : {false, true}) {
    Workload w;
    w.label = trimmed ? "checksums, 256 MiB trimmed, restored to 512 MiB ÷ sha1sum + md5sum "
                        "of the 512 MiB"
                      : "checksums, 512 MiB image ÷ sha1sum + md5sum, one after the other";
    w.goal = 1.0;
    w.before = [=] { MakeChecksumImagesOnce(s, *checksumImages); };
    w.runFirst = [=] {
      const ChecksumImages& images = *checksumImages;
      const Run ours =
          Start({s.cli, "--checksums", trimmed ? images.trimmed : images.whole}, s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      // The restored checksums: those of the whole image.
      ExpectInOutput(s, " md5 " + images.md5 + " sha1 " + images.sha1 + ";", "ndstolvane-cli");
      return ours.ms;
    };
    w.runSecond = [=] {
      const ChecksumImages& images = *checksumImages;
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
