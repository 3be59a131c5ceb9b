#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileStream.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/System.h"

namespace platform {

int64_t TFileStream::CopyFrom(TFileStream& source, int64_t count) {
  constexpr int64_t kBuffer = 1 << 20;
  if (count == 0) {
    source.Seek(0);
    count = source.Size();
  }
  int64_t copied = KernelCopy(source, count);
  if (copied < count) {
    std::vector<char> buffer(static_cast<size_t>(std::min(count - copied, kBuffer)));
    int64_t begun = position_;  // the write-back asked for up to here
    while (copied < count) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(count - copied, buffer.size()));
      const size_t got = source.Read(buffer.data(), want);
      if (got == 0) break;
      WriteBuffer(buffer.data(), got);
      copied += static_cast<int64_t>(got);
      if (position_ - begun >= kWriteBackStep) {
        StartWriteBack(begun, position_ - begun);
        begun = position_;
      }
    }
  }
  if (copied < count)
    throw EReadError("Stream read error on \"" + ExpandFileName(source.fileName_) +
                     "\". The file ended after " + std::to_string(copied) + " of " +
                     std::to_string(count) + " bytes.");
  return copied;
}

namespace {

// The clock keeps two runs from trying the same names one after another.
unsigned long long Salt() {
  static const unsigned long long salt =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return salt;
}

// The extensions of the files whose copies are written under a hidden
// name: only such hidden names are taken for partial copies of ours.
bool CopiedExtension(std::string_view name) {
  return MatchesMask(name, "*.nds") || MatchesMask(name, "*.sav");
}

// The name part of path, shortened so that a hidden name made from it stays
// within name limits; its extension stays.
std::string ShortName(const std::string& path) {
  std::string name = ExtractFileName(path);
  if (name.size() > 96) {
    const std::string extension = CopiedExtension(name) ? name.substr(name.size() - 4) : "";
    size_t cut = 96 - extension.size();
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    name += extension;
  }
  return name;
}

}  // namespace

std::string TemporarySibling(const std::string& path, unsigned attempt) {
  return ExtractFilePath(path) + "." + ShortName(path) + ".part-" +
         std::to_string(ProcessNumber()) + "-" +
         std::to_string((Salt() + attempt * 7919ULL) % 1000000007ULL);
}

std::string RenamingSibling(const std::string& path, unsigned attempt) {
  return ExtractFilePath(path) + "." + ShortName(path) + ".renaming-" +
         std::to_string((Salt() + attempt * 7919ULL) % 1000000007ULL);
}

PartialName ParsePartialName(const std::string& name) {
  PartialName parsed;
  const size_t part = name.rfind(".part-");
  if (name.size() < 2 || name[0] != '.' || part == std::string::npos || part < 2 ||
      !CopiedExtension(std::string_view(name).substr(1, part - 1)))
    return parsed;
  const std::string tail = name.substr(part + 6);
  const size_t dash = tail.find('-');
  const auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 19 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (dash == std::string::npos) {
    // Written by runs from before the writer's number was in the name.
    parsed.ours = digits(tail);
    return parsed;
  }
  if (!digits(tail.substr(0, dash)) || !digits(tail.substr(dash + 1))) return parsed;
  parsed.ours = true;
  parsed.process = std::stoul(tail.substr(0, dash));
  return parsed;
}

}  // namespace platform
