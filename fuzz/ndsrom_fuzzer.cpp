// A ROM image from the input, as it is and with its header checksum made to
// match: its header and banner, the title names in every language, the trim
// plans against the trims themselves, refusals that change nothing, the cut
// as examined against the bytes, and the restore rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Require.h"
#include "ScratchFolder.h"
#include "core/NDSRom.h"
#include "core/RomLayout.h"
#include "core/TitleName.h"
#include "platform/Errors.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace {

// What a title made for a file name may hold, as TitleName.h promises it.
void CheckTitle(const std::string& title, bool unicode) {
  if (title.empty()) return;
  REQUIRE(title.front() != ' ' && title.back() != ' ');
  if (unicode) REQUIRE(title.back() != '.');
  for (size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    if (c >= 0x80) {
      REQUIRE(unicode);
      // The lead byte gives the length, so 0xE3 takes three bytes. A stray continuation byte such
      // as 0x80 is taken as the start of two, which IsValidUtf8 then has to refuse.
      size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      REQUIRE(i + n <= title.size() && platform::IsValidUtf8(title.substr(i, n)));
      i += n;
      continue;
    }
    // The range test comes first because strchr would also find the string's own ending NUL.
    REQUIRE(c >= 0x20 && c != 0x7F && !std::strchr("\"*/:<>?\\|", c));
    ++i;
  }
}

void ExamineTitles(const TNDSRom& rom) {
  const std::string letter = GetRomLanguage(rom.GameCode());
  REQUIRE(rom.HeaderTitle().size() <= 12 && rom.GameCode().size() <= 4);
  // A name in lower case with outer blanks and an empty one are held to the same title rules as
  // the plain names.
  for (const char* language :
       {"English", "French", "German", "Italian", "Spanish", " german ", "Japanese", ""}) {
    for (bool unicode : {false, true}) {
      const std::string title = GetGameTitle(&rom, language, unicode);
      CheckTitle(title, unicode);
      for (bool appendLang : {false, true}) {
        const std::string name = ComposeTitleName(title, letter, appendLang);
        REQUIRE(name.size() >= 4 && name.compare(name.size() - 4, 4, ".nds") == 0);
      }
    }
  }
}

void ExamineCut(const TNDSRom& rom, const uint8_t* data, size_t size) {
  const TCutReport cut = rom.ExamineCut();
  // A negative from means there is no cut to report, which must go together with a target that is
  // not usable.
  if (cut.from < 0) {
    REQUIRE(!rom.TargetUsable() && cut.length == 0 && cut.notFill == 0);
    return;
  }
  REQUIRE(cut.from == rom.Target());
  const int64_t end = static_cast<int64_t>(size);
  // For a file of 1000 bytes, a target of 600 cuts 400 and a target of 1200 cuts nothing.
  REQUIRE(cut.length == (cut.from < end ? end - cut.from : 0));
  // first stays -1 when every cut byte is 0xFF or nothing is cut, and firstNotFill must then be -1
  // as well.
  int64_t notFill = 0, first = -1;
  for (int64_t i = cut.from; i < end; ++i)
    if (data[i] != 0xFF) {
      if (first < 0) first = i;
      ++notFill;
    }
  REQUIRE(cut.notFill == notFill && cut.firstNotFill == first);
  REQUIRE(cut.Lossless() == (notFill == 0));
}

// What the trims promise where the image is refused: nothing changes, and
// the plans say so too.
void CheckRefusal(const std::string& path, const uint8_t* data, size_t size, bool secure) {
  TNDSRom rom(path);
  rom.SetSecureTrim(secure);
  if (rom.TrimRefusal().empty()) return;
  REQUIRE(rom.PlanTrimInPlace() == trFailed && rom.PlanTrimToFile() == trFailed);
  REQUIRE(rom.TrimInPlace() == trFailed);
  REQUIRE(rom.FileSize() == static_cast<int64_t>(size));
  const std::string after = platform::ReadFileBytes(path, size + 1);
  REQUIRE(after.size() == size && std::memcmp(after.data(), data, size) == 0);
}

void CheckImage(const uint8_t* data, size_t size) {
  for (bool secure : {false, true}) {
    const std::string path = ScratchFile("rom.nds", data, size);
    CheckRefusal(path, data, size, secure);
    TTrimResult planInPlace, planCopy;
    int64_t sizeInPlace, sizeCopy;
    {
      TNDSRom rom(path, /*readOnly=*/true);
      rom.SetSecureTrim(secure);
      REQUIRE(rom.SizeAtOpen() == static_cast<int64_t>(size));
      ExamineTitles(rom);
      ExamineCut(rom, data, size);
      planInPlace = rom.PlanTrimInPlace();
      planCopy = rom.PlanTrimToFile();
      sizeInPlace = rom.PlannedSize(true);
      sizeCopy = rom.PlannedSize(false);
      TRomHeader header;
      rom.GetHeader(header);
      const std::string refusal = rom.RestoreRefusal();
      REQUIRE(refusal ==
              (rom.IsRomImage()
                   ? rom::RestoreRefusal(rom.UsedSize(), header[rom::kCapacity], rom.FileSize())
                   : rom::HeaderChecksumRefusal(header.data())));
      REQUIRE(refusal.empty() == (rom.PlanRestore() != trFailed));
    }
    // What the plans promised is what the trims do.
    const std::string copy = ScratchFolder() + "/copy.nds";
    std::remove(copy.c_str());
    {
      TNDSRom rom(path, /*readOnly=*/true);
      rom.SetSecureTrim(secure);
      TTrimResult result;
      try {
        result = rom.TrimToFile(copy);
      } catch (const platform::EPlatformError&) {
        result = trFailed;
      }
      REQUIRE(result == planCopy);
      if (result == trOK) {
        const std::string written = platform::ReadFileBytes(copy, size);
        REQUIRE(static_cast<int64_t>(written.size()) == sizeCopy &&
                std::memcmp(written.data(), data, written.size()) == 0);
      }
    }
    {
      TNDSRom rom(path);
      rom.SetSecureTrim(secure);
      REQUIRE(rom.TrimInPlace() == planInPlace);
      REQUIRE(rom.FileSize() == sizeInPlace);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckImage(data, size);
  // Again with its header checksum made to match, so that the layout check
  // and the trims behind it are reached as well.
  if (size >= rom::kHeaderChecksum + 2) {
    std::vector<uint8_t> sealed(data, data + size);
    const uint16_t crc = rom::HeaderChecksum(sealed.data());
    sealed[rom::kHeaderChecksum] = static_cast<uint8_t>(crc);
    sealed[rom::kHeaderChecksum + 1] = static_cast<uint8_t>(crc >> 8);
    CheckImage(sealed.data(), size);
  }
  return 0;
}
