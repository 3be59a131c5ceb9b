// The memory card as the place trimmed ROMs go: an exFAT image mounted by
// exfat-fuse as a card reader mounts one (case-insensitive, no unnamed
// files, no links); under Windows the test folder, whose names ignore case
// too. Runs of ndstolvane-cli, some killed at a rename.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "support/LoopMount.h"
#endif

#include "platform/FileOps.h"
#include "platform/FindFiles.h"
#include "platform/Strings.h"
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

RomLayout Rom(const std::u16string& title, const std::string& code = "ATGE") {
  return TitledRom(title, code);
}

// The names a folder lists, in their own spelling, sorted.
Names Listed(const std::string& folder) {
  Names names;
  for (const platform::FoundEntry e : platform::FindEntries(folder, "*"))
    names.emplace_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32
const char kStrace[] = "/usr/bin/strace";

// A run killed (SIGKILL: nothing cleaned up) right before its nth rename,
// as a kill or a pulled card stops a run anywhere.
RunResult RunStopped(int n, std::vector<std::string> args) {
  args.insert(args.begin(),
              {"-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e",
               "inject=rename,renameat,renameat2:signal=SIGKILL:when=" + std::to_string(n),
               NDSTOLVANE_CLI});
  return RunProgram(kStrace, args);
}
#endif

// The card: an exFAT image, or the folder of the other tests ("plain"),
// whose names ignore case on Windows only.
class Card : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ignoresCase_ = platform::kNamesIgnoreCase;
    card_ = dir / "card";
#ifndef _WIN32
    if (std::string(GetParam()) == "exfat") {
      mount_ = std::make_unique<LoopMount>(dir.path(), "exfat", 64 << 20);
      if (!mount_->Reason().empty()) GTEST_SKIP() << "no exFAT card: " << mount_->Reason();
      card_ = mount_->Folder();
      ignoresCase_ = true;
      return;
    }
#endif
    MakeDir(card_);
  }
  // A path on the card, in the system's spelling.
  std::string OnCard(std::string name) const {
#ifdef _WIN32
    for (char& c : name)
      if (c == '/') c = '\\';
    return card_ + "\\" + name;
#else
    return card_ + "/" + name;
#endif
  }
  RunResult Run(const std::vector<std::string>& args) {
    return RunProgram(NDSTOLVANE_CLI, args);
  }

  TestDir dir;
#ifndef _WIN32
  std::unique_ptr<LoopMount> mount_;
#endif
  std::string card_;
  bool ignoresCase_ = false;
};

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Cards, Card, ::testing::Values("plain"));
#else
INSTANTIATE_TEST_SUITE_P(Cards, Card, ::testing::Values("exfat", "plain"));
#endif

// Learnt from the folder: by another case of a name it holds, or of its
// own name in its parent.
TEST_P(Card, ItsFoldersTellHowTheyCompareNames) {
  MakeDir(OnCard("Roms"));
  ASSERT_TRUE(WriteAll(OnCard("Roms/x.nds"), "x"));
  MakeDir(OnCard("empty"));
  const platform::NameCase expected =
      ignoresCase_ ? platform::NameCase::kIgnored : platform::NameCase::kSensitive;
  EXPECT_EQ(platform::FolderCase(OnCard("Roms")), expected);
  EXPECT_EQ(platform::FolderCase(OnCard("empty")), expected);
  EXPECT_TRUE(platform::HoldsExactName(OnCard("Roms"), "x.nds"));
  EXPECT_FALSE(platform::HoldsExactName(OnCard("Roms"), "X.nds"));
}

// A title name that differs from the ROM's name in letter case only names
// the ROM itself: it is renamed, with its saves, as the dry run said.
TEST_P(Card, ARenameThatChangesOnlyLetterCaseIsMade) {
  MakeDir(OnCard("saves"));
  ASSERT_TRUE(WriteRom(OnCard("tile garden (u).nds"), Rom(u"Tile Garden")));
  ASSERT_TRUE(WriteAll(OnCard("tile garden (u).sav"), "beside"));
  ASSERT_TRUE(WriteAll(OnCard("saves/tile garden (u).sav"), "in saves"));
  const std::string line = "[1/1] " + OnCard("tile garden (u).nds") + " -> " +
                           OnCard("Tile Garden (U).nds") + ": Trim OK!\n";
  RunResult dry = Run({"-n", "--rename", OnCard("tile garden (u).nds")});
  EXPECT_EQ(dry.exitCode, 0) << dry.out << dry.err;
  EXPECT_EQ(dry.out, line + "1 of 1 ROM(s) trimmed.\n");
  RunResult real = Run({"--rename", OnCard("tile garden (u).nds")});
  EXPECT_EQ(real.exitCode, 0) << real.out << real.err;
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(Listed(card_), (Names{"Tile Garden (U).nds", "Tile Garden (U).sav", "saves"}));
  EXPECT_EQ(Listed(OnCard("saves")), Names{"Tile Garden (U).sav"});
  EXPECT_EQ(ReadAll(OnCard("saves/Tile Garden (U).sav")), "in saves");
}

// Two titles that differ only in case name one file where names ignore
// case: the dry run refuses the second as the real run does, in place and
// as copies. Elsewhere both are given.
TEST_P(Card, NamesThatDifferOnlyInCaseAreOneNameWhereCaseIsIgnored) {
  ASSERT_TRUE(WriteRom(OnCard("a.nds"), Rom(u"Tile Garden")));
  ASSERT_TRUE(WriteRom(OnCard("b.nds"), Rom(u"TILE GARDEN")));
  const std::string second =
      "[2/2] " + OnCard("b.nds") +
      (ignoresCase_ ? ": Trim OK! (not renamed: \"" + OnCard("TILE GARDEN (U).nds") + "\" exists)\n"
                    : " -> " + OnCard("TILE GARDEN (U).nds") + ": Trim OK!\n");
  RunResult dry = Run({"-n", "--rename", OnCard("a.nds"), OnCard("b.nds")});
  EXPECT_NE(dry.out.find(second), std::string::npos) << dry.out;
  RunResult real = Run({"--rename", OnCard("a.nds"), OnCard("b.nds")});
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(Listed(card_), ignoresCase_ ? (Names{"Tile Garden (U).nds", "b.nds"})
                                        : (Names{"TILE GARDEN (U).nds", "Tile Garden (U).nds"}));

  // Copies from elsewhere onto the card.
  MakeDir(dir / "roms");
  ASSERT_TRUE(WriteRom(dir / "roms/a.nds", Rom(u"Sky")));
  ASSERT_TRUE(WriteRom(dir / "roms/b.nds", Rom(u"SKY")));
  MakeDir(OnCard("out"));
  const std::vector<std::string> copy = {
      "--rename", "-m", "copy", "-d", OnCard("out"), dir / "roms/a.nds", dir / "roms/b.nds"};
  std::vector<std::string> dryCopy = copy;
  dryCopy.insert(dryCopy.begin(), "-n");
  dry = Run(dryCopy);
  real = Run(copy);
  EXPECT_EQ(real.out.find("not written:") != std::string::npos, ignoresCase_) << real.out;
  if (ignoresCase_) {
    EXPECT_NE(
        dry.out.find("not written: \"" + OnCard("out/SKY (U).nds") + "\" would be written from"),
        std::string::npos)
        << dry.out;
    EXPECT_NE(real.out.find("not written: \"" + OnCard("out/SKY (U).nds") + "\" was written from"),
              std::string::npos)
        << real.out;
  }
  EXPECT_EQ(Listed(OnCard("out")),
            ignoresCase_ ? Names{"Sky (U).nds"} : (Names{"SKY (U).nds", "Sky (U).nds"}));
}

// Refreshing a card: what is there already is neither written nor
// replaced; a file that differs is replaced, and the line says so.
TEST_P(Card, ARefreshWritesOnlyWhatIsNotThereAlready) {
  MakeDir(dir / "roms");
  ASSERT_TRUE(WriteRom(dir / "roms/a.nds", Rom(u"Alpha")));
  ASSERT_TRUE(WriteRom(dir / "roms/b.nds", Rom(u"Beta")));
  const std::vector<std::string> copy = {"-m",       "copy",   "-d",        card_,
                                         "--rename", "--json", dir / "roms"};
  RunResult first = Run(copy);
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  const std::string alpha = ReadAll(OnCard("Alpha (U).nds"));
  // Made older, so that a write would show.
  namespace fs = std::filesystem;
  const fs::path written = fs::u8path(OnCard("Alpha (U).nds"));
  fs::last_write_time(written, fs::last_write_time(written) - std::chrono::hours(24));
  const fs::file_time_type before = fs::last_write_time(written);

  RunResult again = Run(copy);
  EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
  json out = json::parse(again.out);
  ASSERT_EQ(out["files"].size(), 2u);
  for (const json& f : out["files"]) EXPECT_EQ(f["result"], "already-there") << f;
  EXPECT_EQ(out["trimmed"], 2);
  EXPECT_TRUE(fs::last_write_time(written) == before) << "the copy was written again";
  RunResult text = Run({"-m", "copy", "-d", card_, "--rename", dir / "roms/a.nds"});
  EXPECT_EQ(text.out, "[1/1] " + dir / "roms/a.nds" + " -> " + OnCard("Alpha (U).nds") +
                          ": Already on the target.\n1 of 1 ROM(s) trimmed.\n");

  // The same size, other bytes: replaced.
  std::string changed = alpha;
  changed[0x3000] ^= 0x55;
  ASSERT_TRUE(WriteAll(OnCard("Alpha (U).nds"), changed));
  RunResult refreshed = Run(copy);
  EXPECT_EQ(refreshed.exitCode, 0) << refreshed.out;
  out = json::parse(refreshed.out);
  EXPECT_EQ(out["files"][0]["result"], "ok");
  EXPECT_EQ(out["files"][0]["replaced"], true);
  EXPECT_EQ(out["files"][0]["message"], "replaced an older file");
  EXPECT_EQ(out["files"][1]["result"], "already-there");
  EXPECT_EQ(ReadAll(OnCard("Alpha (U).nds")), alpha);
}

#ifndef _WIN32
// A copy killed right before it takes its name (here over an older file)
// leaves its partial file where the copy could not be made unnamed (on a
// card, always); the next run that writes there removes it, says so, and
// copies. Only our own names go, and none that a running copy holds.
TEST_P(Card, PartialCopiesOfAKilledRunAreRemovedByTheNext) {
  MakeDir(dir / "roms");
  ASSERT_TRUE(WriteRom(dir / "roms/a.nds", Rom(u"Alpha")));
  ASSERT_TRUE(WriteAll(OnCard("a.nds"), "an older copy"));
  const std::vector<std::string> copy = {"-m",  "copy",        "-d",
                                         card_, "--no-rename", dir / "roms/a.nds"};
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no strace (scripts/install-deps installs it)";
  EXPECT_NE(RunStopped(1, copy).exitCode, 0);
  Names left = Listed(card_);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].rfind(".a.nds.part-", 0), 0u) << left[0];
  EXPECT_EQ(ReadAll(OnCard("a.nds")), "an older copy");

  // Beside it: a partial copy a running writer holds, and names not ours.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const std::string name = OnCard(".b.nds.part-" + std::to_string(getpid()) + "-1");
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    (void)!write(ready[1], fd >= 0 ? "y" : "n", 1);
    char c;
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  ASSERT_TRUE(WriteAll(OnCard(".notes.txt.part-x"), "not ours"));
  ASSERT_TRUE(
      WriteAll(OnCard(".report.pdf.part-999999999-7"), "our pattern, but no ROM's: not ours"));
  ASSERT_TRUE(WriteAll(OnCard("c.nds.part-1-2"), "not hidden: not ours"));

  RunResult dry = Run({"-n", "-m", "copy", "-d", card_, "--no-rename", dir / "roms/a.nds"});
  EXPECT_NE(dry.err.find("would remove 1 partial copy that an earlier run left in \"" + card_ +
                         "/\": " + left[0]),
            std::string::npos)
      << dry.err;
  EXPECT_TRUE(Exists(OnCard(left[0])));
  RunResult r = Run(copy);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("removed 1 partial copy that an earlier run left in"), std::string::npos)
      << r.err;
  EXPECT_FALSE(Exists(OnCard(left[0])));
  EXPECT_EQ(SizeOfFile(OnCard("a.nds")), 0x4200);
  EXPECT_TRUE(Exists(OnCard(".notes.txt.part-x")));
  EXPECT_TRUE(Exists(OnCard(".report.pdf.part-999999999-7")));
  EXPECT_TRUE(Exists(OnCard("c.nds.part-1-2")));
  EXPECT_TRUE(Exists(OnCard(".b.nds.part-" + std::to_string(writer) + "-1")));
  ASSERT_EQ(write(release[1], "x", 1), 1);
  waitpid(writer, nullptr, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// A run killed at each of a ROM's renames (the ROM, its save beside it,
// its save in saves/): the next run finishes the pair, whatever it is asked
// to do, and says so.
TEST_P(Card, AKillBetweenARomsRenamesIsFinishedByTheNextRun) {
  for (int stop = 1; stop <= 3; ++stop) {
    SCOPED_TRACE("killed before rename " + std::to_string(stop));
    MakeDir(OnCard("saves"));
    ASSERT_TRUE(WriteRom(OnCard("tile.nds"), Rom(u"Tile Garden")));
    ASSERT_TRUE(WriteAll(OnCard("tile.sav"), "beside"));
    ASSERT_TRUE(WriteAll(OnCard("saves/tile.sav"), "in saves"));
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no strace (scripts/install-deps installs it)";
    EXPECT_NE(RunStopped(stop, {"--rename", OnCard("tile.nds")}).exitCode, 0);
    EXPECT_TRUE(Exists(OnCard(".ndstolvane-renames")));
    RunResult dry = Run({"-n", "--no-rename", card_});
    EXPECT_NE(dry.err.find("would finish the renames that a run which was stopped began in"),
              std::string::npos)
        << dry.err;
    // Even a run that renames nothing itself finishes them.
    RunResult next = Run({"--no-rename", OnCard("Tile Garden (U).nds")});
    EXPECT_NE(next.err.find("finished the renames that a run which was stopped began in \"" +
                            card_ + "/\""),
              std::string::npos)
        << next.err;
    EXPECT_EQ(Listed(card_), (Names{"Tile Garden (U).nds", "Tile Garden (U).sav", "saves"}));
    EXPECT_EQ(Listed(OnCard("saves")), Names{"Tile Garden (U).sav"});
    EXPECT_EQ(ReadAll(OnCard("saves/Tile Garden (U).sav")), "in saves");
    for (const std::string& name : Listed(card_))
      if (name != "saves") RemoveFile(OnCard(name));
    RemoveFile(OnCard("saves/Tile Garden (U).sav"));
  }
}

// A record at the renames' name that no run of ours left there is never
// followed, emptied, replaced or acted on: a link at the name, a record that
// names a file outside the folder, one whose moves find both names there.
// The ROM keeps its name and its save; what stays is told. A record cut
// short by a kill while it was written is no such record: nothing had
// moved, it goes, and the rename is made.
TEST_P(Card, ARecordNoRunLeftIsLeftAsItIs) {
  const std::string record = OnCard(".ndstolvane-renames");
  const auto recordOf = [](const std::string& from, const std::string& to) {
    return std::string("NDS Tolvane renames 1\n") + from + '\0' + to + '\0' + "end\n";
  };
  MakeDir(dir / "outside");
  const struct {
    const char* name;
    bool link;         // the record's name a link to outside/victim.txt
    std::string text;  // else the record
    const char* told;  // in what the run says on standard error
    bool renamed;      // the ROM and its save take their new names
  } cases[] = {
      {"a link at the name", true, "", nullptr, false},
      {"a file outside", false, recordOf("../outside/victim.txt", "stolen.sav"),
       "its record names files that no run of ours renames", false},
      {"both names there", false, recordOf("tile.sav", "Tile Garden (U).sav"), "both \"", false},
      {"cut short", false, recordOf("tile.sav", "Tile Garden (U).sav").substr(0, 30), nullptr,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteAll(dir / "outside/victim.txt", "victim"));
    ASSERT_TRUE(WriteRom(OnCard("tile.nds"), Rom(u"Tile Garden")));
    ASSERT_TRUE(WriteAll(OnCard("tile.sav"), "save"));
    if (std::string(c.name) == "both names there") {
      ASSERT_TRUE(WriteAll(OnCard("Tile Garden (U).sav"), "another save"));
    }
    if (c.link) {
#ifndef _WIN32
      if (symlink((dir / "outside/victim.txt").c_str(), record.c_str()) != 0) continue;  // exFAT
#else
      continue;
#endif
    } else {
      ASSERT_TRUE(WriteAll(record, c.text));
    }
    const RunResult r = Run({"--rename", OnCard("tile.nds")});
    EXPECT_EQ(ReadAll(dir / "outside/victim.txt"), "victim");
    EXPECT_EQ(Exists(OnCard("tile.sav")), !c.renamed);
    EXPECT_FALSE(Exists(OnCard("stolen.sav")));
    if (c.told) {
      EXPECT_NE(r.err.find("left the renames that a run which was stopped began in"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
      EXPECT_EQ(ReadAll(record), c.text);
    }
    if (c.renamed) {
      EXPECT_EQ(Listed(card_), (Names{"Tile Garden (U).nds", "Tile Garden (U).sav"})) << r.err;
    } else if (std::string(c.name) != "both names there") {
      // Its renames have no record to go by: refused, and said so.
      EXPECT_TRUE(Exists(OnCard("tile.nds")));
      EXPECT_NE(r.out.find("the record of its renames cannot be written"), std::string::npos)
          << r.out;
    }
    for (const std::string& name : Listed(card_)) RemoveFile(OnCard(name));
  }
}

// Copies that do not fit on the card are not begun, and the dry run says so
// too; the copies already there take no room.
TEST(CardRoom, CopiesThatDoNotFitAreNotBegun) {
  TestDir dir;
  LoopMount card(dir.path(), "tmpfs", 256 << 10);
  if (!card.Reason().empty()) GTEST_SKIP() << card.Reason();
  MakeDir(dir / "roms");
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    RomLayout rom = TitledRom(u"Game", "AGME", 0x20000);
    rom.usedSize = 0xF000;  // 60 KiB and the margin each
    ASSERT_TRUE(WriteRom(dir / ("roms/" + std::string(name) + ".nds"), rom));
  }
  const auto run = [&](bool dry) {
    std::vector<std::string> args = {"-m",          "copy",        "-d",
                                     card.Folder(), "--no-rename", dir / "roms"};
    if (dry) args.insert(args.begin(), "-n");
    return RunProgram(NDSTOLVANE_CLI, args);
  };
  for (bool dry : {true, false}) {
    RunResult r = run(dry);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("ndstolvane-cli: needs 320.0 KiB on " + card.Folder() +
                         ", 256.0 KiB are "
                         "free: nothing was copied\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Listed(card.Folder()).empty());
  }
  // Three fit; once they are there, only the other two are counted.
  for (const char* name : {"a", "b", "c"})
    ASSERT_EQ(RunProgram(NDSTOLVANE_CLI, {"-m", "copy", "-d", card.Folder(), "--no-rename",
                                          dir / ("roms/" + std::string(name) + ".nds")})
                  .exitCode,
              0);
  RunResult rest = run(false);
  EXPECT_NE(rest.err.find("needs 128.0 KiB on " + card.Folder() + ", 64.0 KiB are free"),
            std::string::npos)
      << rest.err;
}

// What a batch wrote is on the card before the summary says so: once for
// each file system it changed; a dry run changes none.
TEST(CardDurability, EachFileSystemWrittenIsSyncedOnce) {
  TestDir dir;
  MakeDir(dir / "roms");
  MakeDir(dir / "out");
  ASSERT_TRUE(WriteRom(dir / "roms/a.nds", TitledRom(u"Alpha", "AALE")));
  ASSERT_TRUE(WriteRom(dir / "roms/b.nds", TitledRom(u"Beta", "ABEE")));
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no strace (scripts/install-deps installs it)";
  const std::string spy = dir / "spy.txt";
  // The calls of syncfs a run makes.
  const auto synced = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-f", "-qq", "-o", spy, "-e", "trace=syncfs", NDSTOLVANE_CLI});
    const RunResult r = RunProgram(kStrace, args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string calls = ReadAll(spy);
    size_t n = 0;
    for (size_t at = calls.find("syncfs("); at != std::string::npos;
         at = calls.find("syncfs(", at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(synced({"-m", "copy", "-d", dir / "out", dir / "roms"}), 1u);
  EXPECT_EQ(synced({"-n", dir / "roms"}), 0u);
  EXPECT_EQ(synced({dir / "roms"}), 1u);
  EXPECT_EQ(synced({dir / "roms"}), 0u);  // nothing left to change
}
#endif

}  // namespace
