#include "core/NDSRom.h"

#include <cstring>

#include "platform/Strings.h"

namespace {

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string FieldText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

TNDSRom::TNDSRom(const std::string& fileName, bool readOnly)
    : TNDSRom(fileName,
              readOnly ? platform::OpenMode::kOpenReadDenyWrite
                       : platform::OpenMode::kOpenReadWriteDenyWrite,
              false) {}

TNDSRom::TNDSRom(const std::string& fileName, platform::OpenMode mode, bool knownPlainFile)
    // A name that trimming changes names another entry, one nobody listed.
    : FStream(std::make_unique<platform::TFileStream>(
          platform::Trim(fileName), mode,
          knownPlainFile && platform::Trim(fileName) == fileName)) {
  // Short files leave the rest of each copy zero.
  FStream->Seek(0);
  FStream->Read(FHeader.data(), FHeader.size());
  if (FHeader[rom::kUnitCode] & 0x02) {
    uint8_t total[4] = {};
    FStream->Seek(rom::kTotalUsedSize);
    FStream->Read(total, sizeof total);
    FTotalUsedSize = LoadU32(total);
  }
  FSizeAtOpen = FStream->Size();
}

void TNDSRom::GetBanner(TRomBanner& banner) const {
  if (!FBannerRead) {
    const int32_t bannerOffset = static_cast<int32_t>(LoadU32(&FHeader[rom::kBannerOffset]));
    if (bannerOffset >= 0) {
      FStream->Seek(bannerOffset);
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
  const uint32_t used = LoadU32(&FHeader[rom::kUsedSize]);
  // A DSi-enhanced or DSi-only image keeps its DSi area behind the NDS part;
  // cutting at the NDS size would lose its DSi mode.
  if (FHeader[rom::kUnitCode] & 0x02) {
    if (FTotalUsedSize > used) return static_cast<int32_t>(FTotalUsedSize);
  }
  return static_cast<int32_t>(used);
}

int64_t TNDSRom::Target() const {
  uint32_t target = static_cast<uint32_t>(UsedSize());
  if (FSecureTrim) target += static_cast<uint32_t>(kSecureMargin);
  return static_cast<int32_t>(target);
}

bool TNDSRom::TargetUsable() const {
  return UsedSize() >= static_cast<int32_t>(kHeaderSize) && Target() >= 0;
}

TTrimResult TNDSRom::PlanTrimInPlace() const {
  if (!TargetUsable()) return trFailed;
  return Target() >= FileSize() ? trAlreadyTrimmed : trOK;
}

TTrimResult TNDSRom::PlanTrimToFile() const {
  if (!TargetUsable()) return trFailed;
  const int64_t size = FileSize();
  if (Target() < size) return trOK;
  return Target() == size ? trAlreadyTrimmed : trFailed;
}

int64_t TNDSRom::PlannedSize(bool inPlace) const {
  const int64_t size = FileSize();
  if (!TargetUsable()) return inPlace ? size : -1;
  return Target() < size ? Target() : size;
}

TTrimResult TNDSRom::TrimInPlace() {
  if (!TargetUsable()) return trFailed;
  const int64_t target = Target();
  if (target >= FStream->Size()) return trAlreadyTrimmed;
  FStream->SetSize(target);
  return FStream->Size() == target ? trOK : trFailed;
}

TTrimResult TNDSRom::TrimToFile(const std::string& destination) {
  if (!TargetUsable()) return trFailed;
  const int64_t target = Target();
  const int64_t size = FStream->Size();
  // The copy gets the destination's name only when it is complete: a full
  // disk, an error or a kill leaves a file that was there as it was.
  platform::TReplacementFile dest(destination);
  const int64_t destSize = target <= size ? target : size;
  dest.Stream().Reserve(destSize);
  dest.Stream().Seek(0);
  FStream->Seek(0);
  const int64_t copied = destSize == 0 ? 0 : dest.Stream().CopyFrom(*FStream, destSize);
  // A copy shorter than its target is no trimmed ROM: it never takes the name.
  if (copied != target) return trFailed;
  dest.Commit();
  return target < size ? trOK : trAlreadyTrimmed;
}
