#include "core/NDSRom.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/RomLayout.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/Strings.h"

namespace {

std::string FieldText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

constexpr size_t kBlock = 1 << 20;

const char kChangedMessage[] = "changed by another program while it was trimmed";

// Compared a piece at a time: memcmp runs at the speed of memory, and only a
// piece that differs is counted byte by byte.
constexpr size_t kFillBlock = 64 * 1024;

// 0xFF fill to compare with and to pad with.
const uint8_t* FillBlock() {
  static const std::vector<uint8_t> fill(kBlock, 0xFF);
  return fill.data();
}

// The bytes in p[0, n) that are not 0xFF; *first gets the index of the
// first of them, when there is one and *first is still -1.
int64_t CountNotFill(const uint8_t* p, size_t n, int64_t* first) {
  int64_t count = 0;
  for (size_t at = 0; at < n; at += kFillBlock) {
    const size_t m = std::min(n - at, kFillBlock);
    if (std::memcmp(p + at, FillBlock(), m) == 0) continue;
    for (size_t k = at; k < at + m; ++k) {
      if (p[k] == 0xFF) continue;
      if (*first < 0) *first = static_cast<int64_t>(k);
      ++count;
    }
  }
  return count;
}

// Writes count bytes of 0xFF at the stream's position.
void WriteFill(platform::TFileStream& stream, int64_t count) {
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(count, kBlock));
    stream.WriteBuffer(FillBlock(), n);
    count -= static_cast<int64_t>(n);
  }
}

}  // namespace

TNDSRom::TNDSRom(const std::string& fileName, bool readOnly)
    : TNDSRom(fileName,
              readOnly ? platform::OpenMode::kOpenReadDenyWrite
                       : platform::OpenMode::kOpenReadWriteDenyWrite,
              false) {}

TNDSRom::TNDSRom(const std::string& fileName, platform::OpenMode mode, bool knownPlainFile,
                 platform::FileInFolder at) {
  // A name that trimming changes names another entry, one nobody listed.
  if (platform::HasOuterBlanks(fileName))
    FStream.emplace(platform::Trim(fileName), mode, false);
  else
    FStream.emplace(fileName, mode, knownPlainFile, at);
  // Short files leave the rest of each copy zero.
  FStream->Seek(0);
  FStream->Read(FHeader.data(), FHeader.size());
  if (FHeader[rom::kUnitCode] & 0x02) {
    uint8_t total[4] = {};
    FStream->Seek(rom::kTotalUsedSize);
    FStream->Read(total, sizeof total);
    FTotalUsedSize = rom::LoadU32(total);
  }
  FSizeAtOpen = FStream->Size();
}

bool TNDSRom::HasBanner() const {
  const uint32_t bannerOffset = rom::LoadU32(&FHeader[rom::kBannerOffset]);
  return bannerOffset != 0 && bannerOffset < FSizeAtOpen;
}

void TNDSRom::GetBanner(TRomBanner& banner) const {
  if (!FBannerRead) {
    // Left unset until now: most ROMs of a batch never need it.
    FBanner.fill(0);
    if (HasBanner()) {
      FStream->Seek(rom::LoadU32(&FHeader[rom::kBannerOffset]));
      FStream->Read(FBanner.data(), FBanner.size());
    }
    FBannerRead = true;
  }
  banner = FBanner;
}

TNDSRom::~TNDSRom() = default;

std::string TNDSRom::HeaderTitle() const {
  return FieldText(&FHeader[rom::kTitle], 12);
}

std::string TNDSRom::GameCode() const {
  return FieldText(&FHeader[rom::kGameCode], 4);
}

int32_t TNDSRom::UsedSize() const {
  return rom::UsedSizeOf(rom::LoadU32(&FHeader[rom::kUsedSize]), FHeader[rom::kUnitCode],
                         FTotalUsedSize);
}

int64_t TNDSRom::Target() const {
  uint32_t target = static_cast<uint32_t>(UsedSize());
  if (FSecureTrim) target += static_cast<uint32_t>(kSecureMargin);
  return static_cast<int32_t>(target);
}

bool TNDSRom::TargetUsable() const {
  return UsedSize() >= static_cast<int32_t>(kHeaderSize) && Target() >= 0;
}

bool TNDSRom::IsRomImage() const {
  return FIgnoreHeaderChecksum ||
         rom::HeaderChecksum(FHeader.data()) == rom::StoredHeaderChecksum(FHeader.data());
}

const std::string& TNDSRom::TrimRefusal() const {
  if (FRefusalKnown) return FRefusal;
  FRefusalKnown = true;
  FRefusal = FIgnoreHeaderChecksum ? std::string() : rom::HeaderChecksumRefusal(FHeader.data());
  if (!FRefusal.empty()) return FRefusal;
  if (UsedSize() < static_cast<int32_t>(kHeaderSize)) return FRefusal = rom::kSmallUsedSizeMessage;
  if (Target() < 0)
    return FRefusal =
               platform::Format("its header's used size 0x%x leaves no size a trim may cut to",
                                {int64_t{rom::LoadU32(&FHeader[rom::kUsedSize])}});
  // Only where there is something to cut is the image's layout read.
  if (Target() >= FileSize()) return FRefusal;
  if (rom::KeepsSaveInImage(FHeader.data())) return FRefusal = rom::kSaveInImageMessage;
  const uint32_t bannerOffset = rom::LoadU32(&FHeader[rom::kBannerOffset]);
  // The banner the names need serves the check too: one read for both.
  const rom::ReadAt read = [&](int64_t at, void* buffer, size_t count) -> size_t {
    if (at == bannerOffset && count <= kBannerSize && HasBanner()) {
      TRomBanner banner;
      GetBanner(banner);
      std::memcpy(buffer, banner.data(), count);
      return count;
    }
    FStream->Seek(at);
    return FStream->Read(buffer, count);
  };
  FRefusal = rom::LayoutRefusal(FHeader.data(), Target(), UsedSize(), FSecureTrim, read);
  return FRefusal;
}

bool TNDSRom::CutsSignature() const {
  if (FSignatureCut >= 0) return FSignatureCut == 1;
  FSignatureCut = 0;
  if (FSecureTrim || !TargetUsable()) return false;
  const int64_t from = std::max<int64_t>(rom::LoadU32(&FHeader[rom::kUsedSize]), Target());
  const int64_t end = std::min<int64_t>(
      int64_t{rom::LoadU32(&FHeader[rom::kUsedSize])} + rom::kSignatureSize, FileSize());
  if (from >= end) return false;
  uint8_t bytes[rom::kSignatureSize];
  FStream->Seek(from);
  const size_t got = FStream->Read(bytes, static_cast<size_t>(end - from));
  FSignatureCut = rom::IsFill(bytes, got) ? 0 : 1;
  return FSignatureCut == 1;
}

TTrimResult TNDSRom::PlanTrimInPlace() const {
  if (!TrimRefusal().empty()) return trFailed;
  return Target() >= FileSize() ? trAlreadyTrimmed : trOK;
}

TTrimResult TNDSRom::PlanTrimToFile() const {
  if (!TrimRefusal().empty()) return trFailed;
  const int64_t size = FileSize();
  if (Target() < size) return trOK;
  return Target() == size ? trAlreadyTrimmed : trFailed;
}

std::string TNDSRom::ShortCopyRefusal() const {
  if (!TrimRefusal().empty() || Target() <= FileSize()) return "";
  return FSecureTrim ? "it is shorter than its size in use with the 512 bytes for download play: "
                       "nothing was written"
                     : "it is shorter than its size in use: nothing was written";
}

int64_t TNDSRom::PlannedSize(bool inPlace) const {
  const int64_t size = FileSize();
  if (!TrimRefusal().empty()) return inPlace ? size : -1;
  return Target() < size ? Target() : size;
}

TTrimResult TNDSRom::TrimInPlace() {
  if (!TrimRefusal().empty()) return trFailed;
  const int64_t target = Target();
  if (target >= FStream->Size()) return trAlreadyTrimmed;
  // Right before the cut, the file must still hold a byte at the target: a
  // program that ignores our locks may have cut it since it was opened, and
  // moving the end would then add zeros. Without the margin the bytes read
  // are the signature's, which tell whether the cut loses it.
  const bool atSignature =
      !FSecureTrim && FSignatureCut < 0 && rom::LoadU32(&FHeader[rom::kUsedSize]) == target;
  uint8_t probe[rom::kSignatureSize];
  FStream->Seek(target);
  const size_t got = FStream->Read(probe, atSignature ? sizeof probe : 1);
  if (got == 0) {
    FRefusal = kChangedMessage;
    return trFailed;
  }
  if (atSignature) FSignatureCut = rom::IsFill(probe, got) ? 0 : 1;
  FStream->SetSize(target);
  if (platform::kFlushEachFile) FStream->Flush();
  return trOK;
}

TTrimResult TNDSRom::TrimToFile(const std::string& destination, platform::NameUse seen,
                                platform::FileInFolder at) {
  if (!TrimRefusal().empty()) return trFailed;
  const int64_t target = Target();
  const int64_t size = FStream->Size();
  // The copy gets the destination's name only when it is complete: a full
  // disk, an error or a kill leaves a file that was there as it was.
  platform::TReplacementFile dest(destination, platform::LinkAtName::kReplace, seen, at);
  // A file shorter than its target is no trimmed ROM: nothing is written.
  if (target > size) return trFailed;
  CopyStart(dest.Stream(), target, target);
  dest.Commit(platform::kFlushEachFile);
  return target < size ? trOK : trAlreadyTrimmed;
}

void TNDSRom::CopyStart(platform::TFileStream& dest, int64_t count, int64_t total) {
  FStream->Seek(0);
  // Where the file system shares blocks, the copy costs what it adds; a
  // full disk still fails before any of that is written. Elsewhere all of
  // it is reserved before the first byte. A clone leaves both streams at
  // count, a refused one both where they were.
  const bool shared = dest.CloneFrom(*FStream, count);
  dest.Reserve(total);
  if (!shared) dest.CopyFrom(*FStream, count);
}

bool TNDSRom::CopyIsAt(const std::string& path, bool restore, bool sizesOnly) const {
  const int64_t size = restore ? Capacity() : PlannedSize(false);
  if (size < 0) return false;
  const int64_t fromSource = std::min(size, FileSize());
  try {
    platform::TFileStream there(path, platform::OpenMode::kOpenReadDenyWrite);
    if (there.Size() != size) return false;
    if (sizesOnly) return true;
    // Kept for the batch: a new pair of buffers each file would cost their
    // pages afresh.
    static thread_local std::vector<uint8_t> ours(kBlock), theirs(kBlock);
    FStream->Seek(0);
    for (int64_t at = 0; at < size;) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(size - at, kBlock));
      // Behind the source's own bytes a restored copy holds fill.
      size_t mine = 0;
      if (at < fromSource)
        mine = FStream->Read(ours.data(),
                             static_cast<size_t>(std::min<int64_t>(want, fromSource - at)));
      if (at + static_cast<int64_t>(mine) < fromSource && mine < want) return false;
      std::fill(ours.begin() + static_cast<std::ptrdiff_t>(mine),
                ours.begin() + static_cast<std::ptrdiff_t>(want), uint8_t{0xFF});
      if (there.Read(theirs.data(), want) != want ||
          std::memcmp(ours.data(), theirs.data(), want) != 0)
        return false;
      at += static_cast<int64_t>(want);
    }
    return true;
  } catch (const platform::EPlatformError&) {
    // What cannot be read there is no copy of ours: it is written anew.
    return false;
  }
}

TCutReport TNDSRom::ExamineCut() const {
  TCutReport cut;
  if (!TargetUsable()) return cut;
  cut.from = Target();
  int64_t end = FStream->Size();
  if (cut.from >= end) return cut;
  std::vector<uint8_t> buffer;
  for (int64_t at = cut.from; at < end;) {
    const int64_t data = FStream->NextData(at);
    if (data > at) {
      // A hole: zeros, every one of them.
      if (cut.firstNotFill < 0) cut.firstNotFill = at;
      cut.notFill += data - at;
      at = data;
      continue;
    }
    int64_t hole = FStream->NextHole(at);
    if (hole <= at) hole = end;
    // One buffer for the whole cut, read in large blocks front to back.
    if (buffer.empty()) buffer.resize(static_cast<size_t>(std::min<int64_t>(end - at, kBlock)));
    FStream->Seek(at);
    while (at < hole) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(hole - at, buffer.size()));
      const size_t got = FStream->Read(buffer.data(), want);
      if (got == 0) break;
      int64_t first = -1;
      cut.notFill += CountNotFill(buffer.data(), got, &first);
      if (cut.firstNotFill < 0 && first >= 0) cut.firstNotFill = at + first;
      at += static_cast<int64_t>(got);
    }
    // Shorter than it was (another program cut it): the cut ends there.
    if (at < hole) end = at;
  }
  cut.length = end - cut.from;
  return cut;
}

int64_t TNDSRom::Capacity() const {
  return rom::CapacityOf(FHeader[rom::kCapacity]);
}

std::string TNDSRom::RestoreRefusal() const {
  if (!FIgnoreHeaderChecksum) {
    std::string notRom = rom::HeaderChecksumRefusal(FHeader.data());
    if (!notRom.empty()) return notRom;
  }
  return rom::RestoreRefusal(UsedSize(), FHeader[rom::kCapacity], FStream->Size());
}

TTrimResult TNDSRom::PlanRestore() const {
  if (!RestoreRefusal().empty()) return trFailed;
  return FStream->Size() == Capacity() ? trAlreadyTrimmed : trOK;
}

TTrimResult TNDSRom::RestoreInPlace() {
  const TTrimResult plan = PlanRestore();
  if (plan != trOK) return plan;
  const int64_t size = FStream->Size();
  const int64_t capacity = Capacity();
  try {
    FStream->Seek(size);
    WriteFill(*FStream, capacity - size);
  } catch (const std::exception& e) {
    // The file stays whole: what was added goes again before the error is
    // told.
    try {
      FStream->SetSize(size);
    } catch (const std::exception& undo) {
      throw platform::EWriteError(std::string(e.what()) + " It could not be cut back to its " +
                                  std::to_string(size) + " bytes: " + undo.what());
    }
    throw;
  }
  if (platform::kFlushEachFile) FStream->Flush();
  return FStream->Size() == capacity ? trOK : trFailed;
}

TTrimResult TNDSRom::RestoreToFile(const std::string& destination, platform::NameUse seen,
                                   platform::FileInFolder at) {
  const TTrimResult plan = PlanRestore();
  if (plan == trFailed) return plan;
  const int64_t size = FStream->Size();
  const int64_t capacity = Capacity();
  // As a trimmed copy: the destination's name only once it is complete.
  platform::TReplacementFile dest(destination, platform::LinkAtName::kReplace, seen, at);
  CopyStart(dest.Stream(), size, capacity);
  WriteFill(dest.Stream(), capacity - size);
  dest.Commit(platform::kFlushEachFile);
  return plan;
}

namespace rom {

const char kSmallUsedSizeMessage[] =
    "no ROM image: the size in use its header gives is below 512 bytes";

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t UsedSizeOf(uint32_t ndsUsed, uint8_t unitCode, uint32_t totalUsed) {
  // A DSi-enhanced or DSi-only image keeps its DSi area behind the NDS part;
  // cutting at the NDS size would lose its DSi mode.
  if ((unitCode & 0x02) && totalUsed > ndsUsed) return static_cast<int32_t>(totalUsed);
  return static_cast<int32_t>(ndsUsed);
}

int64_t CapacityOf(uint8_t capacityByte) {
  // 128 KiB << 13 is 1 GiB; no DS card holds more, and a header that says
  // so would have a restore write gigabytes of fill.
  if (capacityByte > kLargestCapacityByte) return -1;
  return int64_t{128 * 1024} << capacityByte;
}

std::string RestoreRefusal(int32_t usedSize, uint8_t capacityByte, int64_t fileSize) {
  if (usedSize < static_cast<int32_t>(kHeaderSize)) return kSmallUsedSizeMessage;
  const int64_t capacity = CapacityOf(capacityByte);
  if (capacity < 0)
    return platform::Format(
        "its header's capacity byte (0x%x) is 0x%x: a capacity beyond 1 GiB, more than any "
        "DS card holds",
        {int64_t{kCapacity}, int64_t{capacityByte}});
  if (fileSize > capacity)
    return "the file (" + std::to_string(fileSize) + " bytes) is larger than its capacity (" +
           std::to_string(capacity) + " bytes)";
  if (fileSize < usedSize)
    return "the file (" + std::to_string(fileSize) + " bytes) is shorter than the size in use (" +
           std::to_string(usedSize) + " bytes): the image is incomplete";
  return std::string();
}

}  // namespace rom
