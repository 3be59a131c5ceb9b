#include <gtest/gtest.h>

#include "jobs/CommandLineBatch.h"
#include "platform/Errors.h"
#include "support/RecordingView.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

using List = std::vector<std::string>;

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteRom(dir / "tile.nds", TitledRom(u"Tile Garden", "ATGE")));
    ASSERT_TRUE(WriteRom(dir / "done.bin", TitledRom(u"Done", "ADNP", 0x4200)));
    WriteAll(dir / "tile.sav", "save");
  }
  TestDir dir;
  SettingsGuard settings;
  RecordingView view;
};

TEST_F(CommandLine, TrimsInPlaceWhateverTheModeAndRenamesWithSaves) {
  // Asking for copies shows that the mode is ignored: the ROM itself shrinks and takes the new
  // name.
  TrimSetup.Mode = tmTrimAndCopy;
  TrimCommandLine({dir / "tile.nds", dir / "done.bin"}, view);
  EXPECT_EQ(SizeOfFile(dir / "Tile Garden (U).nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "Tile Garden (U).sav"), "save");
  EXPECT_EQ(SizeOfFile(dir / "Done (E).nds"), 0x4200);  // any extension is a ROM here
  // Both hints show TILEGARDEN although the second banner title is Done, so the hint does not take
  // its name from the banner.
  EXPECT_EQ(view.hints, (List{"Processing ROM 1 of 2\r\nTILEGARDEN...", "Trim OK!",
                              "Processing ROM 2 of 2\r\nTILEGARDEN...", "Already trimmed.",
                              "1 of 2 ROM(s) trimmed."}));
  // A ROM that needed no trimming still moves the gauge, though the closing hint leaves it out of
  // its count.
  EXPECT_EQ(view.events, (List{"max 2", "progress 0", "progress 1", "progress 2"}));
  EXPECT_EQ(settings.trace, (List{"Success!", "Already trimmed."}));
}

TEST_F(CommandLine, AFileThatIsNoRomKeepsItsNameAndContent) {
  WriteAll(dir / "notes.txt", std::string(700, '\0'));  // used size 0
  WriteAll(dir / "notes.sav", "save");
  TrimCommandLine({dir / "notes.txt"}, view);
  EXPECT_EQ(ReadAll(dir / "notes.txt"), std::string(700, '\0'));
  EXPECT_EQ(ReadAll(dir / "notes.sav"), "save");
  EXPECT_EQ(view.hints.back(), "0 of 1 ROM(s) trimmed.");
  EXPECT_EQ(view.reports[0].result, trFailed);
}

// The header's used size does not cover its banner: nothing is cut or
// renamed, as a drop would refuse it.
TEST_F(CommandLine, ARomWhoseHeaderDoesNotFitTheImageIsLeftAsItIs) {
  RomLayout layout = TitledRom(u"Sky", "ASKE");
  layout.bannerOffset = 0x6000;
  ASSERT_TRUE(WriteRom(dir / "sky.nds", layout));
  const std::string before = ReadAll(dir / "sky.nds");
  TrimCommandLine({dir / "sky.nds"}, view);
  EXPECT_EQ(ReadAll(dir / "sky.nds"), before);
  EXPECT_FALSE(Exists(dir / "Sky (U).nds"));
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0].result, trFailed);
  EXPECT_EQ(view.reports[0].message,
            "its banner ends at 0x6840, past the used size 0x4000 and the 512 bytes kept behind "
            "it: not trimmed");
}

// One ROM named three ways: trimmed and renamed once, the other names say
// so, and the batch runs to its end.
TEST_F(CommandLine, TheSameFileNamedThreeWaysIsTrimmedOnce) {
  TrimCommandLine({"tile.nds", "./tile.nds", dir / "tile.nds"}, view);
  EXPECT_EQ(SizeOfFile(dir / "Tile Garden (U).nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "Tile Garden (U).sav"), "save");
  ASSERT_EQ(view.reports.size(), 3u);
  EXPECT_EQ(view.reports[0].result, trOK);
  for (size_t i : {1, 2}) {
    EXPECT_EQ(view.reports[i].result, trAlreadyTrimmed);
    EXPECT_EQ(view.reports[i].message,
              "the same file as \"tile.nds\", handled earlier in this batch");
  }
  EXPECT_EQ(view.hints.back(), "1 of 3 ROM(s) trimmed.");
}

TEST_F(CommandLine, NoArgumentsChangeNothing) {
  TrimCommandLine({}, view);
  EXPECT_TRUE(view.hints.empty());
  EXPECT_TRUE(view.events.empty());
}

TEST_F(CommandLine, WithoutRenameNothingMoves) {
  TrimSetup.RenameROM = false;
  TrimCommandLine({dir / "tile.nds"}, view);
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x4200);
  EXPECT_TRUE(Exists(dir / "tile.sav"));
}

TEST_F(CommandLine, TakenNameKeepsTheRomAndItsSave) {
  // The ROM is still trimmed; only the renaming is given up, and the save must stay behind with
  // it.
  WriteAll(dir / "Tile Garden (U).nds", "taken");
  TrimCommandLine({dir / "tile.nds"}, view);
  EXPECT_EQ(ReadAll(dir / "Tile Garden (U).nds"), "taken");
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "tile.sav"), "save");
  EXPECT_FALSE(Exists(dir / "Tile Garden (U).sav"));
}

TEST_F(CommandLine, AlreadyNamedRomStaysAsItIs) {
  ASSERT_TRUE(WriteRom(dir / "Tile Garden (U).nds", TitledRom(u"Tile Garden", "ATGE", 0x4200)));
  WriteAll(dir / "Tile Garden (U).sav", "own save");
  TrimCommandLine({dir / "Tile Garden (U).nds"}, view);
  EXPECT_EQ(ReadAll(dir / "Tile Garden (U).sav"), "own save");
  EXPECT_EQ(view.hints.back(), "0 of 1 ROM(s) trimmed.");
}

TEST_F(CommandLine, ArgumentWithoutFolderResolvesInTheCurrentFolder) {
  // TestDir makes the test folder current.
  TrimCommandLine({"tile.nds"}, view);
  EXPECT_TRUE(Exists(dir / "Tile Garden (U).nds"));
}

TEST_F(CommandLine, MissingSecondArgumentEndsTheBatch) {
  ASSERT_TRUE(WriteRom(dir / "third.nds", TitledRom(u"Third", "ATHE")));
  // The first ROM is finished and the third is never reached. No closing hint follows the
  // exception, hence "Trim OK!" as the last one.
  EXPECT_THROW(TrimCommandLine({dir / "tile.nds", dir / "gone.nds", dir / "third.nds"}, view),
               platform::EFOpenError);
  EXPECT_EQ(view.hints.back(), "Trim OK!");
  EXPECT_EQ(view.gauge, 1);
  EXPECT_EQ(SizeOfFile(dir / "third.nds"), 0x8000);
}

TEST_F(CommandLine, StatusFormatThatDoesNotFitEndsTheBatch) {
  // The format fails before the ROM is touched, so it keeps its full 0x8000 bytes.
  StatusFormat = "%0:s";
  EXPECT_THROW(TrimCommandLine({dir / "tile.nds"}, view), platform::EConvertError);
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x8000);
  EXPECT_TRUE(Exists(dir / "tile.nds"));
}

}  // namespace
