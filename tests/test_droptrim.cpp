#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "jobs/BatchLedger.h"
#include "jobs/ChecksumJob.h"
#include "jobs/CopyFolder.h"
#include "jobs/DatFile.h"
#include "jobs/DropBatch.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/RecordingView.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

using List = std::vector<std::string>;

// With the defaults 0x4000 bytes are in use in a 0x8000-byte file, and the tests expect a trim to
// keep 0x200 more than that: 0x4000 + 0x200 = 0x4200. The last letter of the code picks the region
// tag: E gives (U) and J gives (J).
RomLayout Rom(const std::u16string& title, const std::string& code, uint32_t used = 0x4000,
              int64_t size = 0x8000) {
  RomLayout s;
  s.titles = {{"english", title}};
  s.gameCode = code;
  s.usedSize = used;
  s.fileSize = size;
  return s;
}

// Each test starts with tile.nds, which has something to cut, its save tile.sav and an empty
// folder out. The one view gathers hints and reports over all Trim calls of a test, so loops clear
// view.reports or use a view of their own.
class DropTrim : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(dir / "out");
    ASSERT_TRUE(WriteRom(dir / "tile.nds", Rom(u"Tile Garden\nKit Games", "ATGE")));
    WriteAll(dir / "tile.sav", "save");
  }
  // Passes the fixture's options, so a test sets dryRun, restore and the like on the member first.
  // Calls of TrimDropList with two arguments run with its default options, under which an error
  // ends the batch with an exception. The count returned is of files trimmed or restored, or in a
  // dry run those that would be; a file already trimmed is not counted.
  int Trim(const List& list) { return TrimDropList(list, view, options); }

  TestDir dir;
  SettingsGuard settings;
  RecordingView view;
  BatchOptions options;
};

TEST_F(DropTrim, TargetsOfEachMode) {
  // The pattern is filled in for a new file beside the source when RenameROM is off, with tile put
  // in for %s. With renaming on, the name is the first line of the title, so Kit Games is left
  // out, and AppendLang adds the region tag.
  struct Case {
    uint8_t mode;
    bool rename;
    bool appendLang;
    const char* pattern;
    const char* target;  // relative to the test folder
  } cases[] = {
      {tmNewFileTrim, false, true, "%s (trimmed).nds", "tile (trimmed).nds"},
      {tmNewFileTrim, false, true, "[%s]-%s", nullptr},  // pattern asks for two arguments
      {tmNewFileTrim, true, false, "", "Tile Garden.nds"},
      {tmNewFileTrim, true, true, "", "Tile Garden (U).nds"},
      {tmTrimAndCopy, false, true, "", "out/tile.nds"},
      {tmTrimAndCopy, true, false, "", "out/Tile Garden.nds"},
      {tmTrimAndCopy, true, true, "", "out/Tile Garden (U).nds"},
      {3, true, true, "", "out/Tile Garden (U).nds"},  // 3 and above act as copy
      {255, false, false, "", "out/tile.nds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.pattern);
    TrimSetup.Mode = c.mode;
    TrimSetup.RenameROM = c.rename;
    TrimSetup.AppendLang = c.appendLang;
    TrimSetup.NamePattern = c.pattern;
    TrimSetup.CopyDest = dir / "out";
    RecordingView v;
    if (!c.target) {
      // The second %s has no argument to fill it, so building the name throws instead of giving a
      // half-filled one.
      EXPECT_THROW(TrimDropList({dir / "tile.nds"}, v), platform::EConvertError);
      continue;
    }
    EXPECT_EQ(TrimDropList({dir / "tile.nds"}, v), 1);
    EXPECT_EQ(SizeOfFile(dir / c.target), 0x4200);
    EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x8000);
    EXPECT_TRUE(Exists(dir / "tile.sav"));  // copies never touch save files
    ASSERT_EQ(v.reports.size(), 1u);
    EXPECT_EQ(v.reports[0].target, dir / c.target);
    // Rows share targets, such as out/Tile Garden (U).nds for the copy mode and for mode 3.
    // Removing the file makes each row prove that it wrote its own.
    RemoveFile(dir / c.target);
  }
}

TEST_F(DropTrim, CopyDestGetsOneDelimiterAndKeepsTheSourceExtension) {
  ASSERT_TRUE(WriteRom(dir / "UPPER.NDS", Rom(u"Up", "AUPE")));
  TrimSetup.Mode = tmTrimAndCopy;
  TrimSetup.RenameROM = false;
  // CopyDest ends in a delimiter here and has none in the table above; both forms must lead into
  // out. The copy keeps .NDS as the source spells it.
  TrimSetup.CopyDest = dir / "out/";
  EXPECT_EQ(Trim({dir / "UPPER.NDS"}), 1);
  EXPECT_TRUE(Exists(dir / "out/UPPER.NDS"));
}

TEST_F(DropTrim, StatusResultsSummaryAndGauge) {
  // done.nds is exactly 0x4000 + 0x200 bytes long, so there is nothing to cut: it gets a status of
  // its own and is missing from the 2 of 3.
  ASSERT_TRUE(WriteRom(dir / "done.nds", Rom(u"Done", "ADNE", 0x4000, 0x4200)));
  ASSERT_TRUE(WriteRom(dir / "sky.nds", Rom(u"Sky", "ASKP")));
  TrimSetup.RenameROM = false;
  EXPECT_EQ(Trim({dir / "tile.nds", dir / "done.nds", dir / "sky.nds"}), 2);
  // All three status lines show TILEGARDEN although the banner titles differ, so this text does
  // not come from the banner.
  EXPECT_EQ(view.hints,
            (List{"Processing ROM 1 of 3\r\nTILEGARDEN...", "Trim OK!",
                  "Processing ROM 2 of 3\r\nTILEGARDEN...", "Already trimmed.",
                  "Processing ROM 3 of 3\r\nTILEGARDEN...", "Trim OK!", "2 of 3 ROM(s) trimmed."}));
  EXPECT_EQ(view.events,
            (List{"max 3", "progress 0", "progress 1", "progress 2", "progress 3"}));
  EXPECT_EQ(view.gaugeMax, 3);
  // Two pumps for each of the three files. The tests further down that hook onProcessMessages
  // depend on the batch calling it while it is under way.
  EXPECT_EQ(view.messagePumps, 6);
  EXPECT_EQ(settings.trace,
            (List{"---", "New trim job: 3 Files", "---", "CurFile: tile.nds", "Success!",
                  "CurFile: done.nds", "Already trimmed.", "CurFile: sky.nds", "Success!"}));
}

TEST_F(DropTrim, InPlaceRenamesRomAndSaveWhateverTheResult) {
  ASSERT_TRUE(WriteRom(dir / "done.nds", Rom(u"Done", "ADNJ", 0x4000, 0x4200)));
  WriteAll(dir / "done.sav", "done save");
  // Only tile.nds is cut, hence the 1, yet both ROMs are renamed and both saves go along: renaming
  // does not depend on there being anything to cut.
  EXPECT_EQ(Trim({dir / "tile.nds", dir / "done.nds"}), 1);
  EXPECT_EQ(SizeOfFile(dir / "Tile Garden (U).nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "Tile Garden (U).sav"), "save");
  EXPECT_EQ(SizeOfFile(dir / "Done (J).nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "Done (J).sav"), "done save");
  EXPECT_FALSE(Exists(dir / "tile.nds"));
  EXPECT_FALSE(Exists(dir / "tile.sav"));
  EXPECT_EQ(view.reports[0].target, dir / "Tile Garden (U).nds");
}

TEST_F(DropTrim, InPlaceWithoutRenameTouchesNoName) {
  TrimSetup.RenameROM = false;
  EXPECT_EQ(Trim({dir / "tile.nds"}), 1);
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x4200);
  EXPECT_TRUE(Exists(dir / "tile.sav"));
  // target names a new path only; a ROM trimmed under its old name reports an empty one.
  EXPECT_EQ(view.reports[0].target, "");
}

TEST_F(DropTrim, RenameNeverReplacesAndTheSaveStaysWithItsRom) {
  // The wanted name is taken before the batch starts. The trim still counts as done and the file
  // is cut; just the rename is refused. The save must stay as well, or it would no longer match
  // its ROM by name.
  WriteAll(dir / "Tile Garden (U).nds", "someone else's file");
  EXPECT_EQ(Trim({dir / "tile.nds"}), 1);
  EXPECT_EQ(ReadAll(dir / "Tile Garden (U).nds"), "someone else's file");
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "tile.sav"), "save");
  EXPECT_FALSE(Exists(dir / "Tile Garden (U).sav"));
  EXPECT_EQ(view.reports[0].target, "");
  EXPECT_TRUE(view.reports[0].renameRefused);
  EXPECT_NE(view.reports[0].message.find("Tile Garden (U).nds\" exists"), std::string::npos)
      << view.reports[0].message;
}

TEST_F(DropTrim, AnOlderFileIsReplacedButNeverACopyOfThisBatch) {
  // All three ROMs want the name Tile Garden (U).nds. The first may replace the file that was
  // there before the batch; the second and third are refused, as they would overwrite a copy this
  // batch has made, and the message names tile.nds as its origin.
  ASSERT_TRUE(WriteRom(dir / "other.nds", Rom(u"Tile Garden", "ATGE", 0x5000, 0x9000)));
  ASSERT_TRUE(WriteRom(dir / "third.nds", Rom(u"Tile Garden", "ATGE", 0x6000, 0x9000)));
  // The old file has 0x20000 bytes and the new copy 0x4200, so the comparison at the end would
  // also show a tail left over from the old one.
  WriteAll(dir / "out/Tile Garden (U).nds", std::string(0x20000, 'z'));
  TrimSetup.Mode = tmTrimAndCopy;
  TrimSetup.CopyDest = dir / "out";
  // The dry run puts nothing on disk, so it has to remember the targets it has planned in order to
  // refuse the same two files.
  for (bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "real run");
    options.dryRun = dryRun;
    options.stopOnError = false;
    view.reports.clear();
    EXPECT_EQ(Trim({dir / "tile.nds", dir / "other.nds", dir / "third.nds"}), 1);
    ASSERT_EQ(view.reports.size(), 3u);
    EXPECT_EQ(view.reports[0].result, trOK);
    for (size_t i : {1, 2}) {
      EXPECT_EQ(view.reports[i].result, trFailed);
      EXPECT_EQ(view.reports[i].target, "");
      EXPECT_NE(view.reports[i].message.find("written from \"" + dir / "tile.nds"),
                std::string::npos)
          << view.reports[i].message;
    }
  }
  EXPECT_EQ(ReadAll(dir / "out/Tile Garden (U).nds"), ReadAll(dir / "tile.nds").substr(0, 0x4200));
}

#ifndef _WIN32
// A copy written earlier in the batch is known by what it is, not only by
// the name it was written under: here a link leads to it.
TEST_F(DropTrim, ACopyOfThisBatchIsKnownUnderAnotherName) {
  ASSERT_TRUE(WriteRom(dir / "other.nds", Rom(u"Tile Garden", "ATGE", 0x5000, 0x9000)));
  // The link leads nowhere until tile.nds has been copied. When other.nds comes up, its target
  // out/other.nds leads to that copy, so it is refused although the two names differ.
  ASSERT_EQ(symlink((dir / "out/tile.nds").c_str(), (dir / "out/other.nds").c_str()), 0);
  TrimSetup.Mode = tmTrimAndCopy;
  TrimSetup.CopyDest = dir / "out";
  TrimSetup.RenameROM = false;
  options.stopOnError = false;
  EXPECT_EQ(Trim({dir / "tile.nds", dir / "other.nds"}), 1);
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1].result, trFailed);
  EXPECT_NE(view.reports[1].message.find("written from \"" + dir / "tile.nds"), std::string::npos)
      << view.reports[1].message;
  EXPECT_EQ(ReadAll(dir / "out/tile.nds"), ReadAll(dir / "tile.nds").substr(0, 0x4200));
}
#endif

TEST_F(DropTrim, ACopyNeverReplacesAnotherSourceOfTheBatch) {
  // Two revisions of one game: the second's title name is the first's file.
  ASSERT_TRUE(WriteRom(dir / "Tile Garden (U).nds", Rom(u"Tile Garden", "ATGE", 0x5000, 0x9000)));
  const std::string first = ReadAll(dir / "Tile Garden (U).nds");
  TrimSetup.Mode = tmNewFileTrim;
  options.stopOnError = false;
  // Both orders matter. With tile.nds first, the file it would replace has not been processed yet,
  // so the batch has to know all its sources from the start and not just those it is done with.
  for (const List& order : {List{dir / "Tile Garden (U).nds", dir / "tile.nds"},
                            List{dir / "tile.nds", dir / "Tile Garden (U).nds"}}) {
    view.reports.clear();
    Trim(order);
    EXPECT_EQ(ReadAll(dir / "Tile Garden (U).nds"), first);
    for (const FileReport& r : view.reports) {
      // The ROM already named after its title has itself as its target, which ends in an error of
      // another kind, so its report is passed over here.
      if (r.source != dir / "tile.nds") continue;
      EXPECT_EQ(r.result, trFailed);
      EXPECT_NE(r.message.find("one of this batch's sources"), std::string::npos) << r.message;
    }
  }
}

TEST_F(DropTrim, AFileThatIsNoRomChangesNothingInAnyMode) {
  WriteAll(dir / "junk.nds", std::string(1000, '\0'));  // used size 0
  RomLayout negative = Rom(u"Neg", "ANGE");
  // 0x80000000 has its top bit set and reads as -2147483648 in a signed 32-bit value, so negative
  // sizes have to be turned down along with the zero of junk.nds.
  negative.usedSize = 0x80000000u;
  ASSERT_TRUE(WriteRom(dir / "neg.nds", negative));
  WriteAll(dir / "junk.sav", "junk save");
  struct Case {
    uint8_t mode;
    bool rename;
    std::vector<std::string> targets;  // files already there, which must survive
  } cases[] = {
      {tmDirectTrim, true, {" ().nds", " (U).nds"}},
      {tmNewFileTrim, false, {"junk (trimmed).nds", "neg (trimmed).nds"}},
      {tmTrimAndCopy, false, {"out/junk.nds", "out/neg.nds"}},
      {tmTrimAndCopy, true, {"out/ ().nds", "out/Neg (U).nds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // Each name is one the mode would derive for these files; " ()" is what an empty title and no
    // region leave. With files already under those names, a batch that opened its target before it
    // had checked the source would wipe them.
    for (const std::string& t : c.targets) WriteAll(dir / t, "keep me");
    const std::string junk = ReadAll(dir / "junk.nds"), neg = ReadAll(dir / "neg.nds");
    TrimSetup.Mode = c.mode;
    TrimSetup.RenameROM = c.rename;
    TrimSetup.CopyDest = dir / "out";
    RecordingView v;
    EXPECT_EQ(TrimDropList({dir / "junk.nds", dir / "neg.nds"}, v), 0);
    EXPECT_EQ(ReadAll(dir / "junk.nds"), junk);
    EXPECT_EQ(ReadAll(dir / "neg.nds"), neg);
    EXPECT_EQ(ReadAll(dir / "junk.sav"), "junk save");
    for (const std::string& t : c.targets) EXPECT_EQ(ReadAll(dir / t), "keep me") << t;
    // Both files are reported even under the default options: being no ROM is a failed result, not
    // an error that stops the batch.
    ASSERT_EQ(v.reports.size(), 2u);
    for (const FileReport& r : v.reports) {
      EXPECT_EQ(r.result, trFailed);
      EXPECT_EQ(r.target, "");
    }
    for (const std::string& t : c.targets) RemoveFile(dir / t);
  }
}

TEST_F(DropTrim, TargetThatIsTheSourceEndsTheBatchAndLeavesItUnchanged) {
  ASSERT_TRUE(WriteRom(dir / "Tile Garden (U).nds", Rom(u"Tile Garden", "ATGE")));
  ASSERT_TRUE(HardLink(dir / "tile.nds", dir / "out/tile.nds"));
  const std::string named = ReadAll(dir / "Tile Garden (U).nds");
  const std::string linked = ReadAll(dir / "tile.nds");
  struct Case {
    uint8_t mode;
    bool rename;
    const char* source;
  } cases[] = {
      {tmNewFileTrim, true, "Tile Garden (U).nds"},  // already named after its title
      {tmTrimAndCopy, false, "tile.nds"},            // CopyDest holds a hard link to it
  };
  for (const Case& c : cases) {
    TrimSetup.Mode = c.mode;
    TrimSetup.RenameROM = c.rename;
    TrimSetup.CopyDest = dir / "out";
    RecordingView v;
    try {
      TrimDropList({dir / c.source, dir / "tile.nds"}, v);
      ADD_FAILURE() << "no error";
    } catch (const platform::EFCreateError& e) {
      EXPECT_NE(std::string(e.what()).find("\". The copy would be the ROM itself."),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(ReadAll(dir / "Tile Garden (U).nds"), named);
    EXPECT_EQ(ReadAll(dir / "tile.nds"), linked);
    EXPECT_EQ(ReadAll(dir / "out/tile.nds"), linked);
    // No result, no gauge step, no summary: the label keeps the status line.
    EXPECT_EQ(v.hints.size(), 1u);
    EXPECT_EQ(v.gauge, 0);
  }
}

TEST_F(DropTrim, MissingFileStopsTheWindowBatchAtItsPlace) {
  ASSERT_TRUE(WriteRom(dir / "sky.nds", Rom(u"Sky", "ASKP")));
  TrimSetup.RenameROM = false;
  try {
    // tile.nds is finished before the missing file is met and stays trimmed, while sky.nds is not
    // reached and keeps its 0x8000 bytes. The last hint is still the one for tile.nds, so the
    // missing file is noticed before a status line of its own goes out.
    Trim({dir / "tile.nds", dir / "gone.nds", dir / "sky.nds"});
    FAIL() << "no error";
  } catch (const platform::EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(dir / "gone.nds"), std::string::npos);
  }
  EXPECT_EQ(view.hints.back(), "Trim OK!");
  EXPECT_EQ(view.gauge, 1);
  EXPECT_EQ(SizeOfFile(dir / "sky.nds"), 0x8000);
}

TEST_F(DropTrim, TerminalBatchReportsErrorsAndGoesOn) {
  ASSERT_TRUE(WriteRom(dir / "sky.nds", Rom(u"Sky", "ASKP")));
  TrimSetup.RenameROM = false;
  // The same list as in the test above, now with errors turned into reports: the missing file
  // takes the middle place and sky.nds is trimmed after it. The summary includes the failed file
  // in its total of 3 but not in the 2.
  options.stopOnError = false;
  EXPECT_EQ(Trim({dir / "tile.nds", dir / "gone.nds", dir / "sky.nds"}), 2);
  ASSERT_EQ(view.reports.size(), 3u);
  EXPECT_EQ(view.reports[1].kind, FileReport::Kind::kError);
  EXPECT_NE(view.reports[1].message.find("gone.nds"), std::string::npos);
  EXPECT_EQ(view.reports[2].sizeBefore, 0x8000);
  EXPECT_EQ(view.reports[2].sizeAfter, 0x4200);
  EXPECT_EQ(view.hints.back(), "2 of 3 ROM(s) trimmed.");
}

TEST_F(DropTrim, DryRunChangesNothingAndPredictsTheOutcome) {
  ASSERT_TRUE(WriteRom(dir / "done.nds", Rom(u"Done", "ADNE", 0x4000, 0x4200)));
  options.dryRun = true;
  options.stopOnError = false;
  EXPECT_EQ(Trim({dir / "tile.nds", dir / "done.nds"}), 1);
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x8000);
  EXPECT_TRUE(Exists(dir / "tile.sav"));
  EXPECT_FALSE(Exists(dir / "Tile Garden (U).nds"));
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[0].target, dir / "Tile Garden (U).nds");
  EXPECT_EQ(view.reports[0].sizeAfter, 0x4200);
  EXPECT_EQ(view.reports[1].result, trAlreadyTrimmed);

  // A copy folder that is missing: the real run would make it; one whose
  // parent is missing stops the batch before its first file.
  TrimSetup.Mode = tmTrimAndCopy;
  TrimSetup.CopyDest = dir / "no-such-folder";
  RecordingView v;
  TrimDropList({dir / "tile.nds"}, v, options);
  EXPECT_EQ(v.reports[0].kind, FileReport::Kind::kResult);
  EXPECT_EQ(v.reports[0].target, dir / "no-such-folder/Tile Garden (U).nds");
  EXPECT_FALSE(Exists(dir / "no-such-folder"));
  TrimSetup.CopyDest = dir / "no-such-folder/sub";
  EXPECT_THROW(TrimDropList({dir / "tile.nds"}, v, options), ECopyFolderError);
  EXPECT_FALSE(Exists(dir / "no-such-folder"));
}

// The header's used size does not cover the banner: in every mode, the dry
// run says what the real run then does, and nothing is cut, written or
// renamed.
TEST_F(DropTrim, AnImageWhoseHeaderDoesNotFitItIsLeftAsTheDryRunSaid) {
  RomLayout layout = Rom(u"Tile Garden", "ATGE");
  layout.bannerOffset = 0x6000;
  ASSERT_TRUE(WriteRom(dir / "tile.nds", layout));
  const std::string original = ReadAll(dir / "tile.nds");
  TrimSetup.CopyDest = dir / "out";
  for (uint8_t mode : {tmDirectTrim, tmNewFileTrim, tmTrimAndCopy}) {
    for (bool dryRun : {true, false}) {
      SCOPED_TRACE(std::to_string(mode) + (dryRun ? " dry" : ""));
      TrimSetup.Mode = mode;
      options.dryRun = dryRun;
      view.reports.clear();
      EXPECT_EQ(Trim({dir / "tile.nds"}), 0);
      ASSERT_EQ(view.reports.size(), 1u);
      EXPECT_EQ(view.reports[0].result, trFailed);
      EXPECT_EQ(view.reports[0].target, "");
      EXPECT_EQ(view.reports[0].message,
                "its banner ends at 0x6840, past the used size 0x4000 and the 512 bytes kept "
                "behind it: not trimmed");
      EXPECT_EQ(ReadAll(dir / "tile.nds"), original);
      EXPECT_EQ(ReadAll(dir / "tile.sav"), "save");
      EXPECT_EQ(platform::FindEntries(dir / "out", "*").size(), 0u);
      EXPECT_FALSE(Exists(dir / "Tile Garden (U).nds"));
    }
  }
}

// A file whose header checksum does not match is no ROM image: an error of
// its own that ends nothing, not even the window's batch; the flag for
// users who know better trims it.
TEST_F(DropTrim, AFileThatIsNoRomImageIsAnErrorThatChangesNothing) {
  std::vector<uint8_t> image = BuildRom(Rom(u"Sky", "ASKE"));
  image[0x80] = 0x10;  // the used size (now 0x4010), changed behind the checksum's back
  ASSERT_TRUE(WriteImage(dir / "sky.nds", image));
  const std::string original = ReadAll(dir / "sky.nds");
  for (bool dryRun : {true, false}) {
    options.dryRun = dryRun;
    view.reports.clear();
    EXPECT_EQ(Trim({dir / "sky.nds", dir / "tile.nds"}), 1);
    ASSERT_EQ(view.reports.size(), 2u);
    EXPECT_EQ(view.reports[0].kind, FileReport::Kind::kError);
    EXPECT_EQ(view.reports[0].message.rfind("not a ROM image: its header checksum is 0x", 0), 0u)
        << view.reports[0].message;
    EXPECT_EQ(view.reports[0].target, "");
    EXPECT_EQ(ReadAll(dir / "sky.nds"), original);
    EXPECT_EQ(view.hints.back(), "1 of 2 ROM(s) trimmed.");
  }
  EXPECT_FALSE(Exists(dir / "Sky (U).nds"));
  options.dryRun = false;
  options.ignoreHeaderChecksum = true;
  TrimSetup.SecureTrim = false;
  view.reports.clear();
  EXPECT_EQ(Trim({dir / "sky.nds"}), 1);
  EXPECT_EQ(SizeOfFile(dir / "Sky (U).nds"), 0x4010);
}

// Without the margin a retail image loses its download-play signature: the
// dry run and the real run say so, in place and as a copy.
TEST_F(DropTrim, ATrimThatCutsTheSignatureSaysSo) {
  ASSERT_TRUE(WriteRom(dir / "retail.nds", RetailRom(0x8000, 1)));
  TrimSetup.CopyDest = dir / "out";
  TrimSetup.RenameROM = false;
  for (bool secure : {true, false}) {
    for (uint8_t mode : {tmTrimAndCopy, tmDirectTrim}) {
      for (bool dryRun : {true, false}) {
        SCOPED_TRACE(std::to_string(mode) + (dryRun ? " dry" : "") + (secure ? " secure" : ""));
        TrimSetup.SecureTrim = secure;
        TrimSetup.Mode = mode;
        options.dryRun = dryRun;
        RemoveFile(dir / "out/retail.nds");
        view.reports.clear();
        EXPECT_EQ(Trim({dir / "retail.nds"}), 1);
        ASSERT_EQ(view.reports.size(), 1u);
        const FileReport& r = view.reports[0];
        EXPECT_EQ(r.signatureCut, !secure);
        EXPECT_EQ(r.message.find("download play will no longer work") != std::string::npos, !secure)
            << r.message;
      }
    }
  }
}

// A ROM named in a drop together with the folder that holds it: trimmed
// and renamed once, and the folder's name for it says so, in the dry run
// as in the real one.
TEST_F(DropTrim, AFileReachedTwiceInABatchIsTrimmedOnce) {
  TrimSetup.IncludeSubDirs = false;
  for (bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry" : "real");
    options.dryRun = dryRun;
    std::vector<std::string> drop = {dir / "tile.nds", dir.path()};
    TDropList list;
    ASSERT_TRUE(PrepareDropList(&drop, &list));
    RecordingView v;
    EXPECT_EQ(TrimDropList(list, v, options), 1);
    ASSERT_EQ(v.reports.size(), 2u);
    EXPECT_EQ(v.reports[0].target, dir / "Tile Garden (U).nds");
    EXPECT_EQ(v.reports[1].kind, FileReport::Kind::kResult);
    EXPECT_EQ(v.reports[1].result, trAlreadyTrimmed);
    EXPECT_EQ(v.reports[1].message,
              "the same file as \"" + dir / "tile.nds" + "\", handled earlier in this batch");
  }
  EXPECT_EQ(SizeOfFile(dir / "Tile Garden (U).nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "Tile Garden (U).sav"), "save");
}

#ifndef _WIN32  // a title (128 UTF-16 units at most) always fits 255 units
// A title of 128 Japanese characters is 384 bytes of UTF-8: the name is cut
// to fit, the dry run says the very name the real run gives, and the save
// takes the same one.
TEST_F(DropTrim, ALongTitleIsCutSoTheRomAndItsSaveCanTakeTheName) {
  TrimSetup.UnicodeNames = true;
  ASSERT_TRUE(WriteRom(dir / "tile.nds", Rom(std::u16string(128, u'\u30b2'), "ATGJ")));
  std::string planned;
  for (bool dryRun : {true, false}) {
    options.dryRun = dryRun;
    view.reports.clear();
    EXPECT_EQ(Trim({dir / "tile.nds"}), 1);
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].message, "");
    if (dryRun) planned = view.reports[0].target;
  }
  EXPECT_EQ(view.reports[0].target, planned);
  const std::string name = platform::ExtractFileName(planned);
  EXPECT_LE(platform::NameLength(name), 255u);
  EXPECT_EQ(name.substr(name.size() - 8), " (J).nds");
  EXPECT_EQ(SizeOfFile(planned), 0x4200);
  EXPECT_EQ(ReadAll(planned.substr(0, planned.size() - 4) + ".sav"), "save");
}
#endif

#ifndef _WIN32  // where an empty folder names the root of the drive, it stays so
// An empty copy folder would be "/": the batch says so and writes nothing.
TEST_F(DropTrim, AnEmptyCopyFolderIsNoFolder) {
  TrimSetup.Mode = tmTrimAndCopy;
  TrimSetup.CopyDest = " ";
  for (bool dryRun : {true, false}) {
    options.dryRun = dryRun;
    EXPECT_THROW(Trim({dir / "tile.nds"}), platform::EFCreateError);
  }
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x8000);
}
#endif

TEST_F(DropTrim, DryRunPredictsWhatTheRealRunDoesWithAReadOnlyFile) {
  // Whether the file can be written depends on the system and the user (root
  // writes anything on POSIX): the prediction must match the real run.
  for (const char* name : {"a.nds", "b.nds"}) {
    ASSERT_TRUE(WriteRom(dir / name, Rom(u"Tile", "ATLE")));
    ASSERT_TRUE(MakeReadOnly(dir / name));
  }
  TrimSetup.RenameROM = false;
  options.stopOnError = false;
  RecordingView planned, real;
  BatchOptions dry = options;
  dry.dryRun = true;
  TrimDropList({dir / "a.nds"}, planned, dry);
  TrimDropList({dir / "b.nds"}, real, options);
  ASSERT_EQ(planned.reports.size(), 1u);
  ASSERT_EQ(real.reports.size(), 1u);
  EXPECT_EQ(planned.reports[0].kind, real.reports[0].kind) << real.reports[0].message;
  EXPECT_EQ(planned.reports[0].result, real.reports[0].result);
  EXPECT_EQ(SizeOfFile(dir / "a.nds"), 0x8000);
}

#ifndef _WIN32
// An append-only or immutable file cannot be opened for writing even by its
// owner with write permission: the dry run must not take that for a yes.
TEST_F(DropTrim, DryRunPredictsWhatTheRealRunDoesWithALockedAttribute) {
  for (const int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
    SCOPED_TRACE(flag == FS_APPEND_FL ? "append-only" : "immutable");
    const std::string rom = dir / "locked.nds";
    ASSERT_TRUE(WriteRom(rom, Rom(u"Tile", "ATLE")));
    // Opened for reading, and before the flag is set, because this handle is needed later to clear
    // the flag, and an immutable file cannot be opened for writing.
    const int fd = open(rom.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // The order in this chain matters: the present flags are read first, the new bit is added to
    // them and the sum is written back, so the file's other attributes stay as they are. If either
    // call fails, locked is false.
    const bool locked = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags |= flag, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    // The flag has to go before the file can be deleted: neither an append-only nor an immutable
    // file can be unlinked, and one left behind would get in the way of removing its folder.
    auto unlock = [&] {
      flags &= ~flag;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
      close(fd);
      RemoveFile(rom);
    };
    if (!locked) {
      unlock();
      GTEST_SKIP() << "this file system or user cannot lock a file's attributes";
    }
    TrimSetup.RenameROM = false;
    options.stopOnError = false;
    RecordingView planned, real;
    BatchOptions dry = options;
    dry.dryRun = true;
    // One file serves both runs, since neither is able to change it, and so the messages can be
    // compared here too.
    TrimDropList({rom}, planned, dry);
    TrimDropList({rom}, real, options);
    // Comes before the first ASSERT, which leaves the test at once when it fails and would leave
    // the locked file behind.
    unlock();
    ASSERT_EQ(planned.reports.size(), 1u);
    ASSERT_EQ(real.reports.size(), 1u);
    EXPECT_EQ(real.reports[0].kind, FileReport::Kind::kError);
    EXPECT_EQ(planned.reports[0].kind, real.reports[0].kind) << planned.reports[0].message;
    EXPECT_EQ(planned.reports[0].message, real.reports[0].message);
  }
}
#endif

// Copies beside their sources, one folder after another and back: each lands
// in its own source's folder, and a name taken by a copy made there before
// is refused, not written over.
TEST_F(DropTrim, CopiesBesideTheirSourcesGoToEachSourcesFolder) {
  MakeDir(dir / "a");
  MakeDir(dir / "b");
  for (const char* folder : {"a", "b"})
    ASSERT_TRUE(WriteRom(dir / (std::string(folder) + "/g.nds"), Rom(u"Gem", "AGME")));
  // All three ROMs are titled Gem. The first takes a/Gem (U).nds, the second gets the same file
  // name in b, and the third comes back to a and finds the name taken. This would go wrong if
  // copies were remembered by bare name, or only for the folder visited last.
  ASSERT_TRUE(WriteRom(dir / "a/h.nds", Rom(u"Gem", "AGME")));
  TrimSetup.RenameROM = true;
  TrimSetup.Mode = tmNewFileTrim;
  EXPECT_EQ(Trim({dir / "a/g.nds", dir / "b/g.nds", dir / "a/h.nds"}), 2);
  EXPECT_EQ(SizeOfFile(dir / "a/Gem (U).nds"), 0x4200);
  EXPECT_EQ(SizeOfFile(dir / "b/Gem (U).nds"), 0x4200);
  ASSERT_EQ(view.reports.size(), 3u);
  EXPECT_EQ(view.reports[2].result, trFailed);
  EXPECT_EQ(view.reports[2].message.rfind("not written: ", 0), 0u) << view.reports[2].message;
  EXPECT_EQ(SizeOfFile(dir / "a/g.nds"), 0x8000);
  EXPECT_EQ(SizeOfFile(dir / "a/h.nds"), 0x8000);
}

TEST_F(DropTrim, SettingsChangedWhileMessagesRunApplyToLaterFiles) {
  ASSERT_TRUE(WriteRom(dir / "sky.nds", Rom(u"Sky", "ASKP")));
  TrimSetup.RenameROM = false;
  TrimSetup.Mode = tmDirectTrim;
  // The hook runs inside the batch. Once the first file has its report the mode changes, and
  // sky.nds gets a copy beside it instead of being cut, so the settings have to be read anew for
  // each file and not once at the start.
  view.onProcessMessages = [&] {
    if (view.reports.size() == 1) TrimSetup.Mode = tmNewFileTrim;
  };
  EXPECT_EQ(Trim({dir / "tile.nds", dir / "sky.nds"}), 2);
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x4200);
  EXPECT_EQ(SizeOfFile(dir / "sky.nds"), 0x8000);
  EXPECT_EQ(SizeOfFile(dir / "sky (trimmed).nds"), 0x4200);
}

TEST_F(DropTrim, ADropWhileMessagesRunIsANestedBatch) {
  ASSERT_TRUE(WriteRom(dir / "sky.nds", Rom(u"Sky", "ASKP")));
  TrimSetup.RenameROM = false;
  bool dropped = false;
  // The nested batch pumps messages too and so calls this hook again. dropped is set before the
  // nested drop, so that it does not start yet another one.
  view.onProcessMessages = [&] {
    if (dropped) return;
    dropped = true;
    List nested = {dir / "sky.nds"};
    FileDropTargetFileDrop(&nested, view);
  };
  // The outer batch counts its own file only, and its summary comes after that of the nested one.
  // Both write to the same view, hence the two reports.
  EXPECT_EQ(Trim({dir / "tile.nds"}), 1);
  EXPECT_EQ(SizeOfFile(dir / "sky.nds"), 0x4200);
  EXPECT_EQ(view.hints.back(), "1 of 1 ROM(s) trimmed.");
  EXPECT_EQ(view.reports.size(), 2u);
}

TEST_F(DropTrim, TheSaveIsFoundWhateverItsLetterCase) {
  RemoveFile(dir / "tile.sav");
  for (const char* save : {"tile.SAV", "Tile.Sav", "TILE.sav"}) {
    SCOPED_TRACE(save);
    // The ROM is written anew for each spelling, because the round before renamed and then removed
    // it. The save gets the title name with a lower-case .sav, however it was spelled before.
    ASSERT_TRUE(WriteRom(dir / "tile.nds", Rom(u"Tile Garden\nKit Games", "ATGE")));
    WriteAll(dir / save, "save");
    RecordingView v;
    TrimDropList({dir / "tile.nds"}, v);
    EXPECT_EQ(ReadAll(dir / "Tile Garden (U).sav"), "save");
    EXPECT_FALSE(Exists(dir / save));
    RemoveFile(dir / "Tile Garden (U).nds");
    RemoveFile(dir / "Tile Garden (U).sav");
  }
}

#ifndef _WIN32  // names that differ in letter case only name two files here
// "tile.nds" and "tile.NDS" are two games that both claim "tile.sav": the
// save stays where it is, and both lines say why neither ROM was renamed.
TEST_F(DropTrim, ASaveTwoRomsClaimStaysWhereItIs) {
  ASSERT_TRUE(WriteRom(dir / "tile.NDS", Rom(u"Other Game", "AOGE")));
  for (bool dryRun : {true, false}) {
    options.dryRun = dryRun;
    view.reports.clear();
    // Both ROMs are cut and counted; only their names stay. The first is refused before the second
    // has had its turn, so the conflict has to be seen ahead and not when the second ROM looks for
    // the save.
    EXPECT_EQ(Trim({dir / "tile.nds", dir / "tile.NDS"}), 2);
    ASSERT_EQ(view.reports.size(), 2u);
    for (const FileReport& r : view.reports) {
      EXPECT_TRUE(r.renameRefused);
      EXPECT_NE(r.message.find("belongs to"), std::string::npos) << r.message;
      EXPECT_EQ(r.target, "");
    }
  }
  EXPECT_EQ(ReadAll(dir / "tile.sav"), "save");
  EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x4200);
  EXPECT_EQ(SizeOfFile(dir / "tile.NDS"), 0x4200);
}
#endif

// The DS launchers keep saves in a "saves" folder beside the ROMs: a save
// there follows its ROM as one beside it does, by the same rules, and
// where both are there both follow, or none.
TEST_F(DropTrim, SavesInTheLaunchersFolderFollowTheirRom) {
  struct Case {
    const char* name;
    bool beside;               // tile.sav beside the ROM
    const char* inSaves;       // the save in saves/, or none
    const char* taken;         // a file already at a new name in saves/, or none
    const char* renamedSaves;  // what saves/ lists afterwards
  } cases[] = {
      {"in saves/ only", false, "tile.sav", nullptr, "Tile Garden (U).sav"},
      {"beside and in saves/", true, "TILE.SAV", nullptr, "Tile Garden (U).sav"},
      {"its new name taken in saves/", true, "tile.sav", "Tile Garden (U).sav", nullptr},
  };
  for (const Case& c : cases) {
    for (bool dryRun : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (dryRun ? " dry" : ""));
      TestDir folder;
      MakeDir(folder / "saves");
      ASSERT_TRUE(WriteRom(folder / "tile.nds", Rom(u"Tile Garden", "ATGE")));
      if (c.beside) {
        ASSERT_TRUE(WriteAll(folder / "tile.sav", "beside"));
      }
      if (c.inSaves) {
        ASSERT_TRUE(WriteAll(folder / ("saves/" + std::string(c.inSaves)), "kept"));
      }
      if (c.taken) {
        ASSERT_TRUE(WriteAll(folder / ("saves/" + std::string(c.taken)), "other"));
      }
      options.dryRun = dryRun;
      view.reports.clear();
      Trim({folder / "tile.nds"});
      ASSERT_EQ(view.reports.size(), 1u);
      const FileReport& r = view.reports[0];
      EXPECT_EQ(r.renameRefused, c.renamedSaves == nullptr) << r.message;
      if (!c.renamedSaves) {
        EXPECT_EQ(r.message, "not renamed: its save file's new name \"" +
                                 folder / "saves/Tile Garden (U).sav" + "\" exists");
      }
      if (dryRun || !c.renamedSaves) {
        EXPECT_TRUE(Exists(folder / "tile.nds"));
        if (c.beside) {
          EXPECT_EQ(ReadAll(folder / "tile.sav"), "beside");
        }
        if (c.inSaves) {
          EXPECT_EQ(ReadAll(folder / ("saves/" + std::string(c.inSaves))), "kept");
        }
        continue;
      }
      EXPECT_TRUE(Exists(folder / "Tile Garden (U).nds"));
      EXPECT_EQ(ReadAll(folder / "saves/Tile Garden (U).sav"), "kept");
      EXPECT_EQ(Exists(folder / "Tile Garden (U).sav"), c.beside);
      EXPECT_FALSE(Exists(folder / ("saves/" + std::string(c.inSaves))) &&
                   std::string(c.inSaves) != "Tile Garden (U).sav");
    }
  }
#ifndef _WIN32
  // Two ROMs that differ only in case claim one save in saves/: it stays,
  // and neither ROM is renamed.
  TestDir folder;
  MakeDir(folder / "saves");
  ASSERT_TRUE(WriteRom(folder / "tile.nds", Rom(u"Tile Garden", "ATGE")));
  ASSERT_TRUE(WriteRom(folder / "tile.NDS", Rom(u"Other Game", "AOGE")));
  ASSERT_TRUE(WriteAll(folder / "saves/tile.sav", "kept"));
  options.dryRun = false;
  view.reports.clear();
  Trim({folder / "tile.nds", folder / "tile.NDS"});
  for (const FileReport& r : view.reports) {
    EXPECT_TRUE(r.renameRefused);
    EXPECT_NE(r.message.find("belongs to"), std::string::npos) << r.message;
  }
  EXPECT_EQ(ReadAll(folder / "saves/tile.sav"), "kept");
#endif
}

TEST_F(DropTrim, TheRomKeepsItsNameWhenItsSaveCannotFollow) {
  // The exact match is taken away first, so that the row with Tile.sav and TILE.SAV has two
  // candidates that match only when letter case is ignored.
  RemoveFile(dir / "tile.sav");
  struct Case {
    const char* save;
    const char* other;
  } cases[] = {
      {"tile.sav", "Tile Garden (U).sav"},  // the save's new name is taken
#ifndef _WIN32
      {"Tile.sav", "TILE.SAV"},  // two saves that differ only in case: which is the ROM's?
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other);
    WriteAll(dir / c.save, "save");
    WriteAll(dir / c.other, "another save");
    for (bool dryRun : {true, false}) {
      options.dryRun = dryRun;
      view.reports.clear();
      // The count is left unchecked: the first real run cuts tile.nds, and for a later row it is
      // already trimmed. The rename is attempted all the same.
      Trim({dir / "tile.nds"});
      ASSERT_EQ(view.reports.size(), 1u);
      EXPECT_TRUE(view.reports[0].renameRefused);
      EXPECT_EQ(view.reports[0].target, "");
      EXPECT_NE(view.reports[0].message.find("not renamed"), std::string::npos);
    }
    EXPECT_TRUE(Exists(dir / "tile.nds"));
    EXPECT_FALSE(Exists(dir / "Tile Garden (U).nds"));
    EXPECT_EQ(ReadAll(dir / c.save), "save");
    EXPECT_EQ(ReadAll(dir / c.other), "another save");
    RemoveFile(dir / c.save);
    RemoveFile(dir / c.other);
  }
}

TEST_F(DropTrim, TheDryRunPredictsNamesTakenEarlierInTheSameRun) {
  ASSERT_TRUE(WriteRom(dir / "b.nds", Rom(u"Tile Garden", "ATGE")));
  options.stopOnError = false;
  std::vector<FileReport> planned;
  for (bool dryRun : {true, false}) {
    options.dryRun = dryRun;
    view.reports.clear();
    // Two spellings of one folder (the test folder is the current one).
    Trim({dir / "tile.nds", "./b.nds"});
    // The plan has to know that tile.nds will take the name Tile Garden (U).nds, though nothing on
    // disk shows it yet. Only then is b.nds, which has the same title, refused in the plan as it
    // is in the real run, with the same message.
    if (dryRun) planned = view.reports;
  }
  ASSERT_EQ(planned.size(), 2u);
  ASSERT_EQ(view.reports.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(planned[i].target, view.reports[i].target) << i;
    EXPECT_EQ(planned[i].renameRefused, view.reports[i].renameRefused) << i;
    EXPECT_EQ(planned[i].message, view.reports[i].message) << i;
  }
  EXPECT_EQ(view.reports[0].target, dir / "Tile Garden (U).nds");
  EXPECT_TRUE(view.reports[1].renameRefused);
  EXPECT_TRUE(Exists(dir / "b.nds"));
}

// Names as the folder lists them.
List NamesIn(const std::string& folder) {
  // The listed spelling is what counts: where letter case does not tell names apart, an existence
  // check would accept the old spelling as well as the new one.
  List names;
  for (const platform::FoundEntry e : platform::FindEntries(folder, "*")) names.emplace_back(e.name);
  return names;
}

TEST_F(DropTrim, ACaseOnlyRenameIsCarriedOutAndPredictedAlike) {
  RemoveFile(dir / "tile.nds");
  RemoveFile(dir / "tile.sav");
  // In the first row ROM and save change in letter case only, which must not be mistaken for a
  // name already taken where both spellings lead to one file. In the second the ROM has the right
  // name already, so nothing is renamed and the save keeps its capitals.
  struct Case {
    const char* rom;
    const char* save;
    const char* target;  // empty: the ROM has its name already
    List after;
  } cases[] = {
      {"tile garden (u).nds", "tile garden (u).sav", "Tile Garden (U).nds",
       {"Tile Garden (U).nds", "Tile Garden (U).sav", "home", "out"}},
      {"Tile Garden (U).nds", "TILE GARDEN (U).SAV", "",
       {"TILE GARDEN (U).SAV", "Tile Garden (U).nds", "home", "out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rom);
    ASSERT_TRUE(WriteRom(dir / c.rom, Rom(u"Tile Garden", "ATGE")));
    WriteAll(dir / c.save, "save");
    std::vector<FileReport> planned;
    for (bool dryRun : {true, false}) {
      options.dryRun = dryRun;
      view.reports.clear();
      Trim({dir / c.rom});
      ASSERT_EQ(view.reports.size(), 1u);
      EXPECT_FALSE(view.reports[0].renameRefused) << view.reports[0].message;
      EXPECT_EQ(view.reports[0].target, *c.target ? dir / c.target : "");
      if (dryRun) planned = view.reports;
    }
    EXPECT_EQ(planned[0].target, view.reports[0].target);
    EXPECT_EQ(NamesIn(dir.path()), c.after);
    EXPECT_EQ(ReadAll(dir / (*c.target ? "Tile Garden (U).sav" : c.save)), "save");
    // home and out stay for the next row; the ROM and the save would get in its way.
    for (const std::string& name : c.after)
      if (name != "home" && name != "out") RemoveFile(dir / name);
  }
}

// A title that cannot name the file names nothing: the ROM keeps its name
// (a refused rename), a copy takes the name it has unrenamed, with a note.
// With names in every script, a title with nothing a file name may hold; and
// where a leading dot hides a file, a title name starting with one. A ROM
// whose header points at no banner, or at one past its end, has no title.
TEST_F(DropTrim, ATitleThatCannotNameTheFileIsNotTaken) {
  const char* const kHides = "would hide the file";
  const char* const kNothing = "its title has no character a file name may hold";
  const char* const kNoTitle = "it has no title";
  const char* const kAscii =
      "its title has no characters an ASCII name can hold: choose title names in every script";
  struct Case {
    std::u16string title;
    const char* code;
    bool appendLang, unicode;
    uint8_t mode;
    const char* target;  // relative to the test folder; empty: no target
    const char* why;
    int32_t banner = 0x1000;
  } cases[] = {
#ifndef _WIN32  // names with a leading dot are hidden here, not on Windows
      {u"", "ATGE", false, false, tmDirectTrim, "", kNoTitle},  // not ".nds"
      {u".hidden", "ATGE", true, false, tmDirectTrim, "", kHides},
      {u".hidden", "ATGE", true, false, tmNewFileTrim, "tile (trimmed).nds", kHides},
      {u".hidden", "ATGE", true, false, tmTrimAndCopy, "out/tile.nds", kHides},
#endif
      {u" ?*:. \nKit Games", "ATGJ", true, true, tmDirectTrim, "", kNothing},
      {u" ?*:. \nKit Games", "ATGJ", true, true, tmNewFileTrim, "tile (trimmed).nds", kNothing},
      {u" ?*:. \nKit Games", "ATGJ", true, true, tmTrimAndCopy, "out/tile.nds", kNothing},
      // Not " (J).nds": every later Japanese ROM would find that name taken.
      {u"\u30BF\u30A4\u30EB", "ATGJ", true, false, tmDirectTrim, "", kAscii},
      {u"\u30BF\u30A4\u30EB", "ATGJ", true, false, tmTrimAndCopy, "out/tile.nds", kAscii},
      {u"Tile Garden", "ATGJ", true, false, tmDirectTrim, "", kNoTitle, 0},
      {u"Tile Garden", "ATGJ", true, true, tmDirectTrim, "", kNoTitle, 0},
      {u"Tile Garden", "ATGJ", false, false, tmNewFileTrim, "tile (trimmed).nds", kNoTitle, 0},
      {u"Tile Garden", "ATGJ", true, false, tmTrimAndCopy, "out/tile.nds", kNoTitle, 0},
  };
  TrimSetup.CopyDest = dir / "out";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.appendLang ? " region" : "") +
                 (c.unicode ? " unicode" : ""));
    RemoveFile(dir / "tile (trimmed).nds");
    RemoveFile(dir / "out/tile.nds");
    RomLayout layout = Rom(c.title, c.code);
    layout.bannerOffset = c.banner;
    ASSERT_TRUE(WriteRom(dir / "tile.nds", layout));
    TrimSetup.Mode = c.mode;
    TrimSetup.AppendLang = c.appendLang;
    TrimSetup.UnicodeNames = c.unicode;
    view.reports.clear();
    Trim({dir / "tile.nds"});
    ASSERT_EQ(view.reports.size(), 1u);
    const FileReport& r = view.reports[0];
    EXPECT_EQ(r.result, trOK);
    EXPECT_EQ(r.target, *c.target ? dir / c.target : "");
    EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
    EXPECT_EQ(r.renameRefused, c.mode == tmDirectTrim);
    EXPECT_TRUE(Exists(dir / "tile.nds"));
    EXPECT_TRUE(Exists(dir / "tile.sav"));
    EXPECT_FALSE(Exists(dir / " (J).nds"));
  }
}

#ifndef _WIN32  // Wine as root ignores the read-only attribute
TEST_F(DropTrim, ACopyNeedsOnlyToReadItsSource) {
  const std::string original = ReadAll(dir / "tile.nds");
  ASSERT_TRUE(MakeReadOnly(dir / "tile.nds"));
  TrimSetup.Mode = tmTrimAndCopy;
  TrimSetup.CopyDest = dir / "out";
  for (bool dryRun : {true, false}) {
    options.dryRun = dryRun;
    EXPECT_EQ(Trim({dir / "tile.nds"}), 1);
  }
  EXPECT_EQ(ReadAll(dir / "out/Tile Garden (U).nds"), original.substr(0, 0x4200));
  EXPECT_EQ(ReadAll(dir / "tile.nds"), original);
  // In place it still needs to write, and says so.
  TrimSetup.Mode = tmDirectTrim;
  EXPECT_THROW(Trim({dir / "tile.nds"}), platform::EFOpenError);
}
#endif

// --- the lossless check and restoring -----------------------------------------

constexpr int64_t kCapacity = 0x40000;        // of Retail(): capacity byte 1
// 0x40000 - 0x8200 = 0x37E00, or 228864 bytes. Kept are the 0x8000 bytes in use and the 0x200 that
// follow them.
constexpr int64_t kCut = kCapacity - 0x8200;  // what a secure trim cuts

// A retail-like image: used data up to 0x8000, the signature, 0xFF fill up
// to its capacity.
RomLayout Retail() {
  // The second argument is the capacity byte: 128 KiB doubled once gives the 256 KiB of kCapacity.
  // Later tests set it to 0 for plain 128 KiB.
  RomLayout s = RetailRom(0x8000, 1);
  s.titles = {{"english", u"Tile Garden"}};
  s.gameCode = "ATGE";
  return s;
}

// The retail image with two bytes of data where its fill should be.
bool WriteDirty(const std::string& path, const std::string& gameCode = "ATGE") {
  RomLayout s = Retail();
  s.gameCode = gameCode;
  std::vector<uint8_t> image = BuildRom(s);
  // Both offsets lie behind 0x8200, in the part to be cut. A zero byte counts as data just as 0x12
  // does, since only 0xFF is fill; together they make the 2 in the refusal message.
  image[0x9000] = 0x12;
  image[0x20000] = 0x00;
  return WriteImage(path, image);
}

TEST_F(DropTrim, LosslessOnlyLeavesACutThatWouldLoseDataAsItIsInEveryMode) {
  struct Case {
    uint8_t mode;
    bool rename;
    const char* retailTarget;  // where the retail image goes
  } cases[] = {
      {tmDirectTrim, true, "Tile Garden (U).nds"},
      {tmNewFileTrim, false, "retail (trimmed).nds"},
      {tmTrimAndCopy, true, "out/Tile Garden (U).nds"},
  };
  options.losslessOnly = true;
  options.stopOnError = false;
  TrimSetup.CopyDest = dir / "out";
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    TrimSetup.Mode = c.mode;
    TrimSetup.RenameROM = c.rename;
    // Written anew in each round, as the in-place mode cuts and renames retail.nds.
    ASSERT_TRUE(WriteRom(dir / "retail.nds", Retail()));
    ASSERT_TRUE(WriteDirty(dir / "dirty.nds"));
    WriteAll(dir / "dirty.sav", "save");
    const std::string dirty = ReadAll(dir / "dirty.nds");
    const std::string retail = ReadAll(dir / "retail.nds");
    RecordingView v;
    // dirty.nds goes first, so the good file after it shows that a refusal does not end the batch.
    EXPECT_EQ(TrimDropList({dir / "dirty.nds", dir / "retail.nds"}, v, options), 1);
    ASSERT_EQ(v.reports.size(), 2u);
    const FileReport& refused = v.reports[0];
    EXPECT_EQ(refused.kind, FileReport::Kind::kResult);
    EXPECT_EQ(refused.result, trFailed);
    EXPECT_EQ(refused.message, "not lossless: 2 of the " + std::to_string(kCut) +
                                   " bytes to cut are not 0xFF fill, the first at offset 0x9000");
    EXPECT_EQ(refused.lossless, 0);
    EXPECT_EQ(refused.target, "");
    EXPECT_FALSE(refused.renameRefused);
    // In place, the size afterwards is the unchanged 0x40000; in the copying modes no file was
    // made, which is reported as -1.
    EXPECT_EQ(refused.sizeAfter, c.mode == tmDirectTrim ? kCapacity : -1);
    // Not cut, not copied, not renamed.
    EXPECT_EQ(ReadAll(dir / "dirty.nds"), dirty);
    EXPECT_EQ(ReadAll(dir / "dirty.sav"), "save");
    EXPECT_FALSE(Exists(dir / "dirty (trimmed).nds"));
    EXPECT_FALSE(Exists(dir / "out/dirty.nds"));

    const FileReport& ok = v.reports[1];
    EXPECT_EQ(ok.result, trOK) << ok.message;
    EXPECT_EQ(ok.lossless, 1);
    EXPECT_EQ(ok.target, dir / c.retailTarget);
    EXPECT_EQ(ReadAll(dir / c.retailTarget), retail.substr(0, 0x8200));
    RemoveFile(dir / c.retailTarget);
    RemoveFile(dir / "retail.nds");
  }
}

TEST_F(DropTrim, TheCutIsReportedWithoutRefusingWhenOnlyExamined) {
  ASSERT_TRUE(WriteDirty(dir / "dirty.nds"));
  ASSERT_TRUE(WriteRom(dir / "retail.nds", Retail()));
  WriteAll(dir / "junk.nds", std::string(1000, '\0'));
  TrimSetup.RenameROM = false;
  options.stopOnError = false;
  // examineCut looks at the bytes to be cut and reports on them without holding the trim back,
  // unlike losslessOnly. dirty.nds is therefore cut with lossless 0; 1 means that no data is lost
  // and -1 that nothing was looked at.
  options.examineCut = true;
  // Three of the four: junk.nds has no ROM image to trim.
  EXPECT_EQ(Trim({dir / "dirty.nds", dir / "retail.nds", dir / "junk.nds", dir / "tile.nds"}), 3);
  ASSERT_EQ(view.reports.size(), 4u);
  EXPECT_EQ(view.reports[0].result, trOK);
  EXPECT_EQ(view.reports[0].lossless, 0);
  EXPECT_EQ(view.reports[0].message, "");
  EXPECT_EQ(SizeOfFile(dir / "dirty.nds"), 0x8200);
  EXPECT_EQ(view.reports[1].lossless, 1);
  EXPECT_EQ(view.reports[2].lossless, -1);  // no ROM image: no cut to look at
  EXPECT_EQ(view.reports[3].lossless, 1);   // the fixture's image: fill only
  // Already trimmed: nothing is cut, nothing lost.
  RecordingView again;
  TrimDropList({dir / "retail.nds"}, again, options);
  EXPECT_EQ(again.reports[0].result, trAlreadyTrimmed);
  EXPECT_EQ(again.reports[0].lossless, 1);
  // Not asked: not examined.
  RecordingView plain;
  ASSERT_TRUE(WriteRom(dir / "retail.nds", Retail()));
  TrimDropList({dir / "retail.nds"}, plain, BatchOptions());
  EXPECT_EQ(plain.reports[0].lossless, -1);
}

TEST_F(DropTrim, RestoreGivesBackTheOriginalInEveryModeAndNeverRenamesInPlace) {
  ASSERT_TRUE(WriteRom(dir / "retail.nds", Retail()));
  WriteAll(dir / "retail.sav", "save");
  const std::string original = ReadAll(dir / "retail.nds");
  // Renaming is off for this first trim, so that the file is still called retail.nds when it is
  // restored.
  TrimSetup.RenameROM = false;
  EXPECT_EQ(Trim({dir / "retail.nds"}), 1);
  const std::string trimmed = ReadAll(dir / "retail.nds");
  ASSERT_EQ(trimmed.size(), 0x8200u);

  options.restore = true;
  options.examineCut = true;  // a restore cuts nothing: nothing to report
  TrimSetup.RenameROM = true;
  TrimSetup.CopyDest = dir / "out";
  // In place comes last: it brings retail.nds itself back to full size, while the rows before it
  // need the trimmed file as their source. That row has renaming on and must report an empty
  // target all the same.
  struct Case {
    uint8_t mode;
    bool rename;
    const char* target;  // empty: in place
  } cases[] = {
      {tmNewFileTrim, false, "retail (trimmed).nds"},
      {tmTrimAndCopy, true, "out/Tile Garden (U).nds"},
      {tmDirectTrim, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    TrimSetup.Mode = c.mode;
    TrimSetup.RenameROM = c.rename;
    RecordingView v;
    EXPECT_EQ(TrimDropList({dir / "retail.nds"}, v, options), 1);
    ASSERT_EQ(v.reports.size(), 1u);
    const FileReport& r = v.reports[0];
    EXPECT_EQ(r.result, trOK) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.lossless, -1);
    EXPECT_EQ(r.sizeBefore, 0x8200);
    // The 0x8200 bytes kept grow back to the capacity with 0xFF fill, so the result equals the
    // image from before the trim byte for byte.
    EXPECT_EQ(r.sizeAfter, kCapacity);
    EXPECT_EQ(r.target, *c.target ? dir / c.target : "");
    EXPECT_EQ(ReadAll(*c.target ? dir / c.target : dir / "retail.nds"), original);
    if (*c.target) {
      EXPECT_EQ(ReadAll(dir / "retail.nds"), trimmed);
    }
  }
  EXPECT_FALSE(Exists(dir / "Tile Garden (U).nds"));
  EXPECT_EQ(ReadAll(dir / "retail.sav"), "save");

  // At its capacity: nothing to do, and said so.
  RecordingView v;
  EXPECT_EQ(TrimDropList({dir / "retail.nds"}, v, options), 0);
  EXPECT_EQ(v.reports[0].result, trAlreadyTrimmed);
  EXPECT_EQ(v.reports[0].message, "already at its capacity");
  EXPECT_EQ(v.reports[0].sizeAfter, kCapacity);
  EXPECT_EQ(ReadAll(dir / "retail.nds"), original);
}

TEST_F(DropTrim, RestoreRefusalsChangeNothingInAnyMode) {
  RomLayout larger = Retail();
  larger.capacityShift = 0;  // 128 KiB, in a 256 KiB file
  ASSERT_TRUE(WriteRom(dir / "larger.nds", larger));
  RomLayout tooLarge = Retail();
  tooLarge.capacityShift = 0x20;
  tooLarge.fileSize = 0x8200;
  ASSERT_TRUE(WriteRom(dir / "huge.nds", tooLarge));
  WriteAll(dir / "junk.nds", std::string(1000, '\0'));
  const List files = {dir / "larger.nds", dir / "huge.nds", dir / "junk.nds"};
  const char* const why[] = {"the file (262144 bytes) is larger than its capacity (131072 bytes)",
                             "its header's capacity byte (0x14) is 0x20: a capacity beyond 1 GiB, "
                             "more than any DS card holds",
                             "not a ROM image: its header checksum is 0x"};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(ReadAll(f));
  options.restore = true;
  TrimSetup.CopyDest = dir / "out";
  for (uint8_t mode : {tmDirectTrim, tmNewFileTrim, tmTrimAndCopy}) {
    for (bool dryRun : {true, false}) {
      SCOPED_TRACE(std::to_string(mode) + (dryRun ? " dry" : ""));
      TrimSetup.Mode = mode;
      TrimSetup.RenameROM = false;
      options.dryRun = dryRun;
      WriteAll(dir / "out/larger.nds", "keep me");
      RecordingView v;
      EXPECT_EQ(TrimDropList(files, v, options), 0);
      ASSERT_EQ(v.reports.size(), files.size());
      for (size_t i = 0; i < files.size(); ++i) {
        // A file that is no ROM image is an error of its own.
        EXPECT_EQ(v.reports[i].kind, i == 2 ? FileReport::Kind::kError : FileReport::Kind::kResult);
        EXPECT_EQ(v.reports[i].result, trFailed);
        EXPECT_EQ(v.reports[i].message.rfind(why[i], 0), 0u) << v.reports[i].message;
        EXPECT_EQ(v.reports[i].target, "");
        EXPECT_EQ(ReadAll(files[i]), before[i]);
      }
      EXPECT_EQ(ReadAll(dir / "out/larger.nds"), "keep me");
      EXPECT_FALSE(Exists(dir / "larger (trimmed).nds"));
      EXPECT_FALSE(Exists(dir / "out/huge.nds"));
    }
  }
}

TEST_F(DropTrim, DryRunsOfRestoreAndTheLosslessCheckPredictTheRealRun) {
  auto in = [&](const std::string& folder, const std::string& name) {
    return dir / (folder + "/" + name);
  };
  // The four files share one title, so fill gives each a game code with a last letter of its own:
  // D, E, J and P. Otherwise the renamed files would claim one name, and those after the first
  // would be refused for that reason instead.
  const List names = {"dirty.nds", "retail.nds", "trimmed.nds", "larger.nds"};
  // The same files in a fresh folder for each run.
  auto fill = [&](const std::string& folder) {
    MakeDir(dir / folder);
    MakeDir(in(folder, "out"));
    ASSERT_TRUE(WriteDirty(in(folder, "dirty.nds"), "ATGD"));  // a title name of its own
    ASSERT_TRUE(WriteRom(in(folder, "retail.nds"), Retail()));
    RomLayout trimmed = Retail();
    trimmed.fileSize = 0x8200;
    trimmed.gameCode = "ATGJ";
    ASSERT_TRUE(WriteRom(in(folder, "trimmed.nds"), trimmed));
    RomLayout larger = Retail();
    larger.capacityShift = 0;
    larger.gameCode = "ATGP";
    ASSERT_TRUE(WriteRom(in(folder, "larger.nds"), larger));
  };
  auto contents = [&](const std::string& folder) {
    // Puts each name and, for files, the whole content into one string, so that a changed name,
    // size or byte shows in a single comparison. Of the folder out only the number of entries is
    // taken, which is enough to see a copy appear.
    std::string all;
    for (const auto& e : platform::FindEntries(dir / folder, "*")) {
      const std::string name(e.name);
      all += name + ":" + (e.isDirectory ? "" : ReadAll(in(folder, name))) + ";";
    }
    return all + "out:" + std::to_string(platform::FindEntries(in(folder, "out"), "*").size());
  };
  options.stopOnError = false;
  int run = 0;
  for (bool restore : {false, true}) {
    for (uint8_t mode : {tmTrimAndCopy, tmNewFileTrim, tmDirectTrim}) {
      SCOPED_TRACE(std::to_string(mode) + (restore ? " restore" : " lossless-only"));
      TrimSetup.Mode = mode;
      TrimSetup.RenameROM = mode != tmNewFileTrim;
      std::vector<FileReport> reports[2];
      int counts[2] = {};
      const std::string dry = "dry" + std::to_string(run), real = "real" + std::to_string(run);
      ++run;
      fill(dry);
      fill(real);
      const std::string before = contents(dry);
      // k = 0 is the dry run and k = 1 the real one, each in a folder of its own. Both thus start
      // from the same files, and what one run does cannot reach the other.
      for (int k = 0; k < 2; ++k) {
        const std::string& folder = k ? real : dry;
        TrimSetup.CopyDest = in(folder, "out");
        BatchOptions o = options;
        o.dryRun = k == 0;
        o.restore = restore;
        o.losslessOnly = !restore;
        List files;
        for (const std::string& name : names) files.push_back(in(folder, name));
        RecordingView v;
        counts[k] = TrimDropList(files, v, o);
        reports[k] = v.reports;
      }
      EXPECT_EQ(contents(dry), before);
      // The real run has to change something in each mode, or equal reports would prove little.
      EXPECT_NE(contents(real), before);
      EXPECT_EQ(counts[0], counts[1]);
      ASSERT_EQ(reports[0].size(), names.size());
      ASSERT_EQ(reports[1].size(), names.size());
      for (size_t i = 0; i < names.size(); ++i) {
        const FileReport &p = reports[0][i], &r = reports[1][i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(p.kind, r.kind) << r.message;
        EXPECT_EQ(p.result, r.result);
        EXPECT_EQ(p.message, r.message);
        EXPECT_EQ(p.lossless, r.lossless);
        EXPECT_EQ(p.sizeBefore, r.sizeBefore);
        EXPECT_EQ(p.sizeAfter, r.sizeAfter);
        EXPECT_EQ(p.target.empty(), r.target.empty());
        // The two runs work in different folders, so targets are compared by file name alone.
        EXPECT_EQ(platform::ExtractFileName(p.target), platform::ExtractFileName(r.target));
      }
      // What each file came to, the same in every mode.
      const TTrimResult expected[2][4] = {{trFailed, trOK, trAlreadyTrimmed, trOK},
                                          {trAlreadyTrimmed, trAlreadyTrimmed, trOK, trFailed}};
      for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(reports[1][i].result, expected[restore][i]) << names[i];
    }
  }
}

#ifndef _WIN32  // links need no privilege here
// In a shared folder anyone may put a link where a copy will go: the link
// gives way, and what it names is never written, wherever it points.
TEST_F(DropTrim, ALinkAtTheTargetsNameGivesWayAndWhatItNamesStays) {
  MakeDir(dir / "elsewhere");
  WriteAll(dir / "elsewhere/victim.txt", "keep me");
  ASSERT_TRUE(WriteRom(dir / "other.nds", Rom(u"Other", "AOTE")));
  const std::string otherRom = ReadAll(dir / "other.nds");
  struct Case {
    uint8_t mode;
    bool restore;
    const char* target;  // where the copy goes, relative to the test folder
  } cases[] = {
      {tmTrimAndCopy, false, "out/Tile Garden (U).nds"},
      {tmNewFileTrim, false, "Tile Garden (U).nds"},
      {tmTrimAndCopy, true, "out/Tile Garden (U).nds"},
  };
  // A file that must keep its text, another ROM, and a path that does not exist. The last would be
  // created if the copy were written through the link.
  const char* pointsAt[] = {"elsewhere/victim.txt", "other.nds", "elsewhere/new.nds"};
  // Replaces the fixture's ROM with the retail image, since the restore row needs a capacity to
  // fill up to.
  ASSERT_TRUE(WriteRom(dir / "tile.nds", Retail()));
  TrimSetup.CopyDest = dir / "out";
  for (const Case& c : cases) {
    // A restore starts from a trimmed image.
    if (c.restore) {
      // The restore row comes last in the table, so cutting the source here does not disturb the
      // trim rows.
      ASSERT_TRUE(WriteAll(dir / "tile.nds", ReadAll(dir / "tile.nds").substr(0, 0x8200)));
    }
    const std::string source = ReadAll(dir / "tile.nds");
    for (const char* at : pointsAt) {
      for (bool dryRun : {true, false}) {
        SCOPED_TRACE(std::string(c.target) + " -> " + at + (dryRun ? " (dry run)" : ""));
        // Takes away the link or the copy left by the round before, because symlink fails where
        // the name exists.
        RemoveFile(dir / c.target);
        ASSERT_EQ(symlink((dir / at).c_str(), (dir / c.target).c_str()), 0);
        TrimSetup.Mode = c.mode;
        options.dryRun = dryRun;
        options.restore = c.restore;
        view.reports.clear();
        EXPECT_EQ(Trim({dir / "tile.nds"}), 1);
        ASSERT_EQ(view.reports.size(), 1u);
        EXPECT_EQ(view.reports[0].target, dir / c.target);
        struct stat st;
        // lstat looks at the link itself and not at what it names: after a dry run the link is
        // still there, after a real run a file of its own has taken its place.
        ASSERT_EQ(lstat((dir / c.target).c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), dryRun);
        if (!dryRun) {
          EXPECT_EQ(SizeOfFile(dir / c.target), c.restore ? kCapacity : 0x8200);
        }
        EXPECT_EQ(ReadAll(dir / "elsewhere/victim.txt"), "keep me");
        EXPECT_EQ(ReadAll(dir / "other.nds"), otherRom);
        EXPECT_FALSE(Exists(dir / "elsewhere/new.nds"));
        EXPECT_EQ(ReadAll(dir / "tile.nds"), source);
      }
    }
  }
}
#endif

// --- names from a dump database -------------------------------------------------

// A small Logiqx DAT listing tile.nds by the SHA-1 of its restored image,
// and sky.nds by its CRC32 and size only, under No-Intro-style names.
void WriteDat(const std::string& path, const std::string& tileName, const std::string& skyRom) {
  // The rom names x.nds and y.nds match neither file on disk, so a match has to come from hash and
  // size. The ampersand is escaped as XML asks, and the name read back has a plain one.
  const ChecksumReport tile = ChecksumFile(tileName);
  const ChecksumReport sky = ChecksumFile(skyRom);
  WriteAll(path, "<?xml version=\"1.0\"?>\n<datafile>\n"
                 "  <game name=\"Tile Garden (USA, Europe) (En,Fr,De)\">\n"
                 "    <rom name=\"x.nds\" size=\"" + std::to_string(tile.restoredSize) +
                 "\" sha1=\"" + tile.restored.sha1 + "\"/>\n  </game>\n"
                 "  <game name=\"Sky: High &amp; Dry? (Japan)\">\n"
                 "    <rom name=\"y.nds\" size=\"" + std::to_string(sky.size) + "\" crc=\"" +
                 sky.asIs.crc32 + "\"/>\n  </game>\n</datafile>\n");
}

// Matched ROMs take their DAT name by the rules of title names (forbidden
// characters dropped, never replacing, the save along); the rest their
// banner title; the dry run says the same.
TEST_F(DropTrim, ADatNamesTheRomsItKnows) {
  RomLayout tile = Retail();
  ASSERT_TRUE(WriteRom(dir / "tile.nds", tile));
  ASSERT_TRUE(WriteRom(dir / "sky.nds", Rom(u"Sky", "ASKJ")));
  ASSERT_TRUE(WriteRom(dir / "other.nds", Rom(u"Other Game", "AOGE")));
  WriteDat(dir / "names.dat", dir / "tile.nds", dir / "sky.nds");
  TDatFiles dats;
  dats.Add(dir / "names.dat");
  options.namesFrom = &dats;
  struct Case {
    uint8_t mode;
    const char* tile;  // targets, relative to the test folder
    const char* sky;
    const char* other;
  } cases[] = {
      {tmTrimAndCopy, "out/Tile Garden (USA, Europe) (En,Fr,De).nds", "out/Sky High & Dry (Japan).nds",
       "out/Other Game (U).nds"},
      {tmDirectTrim, "Tile Garden (USA, Europe) (En,Fr,De).nds", "Sky High & Dry (Japan).nds",
       "Other Game (U).nds"},
  };
  TrimSetup.CopyDest = dir / "out";
  for (const Case& c : cases) {
    for (bool dryRun : {true, false}) {
      SCOPED_TRACE(std::to_string(c.mode) + (dryRun ? " dry run" : ""));
      TrimSetup.Mode = c.mode;
      options.dryRun = dryRun;
      view.reports.clear();
      Trim({dir / "tile.nds", dir / "sky.nds", dir / "other.nds"});
      ASSERT_EQ(view.reports.size(), 3u);
      EXPECT_EQ(view.reports[0].target, dir / c.tile);
      EXPECT_EQ(view.reports[0].datName, "Tile Garden (USA, Europe) (En,Fr,De)");
      EXPECT_EQ(view.reports[1].target, dir / c.sky);
      EXPECT_EQ(view.reports[1].datName, "Sky: High & Dry? (Japan)");
      EXPECT_EQ(view.reports[2].target, dir / c.other);
      EXPECT_EQ(view.reports[2].datName, "");
    }
  }
  EXPECT_EQ(ReadAll(dir / "Tile Garden (USA, Europe) (En,Fr,De).sav"), "save");
  EXPECT_TRUE(Exists(dir / "Sky High & Dry (Japan).nds"));
}

// The window reads the DATs its settings name, ';' between them, once for
// each drop; one that cannot be used stops the drop, its message naming it.
TEST_F(DropTrim, TheSettingsDatsNameADrop) {
  ASSERT_TRUE(WriteRom(dir / "sky.nds", Rom(u"Sky", "ASKJ")));
  ASSERT_TRUE(WriteRom(dir / "other.nds", Rom(u"Other Game", "AOGE")));
  WriteDat(dir / "names.dat", dir / "tile.nds", dir / "sky.nds");
  const ChecksumReport other = ChecksumFile(dir / "other.nds");
  WriteAll(dir / "dsi.dat",
           "clrmamepro ( name \"Nintendo - Nintendo DSi\" )\n"
           "game ( name \"Other (World) (DSiWare)\" rom ( name \"o.nds\" size " +
               std::to_string(other.size) + " crc " + other.asIs.crc32 + " ) )\n");
  TrimSetup.DatFile = dir / "names.dat" + " ; " + dir / "dsi.dat" + ";";
  std::vector<std::string> drop{dir / "sky.nds", dir / "other.nds"};
  FileDropTargetFileDrop(&drop, view);
  EXPECT_TRUE(Exists(dir / "Sky High & Dry (Japan).nds"));
  EXPECT_TRUE(Exists(dir / "Other (World) (DSiWare).nds"));
  WriteAll(dir / "broken.dat", "game (\n  name \"Tile\n)\n");
  for (const char* bad : {"no-such.dat", "broken.dat"}) {
    TrimSetup.DatFile = dir / "names.dat" + ";" + dir / bad;
    drop = {dir / "tile.nds"};
    try {
      FileDropTargetFileDrop(&drop, view);
      ADD_FAILURE() << bad;
    } catch (const platform::EPlatformError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_EQ(SizeOfFile(dir / "tile.nds"), 0x8000);
  }
}

// Every spelling of one path gives one key; ".." never climbs above the
// root (or, on Windows, the drive).
TEST(PathKeys, FoldDotsAndDelimiters) {
  const std::string d(1, platform::kPathDelim);
#ifdef _WIN32
  const std::string root = "C:";
#else
  const std::string root;
#endif
  // Traced for POSIX: /a/b/../c loses b and gives /a/c; /a/./b//c/ loses the dot, the doubled and
  // the last delimiter and gives /a/b/c; in /a/../../b the second ".." has nothing left to take
  // away, so /b remains. The root alone keeps its delimiter on POSIX, while on Windows its key is
  // just the drive.
  const struct {
    std::string path, key;
  } cases[] = {
      {root + d + "a" + d + "b" + d + ".." + d + "c", root + d + "a" + d + "c"},
      {root + d + "a" + d + "." + d + "b" + d + d + "c" + d, root + d + "a" + d + "b" + d + "c"},
      {root + d + "a" + d + ".." + d + ".." + d + "b", root + d + "b"},
      {root + d + "..", root.empty() ? d : root},
      {root + d, root.empty() ? d : root},
  };
  // Where the platform ignores letter case in names, keys come in lower case, so the expected key
  // is lowered as well.
  for (const auto& c : cases)
    EXPECT_EQ(batch::PathKey(c.path),
              platform::kNamesIgnoreCase ? platform::AsciiLowerCase(c.key) : c.key)
        << c.path;
  TestDir dir;
  // A relative path is taken from the current folder, which is the test folder here. x does not
  // exist in it, so ".." is folded in the text without help from the disk.
  EXPECT_EQ(batch::PathKey("x" + d + ".." + d + "y"), batch::PathKey(dir / "y"));
}

}  // namespace
