#include <gtest/gtest.h>

#include "core/NDSRom.h"
#include "platform/Errors.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

RomLayout Image(uint32_t used, int64_t size) {
  RomLayout s;
  s.usedSize = used;
  s.fileSize = size;
  return s;
}

struct OutcomeCase {
  const char* name;
  uint32_t used;
  bool secure;
  int64_t size;
  TTrimResult inPlace;
  int64_t inPlaceSize;  // file size afterwards
  TTrimResult toFile;
  int64_t copySize;  // destination size, -1 when the old destination stays
};

// Target t = used (+512 when secure), file size s.
const OutcomeCase kOutcomes[] = {
    {"t < s", 0x4000, false, 0x8000, trOK, 0x4000, trOK, 0x4000},
    {"t < s secure", 0x4000, true, 0x8000, trOK, 0x4200, trOK, 0x4200},
    {"t = s", 0x4000, false, 0x4000, trAlreadyTrimmed, 0x4000, trAlreadyTrimmed, 0x4000},
    {"t = s secure", 0x4000, true, 0x4200, trAlreadyTrimmed, 0x4200, trAlreadyTrimmed, 0x4200},
    // Trimmed earlier without the margin, now with it: a copy would be short,
    // so it never takes the destination's name.
    {"t > s", 0x4000, true, 0x4000, trAlreadyTrimmed, 0x4000, trFailed, -1},
    // No ROM image: a used size below the header's own size never cuts anything.
    {"used 0", 0, false, 0x8000, trFailed, 0x8000, trFailed, -1},
    {"used 0 secure", 0, true, 0x8000, trFailed, 0x8000, trFailed, -1},
    {"used 511", 511, true, 0x8000, trFailed, 0x8000, trFailed, -1},
    // A negative target (used >= 2^31) is never applied.
    {"negative", 0x80000000u, false, 0x8000, trFailed, 0x8000, trFailed, -1},
    {"wraps with margin", 0xFFFFFF00u, true, 0x8000, trFailed, 0x8000, trFailed, -1},
    {"overflows to negative", 0x7FFFFF00u, true, 0x8000, trFailed, 0x8000, trFailed, -1},
};

TEST(NDSRom, OutcomeTable) {
  for (const OutcomeCase& c : kOutcomes) {
    SCOPED_TRACE(c.name);
    TestDir dir;
    const std::string src = dir / "game.nds";
    ASSERT_TRUE(WriteRom(src, Image(c.used, c.size)));
    const std::string original = ReadAll(src);

    WriteAll(dir / "copy.nds", "an older copy");
    {
      TNDSRom rom(src);
      rom.SetSecureTrim(c.secure);
      EXPECT_EQ(rom.PlanTrimToFile(), c.toFile);
      EXPECT_EQ(rom.TrimToFile(dir / "copy.nds"), c.toFile);
    }
    EXPECT_EQ(ReadAll(src), original) << "the source of a copy never changes";
    EXPECT_EQ(ReadAll(dir / "copy.nds"), c.copySize < 0
                                             ? "an older copy"
                                             : original.substr(0, static_cast<size_t>(c.copySize)));

    {
      TNDSRom rom(src);
      rom.SetSecureTrim(c.secure);
      EXPECT_EQ(rom.PlanTrimInPlace(), c.inPlace);
      EXPECT_EQ(rom.TrimInPlace(), c.inPlace);
    }
    EXPECT_EQ(ReadAll(src), original.substr(0, static_cast<size_t>(c.inPlaceSize)));
  }
}

TEST(NDSRom, DsiAreaIsKeptOnlyWhenTheHeaderSaysThereIsOne) {
  struct Case {
    uint8_t unitCode;
    uint32_t total;
    int64_t expected;
  } cases[] = {
      {0x02, 0x6000, 0x6000},  // DSi-enhanced: the total wins
      {0x03, 0x6000, 0x6000},  // DSi-only
      {0x00, 0x6000, 0x4000},  // plain DS image: the field is not ours to read
      {0x01, 0x6000, 0x4000},
      {0x02, 0x3000, 0x4000},  // a smaller total never cuts below the DS part
  };
  for (const Case& c : cases) {
    TestDir dir;
    RomLayout s = Image(0x4000, 0x8000);
    s.unitCode = c.unitCode;
    s.totalUsedSize = c.total;
    ASSERT_TRUE(WriteRom(dir / "g.nds", s));
    TNDSRom rom(dir / "g.nds");
    rom.SetSecureTrim(false);
    EXPECT_EQ(rom.TrimInPlace(), trOK);
    EXPECT_EQ(rom.FileSize(), c.expected) << int(c.unitCode) << " " << c.total;
  }
}

TEST(NDSRom, ReadsHeaderAndBannerWithZeroFill) {
  TestDir dir;
  RomLayout s = Image(0x4000, 0x1000 + 0x400);  // banner runs past the end of the file
  s.headerTitle = "ABCDEFGHIJKLMNOP";           // longer than the 12-byte field
  s.gameCode = "AB";
  ASSERT_TRUE(WriteRom(dir / "g.nds", s));
  TNDSRom rom(dir / "g.nds");
  EXPECT_EQ(rom.HeaderTitle(), "ABCDEFGHIJKL");
  EXPECT_EQ(rom.GameCode(), "AB");
  TRomBanner banner;
  rom.GetBanner(banner);
  EXPECT_EQ(banner[0x340], 'T');
  for (size_t i = 0x400; i < banner.size(); ++i) ASSERT_EQ(banner[i], 0) << i;

  // A file shorter than the used-size field: target 0 or 512, never applied.
  WriteAll(dir / "tiny.nds", std::string(100, 'x'));
  TNDSRom tiny(dir / "tiny.nds");
  EXPECT_EQ(tiny.UsedSize(), 0);
  EXPECT_EQ(tiny.TrimInPlace(), trFailed);
  EXPECT_EQ(SizeOfFile(dir / "tiny.nds"), 100);
}

TEST(NDSRom, BannerOffsetOutsideTheFileGivesAnEmptyBanner) {
  for (int32_t offset : {0x100000, -16}) {
    TestDir dir;
    RomLayout s = Image(0x4000, 0x8000);
    s.bannerOffset = offset;
    ASSERT_TRUE(WriteRom(dir / "g.nds", s));
    TNDSRom rom(dir / "g.nds");
    TRomBanner banner;
    rom.GetBanner(banner);
    EXPECT_EQ(banner, TRomBanner{});
  }
}

TEST(NDSRom, OpensTheNameWithoutSurroundingBlanksAndNamesMissingFiles) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  EXPECT_NO_THROW(TNDSRom(" \t" + (dir / "g.nds") + "  "));
  try {
    TNDSRom rom(dir / "missing.nds");
    FAIL() << "opened a missing file";
  } catch (const platform::EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(dir / "missing.nds"), std::string::npos) << e.what();
    // The system's own words for "file not found" (code 2 on both systems).
    EXPECT_NE(std::string(e.what()).find(platform::SysErrorMessage(2)), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(TNDSRom rom(dir.path()), platform::EFOpenError);
}

TEST(NDSRom, ReplacesAnExistingDestination) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  WriteAll(dir / "out.nds", std::string(0x10000, 'z'));
  TNDSRom rom(dir / "g.nds");
  rom.SetSecureTrim(false);
  EXPECT_EQ(rom.TrimToFile(dir / "out.nds"), trOK);
  EXPECT_EQ(ReadAll(dir / "out.nds"), ReadAll(dir / "g.nds").substr(0, 0x4000));
}

TEST(NDSRom, NeverWritesOverTheFileItHolds) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  ASSERT_TRUE(HardLink(dir / "g.nds", dir / "hard.nds"));
  const std::string original = ReadAll(dir / "g.nds");
  TNDSRom rom(dir / "g.nds");
  for (const std::string& target :
       {dir / "g.nds", dir.path() + "/./g.nds", std::string("g.nds"), dir / "hard.nds"}) {
    EXPECT_THROW(rom.TrimToFile(target), platform::EFCreateError) << target;
    EXPECT_EQ(ReadAll(dir / "g.nds"), original) << target;
  }
}

TEST(NDSRom, ADryRunInstanceOpensReadOnlyFiles) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  TNDSRom rom(dir / "g.nds", /*readOnly=*/true);
  EXPECT_EQ(rom.PlanTrimInPlace(), trOK);
  EXPECT_EQ(rom.PlannedSize(true), 0x4200);
  EXPECT_EQ(rom.PlannedSize(false), 0x4200);
}

}  // namespace
