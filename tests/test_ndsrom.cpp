#include <gtest/gtest.h>
#ifndef _WIN32
#include "support/FileSizeLimit.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <map>

#include "core/NDSRom.h"
#include "core/RomLayout.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

// An image with the given header size and file length; the rest keeps the builder's defaults.
RomLayout Image(uint32_t used, int64_t size) {
  RomLayout s;
  s.usedSize = used;
  s.fileSize = size;
  return s;
}

// One row is run both in place and as a copy, because the two differ when the target is larger
// than the file: in place there is nothing to do, but a copy would be incomplete.
struct OutcomeCase {
  const char* name;
  uint32_t used;
  bool secure;
  int64_t size;
  // Expected from both the plan and the real call, as is toFile for the copy.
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
      if (c.toFile == trFailed) {
        EXPECT_FALSE(rom.TrimRefusal().empty() && rom.ShortCopyRefusal().empty())
            << "a copy not written says why";
      }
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

// The larger of used size and total size is the target, but the total counts only for unit codes 2
// and 3. For code 2, totals of 0x6000 and 0x3000 against a used size of 0x4000 give 0x6000 and
// 0x4000.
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
    // Without the margin the expected sizes are the header values themselves.
    rom.SetSecureTrim(false);
    EXPECT_EQ(rom.TrimInPlace(), trOK);
    // Asked of the instance that did the trim, so its own idea of the size must follow the cut.
    EXPECT_EQ(rom.FileSize(), c.expected) << int(c.unitCode) << " " << c.total;
  }
}

TEST(NDSRom, ReadsHeaderAndBannerWithZeroFill) {
  TestDir dir;
  RomLayout s = Image(0x4000, 0x1000 + 0x400);  // banner runs past the end of the file
  s.headerTitle = "ABCDEFGHIJKLMNOP";           // longer than the 12-byte field
  // Shorter than its field; the padding must not show up in the code that is returned.
  s.gameCode = "AB";
  ASSERT_TRUE(WriteRom(dir / "g.nds", s));
  TNDSRom rom(dir / "g.nds");
  EXPECT_EQ(rom.HeaderTitle(), "ABCDEFGHIJKL");
  EXPECT_EQ(rom.GameCode(), "AB");
  TRomBanner banner;
  rom.GetBanner(banner);
  EXPECT_EQ(banner[0x340], 'T');
  // The file ends 0x400 bytes into the banner, so from there on GetBanner has to supply zeros.
  for (size_t i = 0x400; i < banner.size(); ++i) ASSERT_EQ(banner[i], 0) << i;

  // A file shorter than the used-size field: target 0 or 512, never applied.
  WriteAll(dir / "tiny.nds", std::string(100, 'x'));
  TNDSRom tiny(dir / "tiny.nds");
  // The field lies past the end of the 100-byte file, and missing bytes count as zero.
  EXPECT_EQ(tiny.UsedSize(), 0);
  EXPECT_EQ(tiny.TrimInPlace(), trFailed);
  EXPECT_EQ(SizeOfFile(dir / "tiny.nds"), 100);
}

TEST(NDSRom, BannerOffsetOutsideTheFileGivesAnEmptyBanner) {
  // One offset lies past the end of the file, the other before its start. Both must give zeros
  // rather than an error.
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
  // Blanks and tabs around the name are removed before the file is opened.
  EXPECT_NO_THROW(TNDSRom(" \t" + (dir / "g.nds") + "  "));
  try {
    TNDSRom rom(dir / "missing.nds");
    FAIL() << "opened a missing file";
  } catch (const platform::EFOpenError& e) {
    // The message must carry both the file name and the reason given by the system.
    EXPECT_NE(std::string(e.what()).find(dir / "missing.nds"), std::string::npos) << e.what();
    // The system's own words for "file not found" (code 2 on both systems).
    EXPECT_NE(std::string(e.what()).find(platform::SysErrorMessage(2)), std::string::npos)
        << e.what();
  }
  // A folder fails with the same exception type as a missing file.
  EXPECT_THROW(TNDSRom rom(dir.path()), platform::EFOpenError);
}

TEST(NDSRom, ReplacesAnExistingDestination) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  // Longer than the 0x4000 bytes of the new copy, so any old content left behind the new end would
  // show.
  WriteAll(dir / "out.nds", std::string(0x10000, 'z'));
  TNDSRom rom(dir / "g.nds");
  rom.SetSecureTrim(false);
  EXPECT_EQ(rom.TrimToFile(dir / "out.nds"), trOK);
  EXPECT_EQ(ReadAll(dir / "out.nds"), ReadAll(dir / "g.nds").substr(0, 0x4000));
}

TEST(NDSRom, NeverWritesOverTheFileItHolds) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  // A second name for the same file. Comparing paths cannot reveal this, so the check has to
  // recognise the file itself.
  ASSERT_TRUE(HardLink(dir / "g.nds", dir / "hard.nds"));
  const std::string original = ReadAll(dir / "g.nds");
  TNDSRom rom(dir / "g.nds");
  for (const std::string& target :
       {dir / "g.nds", dir.path() + "/./g.nds", std::string("g.nds"), dir / "hard.nds"}) {
    // The refusal must come before the destination is opened for writing, since emptying it would
    // destroy the source. It is an exception here, not trFailed.
    EXPECT_THROW(rom.TrimToFile(target), platform::EFCreateError) << target;
    EXPECT_EQ(ReadAll(dir / "g.nds"), original) << target;
  }
}

TEST(NDSRom, ADryRunInstanceOpensReadOnlyFiles) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  TNDSRom rom(dir / "g.nds", /*readOnly=*/true);
  EXPECT_EQ(rom.PlanTrimInPlace(), trOK);
  // 0x4000 used plus the 512-byte margin, which is on unless switched off. For this image the
  // argument makes no difference.
  EXPECT_EQ(rom.PlannedSize(true), 0x4200);
  EXPECT_EQ(rom.PlannedSize(false), 0x4200);
}

// --- what a ROM image is --------------------------------------------------------

TEST(NDSRom, TheHeaderChecksumDecidesWhatIsARomImage) {
  const char check[] = "123456789";
  EXPECT_EQ(rom::Crc16(reinterpret_cast<const uint8_t*>(check), 9), 0x4B37);
  // Eight bytes a step give what a bit at a time gives, at every length.
  std::vector<uint8_t> bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    uint16_t bitwise = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
      bitwise ^= bytes[i];
      for (int bit = 0; bit < 8; ++bit)
        bitwise = (bitwise & 1) ? static_cast<uint16_t>((bitwise >> 1) ^ 0xA001) : bitwise >> 1;
    }
    EXPECT_EQ(rom::Crc16(bytes.data(), n), bitwise) << n;
  }

  TestDir dir;
  std::vector<uint8_t> image = BuildRom(Image(0x4000, 0x8000));
  image[0x0C] = 'X';  // the game code changed behind the checksum's back
  ASSERT_TRUE(WriteImage(dir / "g.nds", image));
  const std::string original = ReadAll(dir / "g.nds");
  const std::string why =
      platform::Format("not a ROM image: its header checksum is 0x%.4x, the header says 0x%.4x",
                       {int64_t{rom::HeaderChecksum(image.data())},
                        int64_t{rom::StoredHeaderChecksum(image.data())}});
  {
    TNDSRom rom(dir / "g.nds");
    EXPECT_FALSE(rom.IsRomImage());
    EXPECT_EQ(rom.TrimRefusal(), why);
    EXPECT_EQ(rom.RestoreRefusal(), why);
    EXPECT_EQ(rom.PlanTrimInPlace(), trFailed);
    EXPECT_EQ(rom.TrimToFile(dir / "copy.nds"), trFailed);
    EXPECT_EQ(rom.TrimInPlace(), trFailed);
  }
  EXPECT_EQ(ReadAll(dir / "g.nds"), original);
  EXPECT_FALSE(Exists(dir / "copy.nds"));
  // For a user who knows better.
  TNDSRom rom(dir / "g.nds");
  rom.SetIgnoreHeaderChecksum(true);
  EXPECT_TRUE(rom.IsRomImage());
  EXPECT_EQ(rom.TrimRefusal(), "");
  EXPECT_EQ(rom.TrimInPlace(), trOK);
}

// Each image has one part its header points at ending past the cut (used
// size 0x4000, no margin): the header's used size is wrong for it, and
// nothing is cut or copied. The last rows are the same parts inside.
TEST(NDSRom, APartOfTheImagePastTheCutLeavesItUncut) {
  const char* const kPast = ", past the used size 0x4000: not trimmed";
  struct Case {
    const char* name;
    std::map<size_t, uint32_t> words;
    uint8_t unitCode;
    uint16_t bannerVersion;
    std::string why;  // empty: it is trimmed
  } cases[] = {
      {"ARM9", {{0x20, 0x3F00}, {0x2C, 0x200}}, 0, 1, "its ARM9 binary ends at 0x4100"},
      {"ARM9 footer",
       {{0x20, 0x3000}, {0x2C, 0x1000}, {0x4000, 0xDEC00621}},
       0,
       1,
       "the footer behind its ARM9 binary ends at 0x400C"},
      {"ARM7", {{0x30, 0x5000}, {0x3C, 0x10}}, 0, 1, "its ARM7 binary ends at 0x5010"},
      {"file name table", {{0x40, 0x3FFF}, {0x44, 2}}, 0, 1, "its file name table ends at 0x4001"},
      {"file allocation table",
       {{0x48, 0x3FF8}, {0x4C, 16}},
       0,
       1,
       "its file allocation table ends at 0x4008"},
      {"a file it lists",
       {{0x48, 0x2000},
        {0x4C, 24},
        {0x2000, 0x2100},
        {0x2004, 0x2200},
        {0x2008, 0x3000},
        {0x200C, 0x4100},
        {0x2010, 0},
        {0x2014, 0}},
       0,
       1,
       "its file table's last file ends at 0x4100"},
      {"ARM9 overlays",
       {{0x50, 0x3FF0}, {0x54, 0x20}},
       0,
       1,
       "its ARM9 overlay table ends at 0x4010"},
      {"ARM7 overlays",
       {{0x58, 0x7000}, {0x5C, 0x20}},
       0,
       1,
       "its ARM7 overlay table ends at 0x7020"},
      {"banner of version 0x0103", {{0x68, 0x3000}}, 0, 0x0103, "its banner ends at 0x53C0"},
      {"banner beyond the file", {{0x68, 0x10000}}, 0, 1, "its banner ends at 0x10840"},
      {"ARM9i", {{0x1C0, 0x4000}, {0x1CC, 0x100}}, 2, 1, "its ARM9i binary ends at 0x4100"},
      {"ARM7i", {{0x1D0, 0x3F00}, {0x1DC, 0x200}}, 3, 1, "its ARM7i binary ends at 0x4100"},
      {"block hash table",
       {{0x1F8, 0x4000}, {0x1FC, 4}},
       2,
       1,
       "its digest block hash table ends at 0x4004"},
      {"save in the image", {{0x94, 1}}, 0, 1, "it keeps its save inside the image"},
      // Inside, or not a part of this kind of image: trimmed.
      {"ARM9 without a footer", {{0x20, 0x3000}, {0x2C, 0x1000}}, 0, 1, ""},
      {"banner of version 0x0003", {{0x68, 0x3000}}, 0, 3, ""},
      {"files inside", {{0x48, 0x2000}, {0x4C, 8}, {0x2000, 0x2100}, {0x2004, 0x4000}}, 0, 1, ""},
      {"DSi parts of a DS image", {{0x1C0, 0x4000}, {0x1CC, 0x100}}, 0, 1, ""},
      {"absent parts", {{0x20, 0}, {0x2C, 0x100000}, {0x30, 0x5000}, {0x3C, 0}}, 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir dir;
    RomLayout layout = Image(0x4000, 0x8000);
    layout.words = c.words;
    // The banner itself goes where the header points.
    if (layout.words.count(0x68)) {
      layout.bannerOffset = static_cast<int32_t>(layout.words[0x68]);
      layout.words.erase(0x68);
    }
    layout.unitCode = c.unitCode;
    layout.bannerVersion = c.bannerVersion;
    ASSERT_TRUE(WriteRom(dir / "g.nds", layout));
    const std::string original = ReadAll(dir / "g.nds");
    const std::string why =
        c.why.empty() || c.why.find("save") != std::string::npos ? c.why : c.why + kPast;
    {
      TNDSRom rom(dir / "g.nds", /*readOnly=*/true);
      rom.SetSecureTrim(false);
      EXPECT_EQ(rom.TrimRefusal(), why);
      EXPECT_EQ(rom.TrimToFile(dir / "copy.nds"), why.empty() ? trOK : trFailed);
    }
    EXPECT_EQ(Exists(dir / "copy.nds"), why.empty());
    TNDSRom rom(dir / "g.nds");
    rom.SetSecureTrim(false);
    EXPECT_EQ(rom.TrimInPlace(), why.empty() ? trOK : trFailed);
    EXPECT_EQ(ReadAll(dir / "g.nds"), why.empty() ? original.substr(0, 0x4000) : original);
  }
}

TEST(NDSRom, ThePartsAreCheckedOnlyWhereThereIsSomethingToCut) {
  TestDir dir;
  RomLayout layout = Image(0x4000, 0x4200);  // trimmed already
  layout.words = {{0x30, 0x5000}, {0x3C, 0x10}, {0x94, 1}};
  ASSERT_TRUE(WriteRom(dir / "g.nds", layout));
  TNDSRom rom(dir / "g.nds");
  EXPECT_EQ(rom.TrimRefusal(), "");
  EXPECT_EQ(rom.TrimInPlace(), trAlreadyTrimmed);
  // With the margin the part lies inside what is kept; the message says
  // what the margin adds where it does not.
  layout = Image(0x4000, 0x8000);
  layout.words = {{0x30, 0x4000}, {0x3C, 0x100}};
  ASSERT_TRUE(WriteRom(dir / "h.nds", layout));
  TNDSRom inside(dir / "h.nds", /*readOnly=*/true);
  EXPECT_EQ(inside.TrimRefusal(), "");
  layout.words[0x3C] = 0x300;
  ASSERT_TRUE(WriteRom(dir / "i.nds", layout));
  TNDSRom past(dir / "i.nds", /*readOnly=*/true);
  EXPECT_EQ(past.TrimRefusal(),
            "its ARM7 binary ends at 0x4300, past the used size 0x4000 and the 512 bytes kept "
            "behind it: not trimmed");
}

TEST(NDSRom, TellsWhetherATrimCutsTheDownloadPlaySignature) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "retail.nds", RetailRom(0x8000, 1)));
  ASSERT_TRUE(WriteRom(dir / "plain.nds", Image(0x4000, 0x8000)));  // 0xFF fill behind
  std::vector<uint8_t> zeros = BuildRom(Image(0x4000, 0x8000));
  std::fill(zeros.begin() + 0x4000, zeros.end(), 0);
  ASSERT_TRUE(WriteImage(dir / "zeros.nds", zeros));
  for (const auto& [name, cuts] :
       {std::pair{"retail.nds", true}, {"plain.nds", false}, {"zeros.nds", false}}) {
    TNDSRom rom(dir / name, /*readOnly=*/true);
    EXPECT_FALSE(rom.CutsSignature()) << name;  // the margin keeps it
    rom.SetSecureTrim(false);
    EXPECT_EQ(rom.CutsSignature(), cuts) << name;
  }
}

#ifndef _WIN32
// Another program cut the file after it was opened: the trim sees it right
// before the cut and leaves it as that program left it, never longer.
TEST(NDSRom, NeverMakesAFileLonger) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  TNDSRom rom(dir / "g.nds");
  ASSERT_EQ(rom.TrimRefusal(), "");
  ASSERT_EQ(truncate((dir / "g.nds").c_str(), 0x3000), 0);
  EXPECT_EQ(rom.TrimInPlace(), trFailed);
  EXPECT_EQ(rom.TrimRefusal(), "changed by another program while it was trimmed");
  EXPECT_EQ(SizeOfFile(dir / "g.nds"), 0x3000);
}

// A write lock of fcntl or lockf, held by another process, keeps the trim
// out as flock does; a read lock keeps out only the writer.
TEST(NDSRom, RecordLocksOfOtherProgramsAreHonoured) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", Image(0x4000, 0x8000)));
  for (const short type : {F_WRLCK, F_RDLCK}) {
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int fd = open((dir / "g.nds").c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
      struct flock range = {};
      range.l_type = type;
      range.l_whence = SEEK_SET;
      const char ok = fd >= 0 && fcntl(fd, F_SETLK, &range) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &ok, 1);
      char c;
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    try {
      TNDSRom rom(dir / "g.nds");
      ADD_FAILURE() << "opened for writing under a lock of type " << type;
    } catch (const platform::EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find("It is locked by another program."), std::string::npos)
          << e.what();
    }
    // Reading beside a reader is fine; beside a writer it is not.
    if (type == F_RDLCK) {
      EXPECT_NO_THROW(TNDSRom(dir / "g.nds", /*readOnly=*/true));
    } else {
      EXPECT_THROW(TNDSRom(dir / "g.nds", /*readOnly=*/true), platform::EFOpenError);
    }
    ASSERT_EQ(write(release[1], "x", 1), 1);
    waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  }
  EXPECT_EQ(SizeOfFile(dir / "g.nds"), 0x8000);
  TNDSRom rom(dir / "g.nds");
  EXPECT_EQ(rom.TrimInPlace(), trOK);
}
#endif

// --- the lossless check and restoring -----------------------------------------

constexpr uint32_t kRetailUsed = 0x8000;
// Capacity is 128 KiB shifted left by the header's capacity byte, so 1 gives 256 KiB.
constexpr int64_t kRetailSize = 256 * 1024;  // capacity byte 1

// The signature behind the used data is 136 bytes long and fits in the 512-byte margin. The cut
// therefore removes nothing but 0xFF fill, which a restore can write again exactly.
TEST(NDSRom, ASecureTrimOfARetailImageIsLosslessAndRestoresByteForByte) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", RetailRom(kRetailUsed, 1)));
  const std::string original = ReadAll(dir / "g.nds");
  ASSERT_EQ(static_cast<int64_t>(original.size()), kRetailSize);
  {
    TNDSRom rom(dir / "g.nds");
    EXPECT_EQ(rom.Capacity(), kRetailSize);
    const TCutReport cut = rom.ExamineCut();
    EXPECT_TRUE(cut.Lossless());
    // The cut starts at 0x8000 + 512 = 0x8200 and runs to the end of the file: 262144 - 33280 =
    // 228864 bytes.
    EXPECT_EQ(cut.from, kRetailUsed + 512);
    EXPECT_EQ(cut.length, kRetailSize - kRetailUsed - 512);
    // -1 means that the cut holds no byte other than fill.
    EXPECT_EQ(cut.firstNotFill, -1);
    // Restoring uses the same result value, here meaning that the file already has its full
    // capacity.
    EXPECT_EQ(rom.PlanRestore(), trAlreadyTrimmed);
    // The copy is taken while the source is still whole.
    EXPECT_EQ(rom.TrimToFile(dir / "copy.nds"), trOK);
    EXPECT_EQ(rom.TrimInPlace(), trOK);
  }
  ASSERT_EQ(SizeOfFile(dir / "g.nds"), kRetailUsed + 512);
  {
    TNDSRom rom(dir / "g.nds");
    EXPECT_EQ(rom.ExamineCut().length, 0);  // nothing left to cut
    EXPECT_TRUE(rom.ExamineCut().Lossless());
    EXPECT_EQ(rom.RestoreRefusal(), "");
    EXPECT_EQ(rom.PlanRestore(), trOK);
    EXPECT_EQ(rom.RestoreInPlace(), trOK);
    EXPECT_EQ(rom.FileSize(), kRetailSize);
    // The second call must see the size set by the first, or it would pad the file again.
    EXPECT_EQ(rom.RestoreInPlace(), trAlreadyTrimmed);
  }
  EXPECT_EQ(ReadAll(dir / "g.nds"), original);
  {
    // Restoring to another file only reads the source, so a read-only instance is enough.
    TNDSRom copy(dir / "copy.nds", /*readOnly=*/true);
    EXPECT_EQ(copy.RestoreToFile(dir / "restored.nds"), trOK);
    // At its capacity already: a plain copy.
    TNDSRom whole(dir / "g.nds", /*readOnly=*/true);
    EXPECT_EQ(whole.RestoreToFile(dir / "again.nds"), trAlreadyTrimmed);
  }
  EXPECT_EQ(SizeOfFile(dir / "copy.nds"), kRetailUsed + 512);
  EXPECT_EQ(ReadAll(dir / "restored.nds"), original);
  EXPECT_EQ(ReadAll(dir / "again.nds"), original);
}

TEST(NDSRom, WithoutTheMarginTheSignatureIsCutAndComesBackAsFill) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", RetailRom(kRetailUsed, 1)));
  std::string expected = ReadAll(dir / "g.nds");
  {
    TNDSRom rom(dir / "g.nds");
    // The cut now starts at the used size, right where the signature begins.
    rom.SetSecureTrim(false);
    const TCutReport cut = rom.ExamineCut();
    EXPECT_FALSE(cut.Lossless());
    EXPECT_EQ(cut.notFill, 136);
    EXPECT_EQ(cut.firstNotFill, kRetailUsed);
    EXPECT_EQ(rom.TrimInPlace(), trOK);
    EXPECT_EQ(rom.RestoreInPlace(), trOK);
  }
  // Padding knows only 0xFF, so the 136 signature bytes are the one difference from the original
  // image.
  expected.replace(kRetailUsed, 136, std::string(136, '\xFF'));
  EXPECT_EQ(ReadAll(dir / "g.nds"), expected);
}

TEST(NDSRom, ExamineCutCountsEveryByteThatIsNotFillAcrossBlocks) {
  // Blocks must be joined without losing or repeating a byte, and firstNotFill has to be an offset
  // in the file, not in a block.
  TestDir dir;
  // 4 MiB: the cut spans several reads.
  RomLayout s = RetailRom(kRetailUsed, 5);
  std::vector<uint8_t> image = BuildRom(s);
  // The first lies 3 bytes into the cut, the next two on either side of the 1 MiB mark, and the
  // last is the final byte of the 4 MiB image.
  const int64_t dirty[] = {0x8200 + 3, 0x100000 - 1, 0x100000, 0x2FFFFF, 0x3FFFFF};
  for (int64_t at : dirty) image[static_cast<size_t>(at)] = 0x00;
  ASSERT_TRUE(WriteImage(dir / "g.nds", image));
  TNDSRom rom(dir / "g.nds");
  TCutReport cut = rom.ExamineCut();
  EXPECT_EQ(cut.from, 0x8200);
  EXPECT_EQ(cut.length, (int64_t{4} << 20) - 0x8200);
  EXPECT_EQ(cut.notFill, 5);
  EXPECT_EQ(cut.firstNotFill, 0x8203);
  rom.SetSecureTrim(false);  // the signature now counts too, and comes first
  cut = rom.ExamineCut();
  // The five changed bytes lie behind the signature, so none is counted twice.
  EXPECT_EQ(cut.notFill, 5 + 136);
  EXPECT_EQ(cut.firstNotFill, kRetailUsed);

  // No ROM image: nothing may be cut, so nothing is examined.
  WriteAll(dir / "junk.nds", std::string(4096, '\0'));
  TNDSRom junk(dir / "junk.nds");
  // An all-zero file has a used size of 0. From is then -1, which sets this apart from a valid
  // image with nothing left to cut.
  EXPECT_EQ(junk.ExamineCut().from, -1);
  EXPECT_EQ(junk.ExamineCut().length, 0);
}

// Bytes that were never written read as zero, and zero is not the 0xFF a restore would put back.
// They must count as lost data even though the file system may store nothing for them.
TEST(NDSRom, AHoleInTheCutIsNoFill) {
  TestDir dir;
  RomLayout s = RetailRom(kRetailUsed, 4);  // 2 MiB
  // The image is built only up to 0x9000: fill from 0x8200 to there, and zeros once the file is
  // extended.
  s.fileSize = 0x9000;
  ASSERT_TRUE(WriteRom(dir / "g.nds", s));
  {
    // Extended without writing: a hole where the system has them, zeros
    // everywhere.
    platform::TFileStream f(dir / "g.nds", platform::OpenMode::kOpenReadWriteDenyWrite);
    f.SetSize(int64_t{2} << 20);
  }
  TNDSRom rom(dir / "g.nds", /*readOnly=*/true);
  const TCutReport cut = rom.ExamineCut();
  EXPECT_EQ(cut.length, (int64_t{2} << 20) - 0x8200);
  // Everything from 0x9000 to the 2 MiB end: 2097152 - 36864 = 2060288 bytes.
  EXPECT_EQ(cut.notFill, (int64_t{2} << 20) - 0x9000);
  EXPECT_EQ(cut.firstNotFill, 0x9000);
}

TEST(NDSRom, RestoreRefusesWhatItCannotRestoreAndChangesNothing) {
  struct Case {
    const char* name;
    RomLayout layout;
    const char* why;
  };
  // The file has 0x30000 bytes, more than the 0x20000 of its capacity. Padding cannot reach a size
  // below the present one.
  RomLayout larger = RetailRom(kRetailUsed, 0);  // 128 KiB capacity
  larger.fileSize = 0x30000;
  RomLayout tooLarge = RetailRom(kRetailUsed, 1);
  // 128 KiB shifted by 14 is 2 GiB, one step above the largest capacity accepted.
  tooLarge.capacityShift = 14;  // 2 GiB: more than any card
  tooLarge.fileSize = 0x9000;
  RomLayout noRom = RetailRom(0, 1);
  noRom.signature = false;
  noRom.fileSize = 0x9000;
  // 0x7000 is less than the used size of 0x8000, so ROM data is already missing and fill cannot
  // replace it.
  RomLayout shorter = RetailRom(kRetailUsed, 1);
  shorter.fileSize = 0x7000;
  const Case cases[] = {
      {"capacity smaller than the file", larger, "is larger than its capacity"},
      {"capacity byte too large", tooLarge, "beyond 1 GiB"},
      {"no ROM image", noRom, "no ROM image"},
      {"shorter than its used size", shorter, "the image is incomplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir dir;
    ASSERT_TRUE(WriteRom(dir / "g.nds", c.layout));
    WriteAll(dir / "out.nds", "an older copy");
    const std::string original = ReadAll(dir / "g.nds");
    {
      TNDSRom rom(dir / "g.nds");
      // The refusal gives the reason in words, while the calls below report only trFailed.
      EXPECT_NE(rom.RestoreRefusal().find(c.why), std::string::npos) << rom.RestoreRefusal();
      EXPECT_EQ(rom.PlanRestore(), trFailed);
      EXPECT_EQ(rom.RestoreInPlace(), trFailed);
      // Two destinations: an existing file must keep its content, and a new name must not appear
      // at all.
      EXPECT_EQ(rom.RestoreToFile(dir / "out.nds"), trFailed);
      EXPECT_EQ(rom.RestoreToFile(dir / "new.nds"), trFailed);
    }
    EXPECT_EQ(ReadAll(dir / "g.nds"), original);
    EXPECT_EQ(ReadAll(dir / "out.nds"), "an older copy");
    EXPECT_FALSE(Exists(dir / "new.nds"));
  }
}

TEST(NDSRom, TheCapacityByteGoesUpTo1GiB) {
  TestDir dir;
  // Shift 13 gives 128 KiB << 13 = 1 GiB, the last valid step. A shift of 255 is wider than a
  // 64-bit number, so the range has to be checked before shifting.
  for (uint8_t shift : {0, 9, 13, 14, 15, 16, 255}) {
    RomLayout s = RetailRom(kRetailUsed, 0);
    s.capacityShift = shift;
    ASSERT_TRUE(WriteRom(dir / "g.nds", s));
    TNDSRom rom(dir / "g.nds", /*readOnly=*/true);
    EXPECT_EQ(rom.Capacity(), shift <= 13 ? int64_t{128 * 1024} << shift : -1) << int(shift);
  }
}

#ifndef _WIN32
// A restore grows the file in place, so a write error part way has to be answered by cutting it
// back to its old length before the exception leaves the call.
TEST(NDSRom, ARestoreThatFailsHalfWayLeavesTheFileAsItWas) {
  TestDir dir;
  ASSERT_TRUE(WriteRom(dir / "g.nds", RetailRom(kRetailUsed, 1)));
  {
    TNDSRom rom(dir / "g.nds");
    ASSERT_EQ(rom.TrimInPlace(), trOK);
  }
  const std::string trimmed = ReadAll(dir / "g.nds");
  {
    TNDSRom rom(dir / "g.nds");
    {
      // As `ulimit -f`: the padding stops half way with EFBIG.
      FileSizeLimit limit(0x10000);
      EXPECT_THROW(rom.RestoreInPlace(), platform::EWriteError);
    }
    // The same instance must report the old size again, 0x8200, and not the length reached when
    // the write failed.
    EXPECT_EQ(rom.FileSize(), kRetailUsed + 512);
  }
  EXPECT_EQ(ReadAll(dir / "g.nds"), trimmed);
}
#endif

}  // namespace
