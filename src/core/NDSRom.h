// One opened Nintendo DS ROM image: header and banner copies and the two trim
// operations. The only place that reads the ROM format.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileStream.h"

enum TTrimResult { trOK = 0, trFailed = 1, trAlreadyTrimmed = 2 };

constexpr size_t kHeaderSize = 512;
constexpr size_t kBannerSize = 0x840;
constexpr int32_t kSecureMargin = 512;

using TRomHeader = std::array<uint8_t, kHeaderSize>;
using TRomBanner = std::array<uint8_t, kBannerSize>;

// Header fields used here (offsets into the header).
namespace rom {
constexpr size_t kTitle = 0x000;              // 12 bytes, ASCII
constexpr size_t kGameCode = 0x00C;           // 4 bytes, ASCII
constexpr size_t kUnitCode = 0x012;           // bit 1: the image has a DSi area
constexpr size_t kCapacity = 0x014;           // chip capacity: 128 KiB << this byte
constexpr uint8_t kLargestCapacityByte = 13;  // 1 GiB
constexpr size_t kBannerOffset = 0x068;
constexpr size_t kUsedSize = 0x080;  // bytes in use, NDS part
// In the DSi extension behind the 512-byte header: bytes in use, DSi area
// included.
constexpr int64_t kTotalUsedSize = 0x210;

// A little-endian 32-bit field of the header.
uint32_t LoadU32(const uint8_t* p);
// The header's rules on its own figures, for code that reads a file without
// a TNDSRom. Bytes in use: the DSi area counts where there is one.
int32_t UsedSizeOf(uint32_t ndsUsed, uint8_t unitCode, uint32_t totalUsed);
// Why a header whose used size is below its own size is no ROM image's.
extern const char kSmallUsedSizeMessage[];
// The chip capacity, 128 KiB << the byte; -1 beyond 1 GiB.
int64_t CapacityOf(uint8_t capacityByte);
// Why an image of fileSize bytes cannot be padded back to its capacity;
// empty when it can.
std::string RestoreRefusal(int32_t usedSize, uint8_t capacityByte, int64_t fileSize);
}  // namespace rom

// What a trim would cut: the bytes from the target to the end of the file.
struct TCutReport {
  int64_t from = -1;          // the first byte cut (the target); -1 when none may be
  int64_t length = 0;         // bytes cut
  int64_t notFill = 0;        // of those, bytes that are not 0xFF
  int64_t firstNotFill = -1;  // the file offset of the first of them; -1 when none
  bool Lossless() const { return notFill == 0; }
};

class TNDSRom {
 public:
  // Opens the file (name trimmed) for reading and writing, others may only
  // read it. A read-only instance (dry runs) can plan but not trim.
  // Raises EFOpenError naming the file.
  explicit TNDSRom(const std::string& fileName, bool readOnly = false);
  // Opened as mode says; knownPlainFile and at as for TFileStream.
  TNDSRom(const std::string& fileName, platform::OpenMode mode, bool knownPlainFile,
          platform::FileInFolder at = {});
  virtual ~TNDSRom();

  void GetHeader(TRomHeader& header) const { header = FHeader; }
  // Read on first use: only title names need it. All zeros without one.
  void GetBanner(TRomBanner& banner) const;
  // Whether the header points at a banner within the file as it was opened:
  // an offset of 0 means none, and one past the end finds nothing.
  bool HasBanner() const;
  void SetSecureTrim(bool value) {
    FSecureTrim = value;
    FRefusalKnown = false;
    FSignatureCut = -1;
  }
  bool SecureTrim() const { return FSecureTrim; }
  // A header whose checksum does not match marks a file that is no ROM
  // image; a user who knows better may have it trimmed all the same.
  void SetIgnoreHeaderChecksum(bool value) {
    FIgnoreHeaderChecksum = value;
    FRefusalKnown = false;
  }
  // Whether the file counts as a ROM image: its header checksum matches, or
  // it is to be ignored.
  bool IsRomImage() const;
  // The file's identity, as the system knows it.
  platform::FileId Id() const { return FStream->Id(); }

  // The header title (12 bytes) and game code (4 bytes), each up to the
  // first zero byte.
  std::string HeaderTitle() const;
  std::string GameCode() const;

  // Bytes in use per the header, the DSi area included where there is one.
  int32_t UsedSize() const;
  // Used size plus the margin, in 32-bit arithmetic, sign-extended.
  int64_t Target() const;
  // False for targets no trim may apply: negative, or a used size smaller
  // than the header itself (no ROM image).
  bool TargetUsable() const;
  // Why a trim must leave the file as it is; empty when it may cut. In
  // order: no ROM image (its header checksum does not match), a used size
  // no trim may apply, and, only where there is something to cut, a card
  // that keeps its save inside the image and a part of the image that the
  // header points at past the cut. After a trim that found the file
  // changed by another program, that. Both trims refuse (trFailed) while
  // it is not empty, and so do their plans.
  const std::string& TrimRefusal() const;
  // Whether a trim would cut the download-play signature that lies at the
  // used size (where it is not fill): without the margin, download play no
  // longer works. After TrimInPlace, what it read right before the cut.
  bool CutsSignature() const;
  int64_t FileSize() const { return FStream->Size(); }
  // Whether this process may write the file (0) or why not.
  int WriteAccessError() const { return FStream->WriteAccessError(); }
  // The file's size when it was opened.
  int64_t SizeAtOpen() const { return FSizeAtOpen; }

  TTrimResult TrimInPlace();
  // Writes the trimmed copy; it replaces a file at destination only once it
  // is complete, and never when the result is trFailed. seen: what
  // LookUpName has just found at destination; at: the same name in a held
  // folder, where the copy is then made and named.
  TTrimResult TrimToFile(const std::string& destination,
                         platform::NameUse seen = platform::NameUse::kOther,
                         platform::FileInFolder at = {});

  // Whether the file at path holds exactly what TrimToFile (or, with
  // restore, RestoreToFile) would write: its size, then, unless sizesOnly,
  // every byte, both read side by side.
  bool CopyIsAt(const std::string& path, bool restore, bool sizesOnly = false) const;

  // What the two operations would report, without touching any file.
  TTrimResult PlanTrimInPlace() const;
  TTrimResult PlanTrimToFile() const;
  // Why a trimmed copy is not written where the file is shorter than the
  // copy would be (trimmed earlier without the download play margin, now
  // copied with it); empty where it is not.
  std::string ShortCopyRefusal() const;
  // Size the file or destination would have afterwards.
  int64_t PlannedSize(bool inPlace) const;

  // Reads what a trim would cut, in place or as a copy (from Target() to the
  // end of the file), and counts the bytes that are not 0xFF fill. Holes of
  // sparse files read as zeros: they count whole, without being read. An
  // unusable target gives an empty report (from -1).
  TCutReport ExamineCut() const;

  // The chip's capacity per the header (128 KiB << byte 0x14); -1 when that
  // would be beyond 1 GiB.
  int64_t Capacity() const;
  // Why the image may not be padded to its capacity (no ROM image by its
  // checksum or its used size, no capacity a DS chip has, a file larger than its capacity or
  // shorter than its used size); empty when it may.
  std::string RestoreRefusal() const;
  // trOK: the image would be padded; trAlreadyTrimmed: it is at its
  // capacity; trFailed: refused (RestoreRefusal says why).
  TTrimResult PlanRestore() const;
  // Pads the file with 0xFF up to its capacity. On an error the file is cut
  // back to its old size before the error propagates.
  TTrimResult RestoreInPlace();
  // Writes the source padded to its capacity to destination, which it
  // replaces only once complete (also when the source is at its capacity
  // already: a plain copy); never when the result is trFailed.
  TTrimResult RestoreToFile(const std::string& destination,
                            platform::NameUse seen = platform::NameUse::kOther,
                            platform::FileInFolder at = {});

 private:
  // Makes dest, a new file, hold this file's first count bytes and gives
  // it the room for total; dest's position ends at count.
  void CopyStart(platform::TFileStream& dest, int64_t count, int64_t total);

  // Held in place: one allocation fewer for each ROM of a batch. Reading
  // moves its position, which const members may do.
  mutable std::optional<platform::TFileStream> FStream;
  TRomHeader FHeader{};
  mutable TRomBanner FBanner;  // zeroed and read on first use
  mutable bool FBannerRead = false;
  int64_t FSizeAtOpen = -1;
  bool FSecureTrim = true;
  bool FIgnoreHeaderChecksum = false;
  uint32_t FTotalUsedSize = 0;
  // TrimRefusal(), worked out on first use: the layout check may read.
  mutable std::string FRefusal;
  mutable bool FRefusalKnown = false;
  mutable int FSignatureCut = -1;  // CutsSignature(), -1 until known
};
