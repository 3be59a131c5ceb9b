// ndstolvane-cli --watch, run beside the tests: files arrive in the folders
// it watches while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include "platform/FindFiles.h"
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

namespace {

using nlohmann::json;

void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Image(const std::u16string& title, const std::string& code) {
  const std::vector<uint8_t> image = BuildRom(TitledRom(title, code));
  return std::string(image.begin(), image.end());
}

// The names in a folder, sorted.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const platform::FoundEntry e : platform::FindEntries(folder, "*"))
    names.insert(std::string(e.name));
  return names;
}

void SetCurrentDir(const std::string& folder) {
  std::filesystem::current_path(folder);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Longer than the watch waits after a change before it looks: what has not
// happened by then would not happen.
constexpr int kLongerThanTheWatchWaits = 1500;

class Watch : public ::testing::Test {
 protected:
  void SetUp() override { MakeDir(dir / "in"); }
  // The watch over the folders, started once its first batch has ended; its
  // output in folder.
  void Start(std::vector<std::string> args, const std::string& firstSummary = "0 of 0 ROM(s)",
             const std::string& folder = std::string()) {
    args.insert(args.begin(), "--watch");
    program = std::make_unique<BackgroundProgram>(NDSTOLVANE_CLI, args,
                                                  folder.empty() ? dir.path() : folder);
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(program->WaitForOut(firstSummary)) << program->Out() << program->Err();
  }

  TestDir dir;
  std::unique_ptr<BackgroundProgram> program;
};

// Each .nds file that arrives is trimmed once it is complete: written and
// closed (with no other writer left), or moved in, in a subfolder too; what
// was there is trimmed first. A file is reported once, however the trim
// renames it; a file that is no ROM image is reported and left.
TEST_F(Watch, ArrivalsAreTrimmedOnceComplete) {
  WriteAll(dir / "in/old.nds", Image(u"Old", "AOLE"));
  Start({"--mode=in-place", "--rename", dir / "in"}, "1 of 1 ROM(s) trimmed.");
  EXPECT_EQ(SizeOfFile(dir / "in/Old (U).nds"), 0x4200);
  EXPECT_NE(program->Err().find("watching \"" + (dir / "in") + "\""), std::string::npos)
      << program->Err();

  // Written slowly: nothing happens while it is open.
  const std::string slow = Image(u"Slow", "ASLE");
  std::FILE* f = std::fopen((dir / "in/slow.nds").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(slow.data(), 1, 0x4100, f);
  std::fflush(f);
  Pause(kLongerThanTheWatchWaits);
  std::fwrite(slow.data() + 0x4100, 1, slow.size() - 0x4100, f);
  std::fflush(f);
  Pause(kLongerThanTheWatchWaits);
  EXPECT_EQ(program->Out().find("slow.nds"), std::string::npos) << program->Out();
  EXPECT_EQ(SizeOfFile(dir / "in/slow.nds"), 0x8000);
  std::fclose(f);
  EXPECT_TRUE(program->WaitForOut("slow.nds -> " + (dir / "in/Slow (U).nds") + ": Trim OK!"))
      << program->Out();

  // Two writers: the first one's close leaves the other still writing.
  const std::string two = Image(u"Two", "ATWE");
  std::FILE* first = std::fopen((dir / "in/two.nds").c_str(), "wb");
  ASSERT_NE(first, nullptr);
  std::fwrite(two.data(), 1, 0x4100, first);
  std::FILE* second = std::fopen((dir / "in/two.nds").c_str(), "r+b");
  ASSERT_NE(second, nullptr);
  std::fclose(first);
  Pause(kLongerThanTheWatchWaits);
  EXPECT_EQ(program->Out().find("two.nds"), std::string::npos) << program->Out();
  std::fseek(second, 0x4100, SEEK_SET);
  std::fwrite(two.data() + 0x4100, 1, two.size() - 0x4100, second);
  std::fclose(second);
  EXPECT_TRUE(program->WaitForOut("two.nds -> " + (dir / "in/Two (U).nds") + ": Trim OK!"))
      << program->Out();
  EXPECT_EQ(SizeOfFile(dir / "in/Two (U).nds"), 0x4200);

  // Moved in whole, and made in a new subfolder.
  WriteAll(dir / "moved.nds", Image(u"Moved", "AMVE"));
  ASSERT_EQ(std::rename((dir / "moved.nds").c_str(), (dir / "in/moved.nds").c_str()), 0);
  EXPECT_TRUE(program->WaitForOut("moved.nds -> " + (dir / "in/Moved (U).nds") + ": Trim OK!"))
      << program->Out();
  MakeDir(dir / "in/sub");
  WriteAll(dir / "in/sub/deep.nds", Image(u"Deep", "ADPE"));
  EXPECT_TRUE(program->WaitForOut("deep.nds -> " + (dir / "in/sub/Deep (U).nds") + ": Trim OK!"))
      << program->Out();

  // No ROM image: reported, left as it is; no .nds file: not looked at.
  WriteAll(dir / "in/junk.nds", "no ROM");
  WriteAll(dir / "in/notes.txt", "notes");
  EXPECT_TRUE(program->WaitForOut("junk.nds: error: not a ROM image")) << program->Out();
  EXPECT_EQ(ReadAll(dir / "in/junk.nds"), "no ROM");

#ifndef _WIN32
  // A link moved in is left alone, as a folder search leaves one.
  WriteAll(dir / "target.nds", Image(u"Target", "ATRE"));
  ASSERT_EQ(symlink((dir / "target.nds").c_str(), (dir / "link.nds").c_str()), 0);
  ASSERT_EQ(std::rename((dir / "link.nds").c_str(), (dir / "in/link.nds").c_str()), 0);
  EXPECT_TRUE(program->WaitForOut((dir / "in/link.nds") +
                                  ": skipped: a link: links found in folders are not followed"))
      << program->Out();
  EXPECT_EQ(SizeOfFile(dir / "target.nds"), 0x8000);
#endif

  // Nothing comes back: every file had its one line.
  Pause(kLongerThanTheWatchWaits);
  const std::string out = program->Out();
  for (const char* name : {"old.nds", "slow.nds", "two.nds", "moved.nds", "deep.nds", "junk.nds"})
    EXPECT_EQ(Count(out, name + std::string(":")) + Count(out, name + std::string(" ->")), 1)
        << name << "\n"
        << out;
  EXPECT_EQ(out.find("notes.txt"), std::string::npos) << out;
#ifndef _WIN32
  program->Signal(SIGTERM);
  EXPECT_EQ(program->Wait(), 0) << program->Err();
  EXPECT_EQ(program->Out().substr(out.size()), "Arrived while watching: 4 of 5 ROM(s) trimmed.\n");
#endif
}

// The copies a watch writes, in the watched folder or in a copy folder
// inside it, are never arrivals, whatever they are named: each arrival
// makes its one copy, and then all is quiet.
TEST_F(Watch, CopiesAreNotArrivals) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* arrival;
    std::set<std::string> in;  // what the watched folder then holds
    const char* copy;          // where the copy goes
  } cases[] = {
      {"new file",
       {"--mode=new-file", "--no-rename"},
       "a.nds",
       {"a.nds", "a (trimmed).nds"},
       "in/a (trimmed).nds"},
      {"named like a copy",
       {"--mode=new-file", "--no-rename"},
       "b (trimmed).nds",
       {"b (trimmed).nds", "b (trimmed) (trimmed).nds"},
       "in/b (trimmed) (trimmed).nds"},
      {"copy folder inside",
       {"--mode=copy", "--dest=in/out", "--rename", "-r"},
       "c.nds",
       {"c.nds", "out"},
       "in/out/Gamma (U).nds"},
      // The copies land beside the watched folder, not in it: what arrives
      // in it is still trimmed.
      {"copy folder above",
       {"--mode=copy", "--dest=.", "--rename"},
       "d.nds",
       {"d.nds"},
       "Gamma (U).nds"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each in a folder of its own, which the copy folder's name is relative to.
    const std::string root = dir / std::to_string(++number);
    MakeDir(root);
    MakeDir(root + "/in");
    std::vector<std::string> args = c.options;
    args.push_back(root + "/in");
    SetCurrentDir(root);
    Start(args, "0 of 0 ROM(s)", root);
    WriteAll(root + "/in/" + c.arrival, Image(u"Gamma", "AGME"));
    ASSERT_TRUE(program->WaitForOut(": Trim OK!")) << program->Out();
    Pause(2 * kLongerThanTheWatchWaits);
    EXPECT_EQ(Count(program->Out(), "[1/1]"), 1) << program->Out();
    EXPECT_EQ(Names(root + "/in"), c.in);
    EXPECT_EQ(SizeOfFile(root + "/" + c.copy), 0x4200);
    program.reset();
  }
  SetCurrentDir(dir.path());
}

// The everyday way a folder comes: made as "New folder", renamed, filled,
// a folder made in it, the whole renamed again; the watched folder named
// by a link, as a run over it would follow it. Each file is trimmed where
// it is now.
TEST_F(Watch, FoldersMadeAndRenamedAreWatched) {
  std::string watched = dir / "in";
#ifndef _WIN32
  ASSERT_EQ(symlink((dir / "in").c_str(), (dir / "link").c_str()), 0);
  watched = dir / "link";
#endif
  Start({"--mode=in-place", "--no-rename", "-r", watched});
  // A name below the watched folder, as the watch writes it.
  const auto at = [&](const std::string& name) {
#ifdef _WIN32
    return dir / ("in/" + name);
#else
    return watched + "/" + name;
#endif
  };
  const auto rename = [](const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    ASSERT_FALSE(ec) << ec.message();
  };
#ifdef _WIN32
  // Wine loses what changes in a folder made inside one it saw renamed
  // (Windows reports a whole tree itself): there the folder comes named.
  MakeDir(at("Games"));
#else
  MakeDir(at("New folder"));
  Pause(100);
  rename(at("New folder"), at("Games"));
#endif
  Pause(100);
  WriteAll(at("Games/a.nds"), Image(u"Alpha", "AAAE"));
  EXPECT_TRUE(program->WaitForOut(at("Games/a.nds: Trim OK!"))) << program->Out();
  MakeDir(at("Games/deep"));
  Pause(100);
  WriteAll(at("Games/deep/b.nds"), Image(u"Beta", "ABBE"));
  EXPECT_TRUE(program->WaitForOut(at("Games/deep/b.nds: Trim OK!"))) << program->Out();
  rename(at("Games"), at("Played"));
  Pause(100);
  WriteAll(at("Played/deep/c.nds"), Image(u"Gamma", "AGME"));
  EXPECT_TRUE(program->WaitForOut(at("Played/deep/c.nds: Trim OK!"))) << program->Out();
  EXPECT_EQ(program->Out().find("error"), std::string::npos) << program->Out();
}

// Takes the empty folder away. Wine keeps a removed folder while any
// handle is open on it, as the watch's is, so there it is moved away first.
void TakeAway(const std::string& folder) {
  std::error_code ec;
#ifdef _WIN32
  const std::string away = folder + " (away)";
  std::filesystem::rename(folder, away, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::filesystem::remove(away, ec);
#else
  std::filesystem::remove(folder, ec);
#endif
  ASSERT_FALSE(ec) << ec.message();
}

// A folder that goes away is told of, the others are still watched, and
// the run ends when none is left. With --json each line is an object.
TEST_F(Watch, AFolderThatGoesAwayIsTold) {
  MakeDir(dir / "in2");
  Start({"--json", "--mode=in-place", "--no-rename", dir / "in", dir / "in2"},
        "{\"summary\":\"existing\",\"trimmed\":0,\"total\":0}");
  TakeAway(dir / "in2");
  ASSERT_TRUE(program->WaitForOut("folder_gone")) << program->Out();
  WriteAll(dir / "in/a.nds", Image(u"Alpha", "AAAE"));
  ASSERT_TRUE(program->WaitForOut("a.nds")) << program->Out();
  ASSERT_TRUE(RemoveFile(dir / "in/a.nds"));
  TakeAway(dir / "in");
  EXPECT_EQ(program->Wait(), 1);
  EXPECT_NE(program->Err().find("no folder is left to watch"), std::string::npos) << program->Err();

  std::vector<json> lines;
  const std::string out = program->Out();
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    ASSERT_NE(end, std::string::npos) << out;
    lines.push_back(json::parse(out.substr(at, end - at)));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 5u) << out;
  EXPECT_EQ(lines[1]["folder_gone"], dir / "in2");
  EXPECT_EQ(lines[2]["source"], dir / "in/a.nds");
  EXPECT_EQ(lines[2]["title"], "Alpha");
  EXPECT_EQ(lines[2]["result"], "ok");
  EXPECT_EQ(lines[3]["folder_gone"], dir / "in");
  EXPECT_EQ(lines[4], json::parse("{\"summary\":\"arrived\",\"trimmed\":1,\"total\":1}"));
}

#ifndef _WIN32
// SIGTERM while a batch copies: the file at hand is finished, no later file
// is touched, and the run ends well. The watch is held (SIGSTOP) as soon as
// its first line is out, and the signal is waiting when it goes on.
TEST_F(Watch, SigtermEndsAfterTheFileAtHand) {
  MakeDir(dir / "out");
  constexpr int kFiles = 40;
  RomLayout big = TitledRom(u"Big", "ABGE", 4 << 20);
  big.usedSize = (4 << 20) - 0x1000;
  const std::vector<uint8_t> image = BuildRom(big);
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(WriteImage(dir / ("in/" + std::to_string(100 + i) + ".nds"), image));
  program = std::make_unique<BackgroundProgram>(
      NDSTOLVANE_CLI,
      std::vector<std::string>{"--watch", "--mode=copy", "--dest", dir / "out", "--no-rename",
                               dir / "in"},
      dir.path());
  ASSERT_TRUE(program->WaitForOut(": Trim OK!", 1, 20000)) << program->Err();
  program->Signal(SIGSTOP);
  program->Signal(SIGTERM);
  program->Signal(SIGCONT);
  EXPECT_EQ(program->Wait(), 0) << program->Err();

  const std::string out = program->Out();
  const int done = Count(out, ": Trim OK!");
  EXPECT_LT(done, kFiles) << "the batch did not stop";
  EXPECT_NE(out.find(std::to_string(done) + " of " + std::to_string(kFiles) + " ROM(s) trimmed.\n"),
            std::string::npos)
      << out;
  // Each copy whole, and only those the lines tell of; the sources as they were.
  EXPECT_EQ(Names(dir / "out").size(), static_cast<size_t>(done));
  for (const std::string& name : Names(dir / "out")) {
    EXPECT_NE(out.find(name + ": Trim OK!"), std::string::npos) << name;
    EXPECT_EQ(ReadAll(dir / ("out/" + name)),
              std::string(image.begin(), image.begin() + big.usedSize + 512))
        << name;
  }
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(SizeOfFile(dir / ("in/" + std::to_string(100 + i) + ".nds")), 4 << 20);
}
#endif

}  // namespace
