/*
 * Copies bytes between two open streams, with KernelCopy first and a read and write loop for what
 * it leaves, and builds a dotted ".part-" name in the folder of a given path.
 */
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"

namespace platform {

int64_t TFileStream::CopyFrom(TFileStream& source, int64_t count) {
  constexpr int64_t kBuffer = 1 << 20;
  // Zero asks for the whole source from its start, not for an empty copy.
  if (count == 0) {
    source.Seek(0);
    count = source.Size();
  }
  int64_t copied = KernelCopy(source, count);
  // The loop goes on from the bytes KernelCopy reports, so it relies on both streams standing just
  // past them.
  if (copied < count) {
    std::vector<char> buffer(static_cast<size_t>(std::min(count - copied, kBuffer)));
    while (copied < count) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(count - copied, buffer.size()));
      const size_t got = source.Read(buffer.data(), want);
      if (got == 0) break;
      WriteBuffer(buffer.data(), got);
      copied += static_cast<int64_t>(got);
    }
  }
  if (copied < count)
    throw EReadError("Stream read error on \"" + ExpandFileName(source.fileName_) +
                     "\". The file ended after " + std::to_string(copied) + " of " +
                     std::to_string(count) + " bytes.");
  return copied;
}

std::string TemporarySibling(const std::string& path, unsigned attempt) {
  // The clock keeps two runs from trying the same names one after another.
  static const unsigned long long salt =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string name = ExtractFileName(path);
  if (name.size() > 96) {
    // name[cut] is the first byte dropped. While it is a UTF-8 continuation byte, the cut moves
    // back: a three-byte character at 95 to 97 gives a cut at 95, so no character is split.
    size_t cut = 96;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return ExtractFilePath(path) + "." + name + ".part-" +
         std::to_string((salt + attempt * 7919ULL) % 1000000007ULL);
}

}  // namespace platform
