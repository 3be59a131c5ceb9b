#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#endif

#include "platform/FileStream.h"
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

namespace {

using nlohmann::json;

// A path found in a folder search is spelled with the system's delimiter.
std::string N(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}

RomLayout Rom(const std::u16string& title, const std::string& code, int64_t size = 0x8000,
              uint32_t used = 0x4000) {
  RomLayout s;
  s.titles = {{"english", title}, {"german", u"Fliesengarten"}};
  s.gameCode = code;
  s.usedSize = used;
  s.fileSize = size;
  return s;
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(dir / "roms");
    MakeDir(dir / "roms/sub");
    MakeDir(dir / "out");
    ASSERT_TRUE(WriteRom(dir / "roms/tile.nds", Rom(u"Tile Garden", "ATGE")));
    ASSERT_TRUE(WriteRom(dir / "roms/sub/done.nds", Rom(u"Done", "ADNP", 0x4200)));
    WriteAll(dir / "roms/tile.sav", "save");
    WriteAll(dir / "roms/readme.txt", "text");
  }
  RunResult Run(std::vector<std::string> args) { return RunProgram(NDSTOLVANE_CLI, args); }

  TestDir dir;
};

TEST_F(Cli, UsageErrorsExitWithTwoAndPointToHelp) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--mode", "sideways", "x.nds"}, {"--no-such-option", "x.nds"}, {"-d"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
  RunResult version = Run({"-V"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.out.find("ndstolvane-cli "), std::string::npos);
}

TEST_F(Cli, TextReportWithRenamesAndSummary) {
  RunResult r = Run({"roms"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "[1/2] " + N("roms/tile.nds -> roms/Tile Garden (U).nds") + ": Trim OK!\n" +
                       "[2/2] " + N("roms/sub/done.nds -> roms/sub/Done (E).nds") +
                       ": Already trimmed.\n1 of 2 ROM(s) trimmed.\n");
  EXPECT_EQ(ReadAll(dir / "roms/Tile Garden (U).sav"), "save");
  EXPECT_EQ(r.err, "");  // no progress bar when stderr is no terminal
}

TEST_F(Cli, OptionsOverrideTheSettings) {
  RunResult r = Run({"-m", "copy", "-d", dir / "out", "--lang", "German", "--no-region",
                     "--no-secure", "-R", "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(SizeOfFile(dir / "out/Fliesengarten.nds"), 0x4000);
  EXPECT_FALSE(Exists(dir / "out/Done.nds"));  // no recursion
  EXPECT_EQ(SizeOfFile(dir / "roms/tile.nds"), 0x8000);

  r = Run({"--mode", "new-file", "--no-rename", "--pattern", "%s.small.nds", "roms/tile.nds"});
  EXPECT_EQ(r.out,
            "[1/1] roms/tile.nds -> roms/tile.small.nds: Trim OK!\n1 of 1 ROM(s) trimmed.\n");
  // The last of a flag pair wins.
  r = Run({"--no-rename", "--rename", "--secure", "roms/tile.nds"});
  EXPECT_TRUE(Exists(dir / "roms/Tile Garden (U).nds"));
}

TEST_F(Cli, ErrorsAreReportedAndTheBatchGoesOn) {
  ASSERT_TRUE(WriteRom(dir / "roms/junk.nds", Rom(u"Junk", "AJKE", 0x8000, 0)));
  RunResult r = Run({"--no-rename", "roms/missing.nds", "roms/junk.nds", "roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("[1/3] roms/missing.nds: error: Cannot open file \"" +
                       (dir / "roms/missing.nds") + "\". "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[2/3] roms/junk.nds: Trim failed...\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[3/3] roms/tile.nds: Trim OK!\n1 of 3 ROM(s) trimmed.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(SizeOfFile(dir / "roms/junk.nds"), 0x8000);
}

TEST_F(Cli, AFileHeldByAnotherProgramIsNotTouched) {
  const std::string before = ReadAll(dir / "roms/tile.nds");
  platform::TFileStream held(dir / "roms/tile.nds", platform::OpenMode::kOpenReadWriteDenyWrite);
  RunResult r = Run({"roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("error: Cannot open file"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(dir / "roms/tile.nds"), before);
  // Nor may another program delete it or create it as its destination.
  ASSERT_TRUE(WriteRom(dir / "roms/sub/tile.nds", Rom(u"Tile Garden", "ATGE")));
  r = Run({"-m", "copy", "-d", dir / "roms", "--no-rename", "roms/sub/tile.nds"});
  EXPECT_NE(r.out.find("error: Cannot create file"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(dir / "roms/tile.nds"), before);
}

TEST_F(Cli, JsonReport) {
  RunResult r = Run({"--json", "roms/tile.nds", "roms/sub/done.nds", "roms/gone.nds"});
  EXPECT_EQ(r.exitCode, 1);
  json doc = json::parse(r.out);
  EXPECT_EQ(doc["trimmed"], 1);
  EXPECT_EQ(doc["total"], 3);
  ASSERT_EQ(doc["files"].size(), 3u);
  const json& ok = doc["files"][0];
  EXPECT_EQ(ok["source"], "roms/tile.nds");
  EXPECT_EQ(ok["target"], "roms/Tile Garden (U).nds");
  EXPECT_EQ(ok["result"], "ok");
  EXPECT_TRUE(ok["message"].is_null());
  EXPECT_EQ(ok["size_before"], 0x8000);
  EXPECT_EQ(ok["size_after"], 0x4200);
  EXPECT_EQ(doc["files"][1]["result"], "already-trimmed");
  const json& err = doc["files"][2];
  EXPECT_EQ(err["result"], "error");
  EXPECT_TRUE(err["target"].is_null());
  EXPECT_TRUE(err["size_before"].is_null());
  EXPECT_NE(err["message"].get<std::string>().find("gone.nds"), std::string::npos);
}

TEST_F(Cli, DryRunChangesNothing) {
  const std::string before = ReadAll(dir / "roms/tile.nds");
  RunResult r = Run({"-n", "roms"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("[1/2] " + N("roms/tile.nds -> roms/Tile Garden (U).nds") + ": Trim OK!"),
            std::string::npos);
  EXPECT_EQ(ReadAll(dir / "roms/tile.nds"), before);
  EXPECT_FALSE(Exists(dir / "roms/Tile Garden (U).nds"));
  EXPECT_TRUE(Exists(dir / "roms/tile.sav"));
}

TEST_F(Cli, QuietPrintsOnlyWhatWentWrongAndTheSummary) {
  RunResult r = Run({"-q", "roms", "roms/gone.nds"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.find("tile.nds"), std::string::npos);
  EXPECT_NE(r.out.find("[1/3] roms/gone.nds: error:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 of 3 ROM(s) trimmed.\n"), std::string::npos);
}

TEST_F(Cli, ABatchNeverWritesOverWhatItWroteItself) {
  ASSERT_TRUE(WriteRom(dir / "roms/b.nds", Rom(u"Tile Garden", "ATGE", 0x9000, 0x5000)));
  ASSERT_TRUE(WriteRom(dir / "roms/c.nds", Rom(u"Tile Garden", "ATGE", 0x9000, 0x6000)));
  for (const char* dry : {"-n", "--secure"}) {
    SCOPED_TRACE(dry);
    RunResult r =
        Run({dry, "-m", "copy", "-d", "out", "roms/tile.nds", "roms/b.nds", "roms/c.nds"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("[1/3] roms/tile.nds -> " + N("out/Tile Garden (U).nds: Trim OK!\n")),
              std::string::npos)
        << r.out;
    for (const char* line : {"[2/3] roms/b.nds: Trim failed... (not written: ",
                             "[3/3] roms/c.nds: Trim failed... (not written: "})
      EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("written from \"roms/tile.nds\" earlier in this batch)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1 of 3 ROM(s) trimmed.\n"), std::string::npos) << r.out;
  }
  EXPECT_EQ(SizeOfFile(dir / "out/Tile Garden (U).nds"), 0x4200);
}

TEST_F(Cli, ARefusedRenameIsToldAndFailsTheRun) {
  WriteAll(dir / "roms/Tile Garden (U).nds", "taken");
  for (const char* dry : {"-n", "--rename"}) {
    SCOPED_TRACE(dry);
    RunResult r = Run({dry, "roms/tile.nds"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "[1/1] roms/tile.nds: Trim OK! (not renamed: \"roms/Tile Garden (U).nds\" exists)\n"
              "1 of 1 ROM(s) trimmed.\n");
  }
  RunResult r = Run({"--json", "roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 1);
  const json file = json::parse(r.out)["files"][0];
  EXPECT_EQ(file["result"], "already-trimmed");
  EXPECT_TRUE(file["target"].is_null());
  EXPECT_NE(file["message"].get<std::string>().find("not renamed"), std::string::npos);
  EXPECT_EQ(ReadAll(dir / "roms/tile.sav"), "save");
}

#ifndef _WIN32
TEST_F(Cli, NamesCannotForgeLinesOrReachTheTerminal) {
  const std::string forged = "x.nds: error: y\n2 of 2 ROM(s) trimmed.\x1b[2J\\.nds";
  ASSERT_TRUE(WriteRom(dir / ("roms/" + forged), Rom(u"Forged", "AFGE")));
  RunResult r = Run({"--no-rename", "roms/" + forged});
  EXPECT_EQ(r.out,
            "[1/1] roms/x.nds: error: y\\n2 of 2 ROM(s) trimmed.\\x1b[2J\\\\.nds: Trim OK!\n"
            "1 of 1 ROM(s) trimmed.\n");
}

TEST_F(Cli, JsonKeepsNamesThatAreNoUtf8) {
  MakeDir(dir / "bytes");
  ASSERT_TRUE(WriteRom(dir / "bytes/\xff.nds", Rom(u"Tile Garden", "ATGE")));
  ASSERT_TRUE(WriteRom(dir / "bytes/\xfe.nds", Rom(u"Other", "AOTE")));
  RunResult r = Run({"--json", "--no-rename", "-n", "bytes"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const json files = json::parse(r.out)["files"];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["source"], "bytes/\xEF\xBF\xBD.nds");
  EXPECT_EQ(files[0]["source_bytes"], "Ynl0ZXMv/i5uZHM=");  // bytes/\xfe.nds
  EXPECT_EQ(files[1]["source_bytes"], "Ynl0ZXMv/y5uZHM=");  // bytes/\xff.nds
  EXPECT_EQ(files[0].count("target_bytes"), 0u);
}

TEST_F(Cli, AFolderThatCannotBeReadIsAnError) {
  // Deeper than the system will open by path: made, and removed again, a
  // level at a time.
  MakeDir(dir / "deep");
  const std::string level(200, 'd');
  std::vector<int> levels = {open("deep", O_RDONLY | O_DIRECTORY)};
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(mkdirat(levels.back(), level.c_str(), 0777), 0);
    levels.push_back(openat(levels.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
  }
  struct Remover {
    std::vector<int>& levels;
    const std::string& level;
    ~Remover() {
      close(levels.back());
      for (size_t i = levels.size() - 1; i-- > 0;) {
        unlinkat(levels[i], level.c_str(), AT_REMOVEDIR);
        close(levels[i]);
      }
    }
  } remover{levels, level};
  for (const char* json : {"--rename", "--json"}) {
    RunResult r = Run({json, "-r", "deep"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    if (std::string(json) == "--json") {
      EXPECT_EQ(json::parse(r.out)["unread_folders"].size(), 1u) << r.out;
    } else {
      EXPECT_NE(r.out.find(": error: cannot read this folder: File name too long\n"),
                std::string::npos)
          << r.out;
    }
  }
}

TEST_F(Cli, ACopyBeyondTheFileSizeLimitIsAWriteErrorAndLeavesNothing) {
  WriteAll(dir / "out/Tile Garden (U).nds", "last week's copy");
  RunResult r = RunProgram("/bin/sh", {"-c", "ulimit -f 8 && exec \"$0\" \"$@\"", NDSTOLVANE_CLI,
                                       "-m", "copy", "-d", "out", "roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("error: Cannot reserve"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(dir / "out/Tile Garden (U).nds"), "last week's copy");
}

TEST_F(Cli, AKilledCopyLeavesNothingUnderTheTargetsName) {
  const int64_t size = 96 << 20;
  const uint32_t used = 64 << 20;
  MakeDir(dir / "big");
  ASSERT_TRUE(WriteRom(dir / "big/big.nds", Rom(u"Big", "ABGE", size, used)));
  for (int delayMs : {0, 2, 5, 10, 20, 40}) {
    SCOPED_TRACE(delayMs);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execl(NDSTOLVANE_CLI, NDSTOLVANE_CLI, "-q", "-m", "copy", "-d", "out", "big/big.nds",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(static_cast<useconds_t>(delayMs * 1000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Either the whole copy, or nothing at all.
    const int64_t copy = SizeOfFile(dir / "out/Big (U).nds");
    if (copy >= 0) {
      EXPECT_EQ(copy, used + 512);
    }
    // Where the system offers no unnamed files, a hidden part file may stay.
    for (const auto& e : std::filesystem::directory_iterator(dir / "out")) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "Big (U).nds" || name.rfind(".Big (U).nds.part-", 0) == 0) << name;
    }
    RemoveFile(dir / "out/Big (U).nds");
  }
}
#endif

}  // namespace
