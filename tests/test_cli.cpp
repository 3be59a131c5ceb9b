#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#endif

#include "cli/PathList.h"
#include "platform/FileStream.h"
#include "platform/FindFiles.h"
#ifdef _WIN32
#include <windows.h>

#include "platform/win32/Unicode.h"
#endif
#include "support/RomBuilder.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

namespace {

using nlohmann::json;

// A path found in a folder search is spelled with the system's delimiter.
std::string N(std::string path) {
#ifdef _WIN32
  // Target paths that the program builds itself come out with backslashes on Windows, so expected
  // text is converted here. Paths named on the command line keep their "/" and must not go through
  // this.
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}

// The defaults describe an untrimmed ROM: 0x8000 bytes on disk, 0x4000 of them in use. A default
// trim leaves 0x4000 + 0x200 = 0x4200 bytes, the size many tests look for. Passing a size of
// 0x4200 gives a ROM that counts as trimmed already, and a used size of 0 gives one the program
// refuses.
RomLayout Rom(const std::u16string& title, const std::string& code, int64_t size = 0x8000,
              uint32_t used = 0x4000) {
  RomLayout s;
  // The German title is the same whatever the caller passes, so two ROMs from this helper collide
  // if both are named in German. The last letter of the code decides the region in the new name: E
  // gives (U), P gives (E) and J gives (J).
  s.titles = {{"english", title}, {"german", u"Fliesengarten"}};
  s.gameCode = code;
  s.usedSize = used;
  s.fileSize = size;
  return s;
}

// GoogleTest builds a new fixture object for each test, so what one test trims or renames is not
// seen by the next. Tests may rely on the exact tree made in SetUp, and expected counts such as "1
// of 2" depend on it: adding a ROM here changes them.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The parent has to be made before "roms/sub".
    MakeDir(dir / "roms");
    MakeDir(dir / "roms/sub");
    MakeDir(dir / "out");
    // With the fatal assertion, a ROM that can't be written ends the set-up at once, instead of
    // showing up later as a puzzling report mismatch.
    ASSERT_TRUE(WriteRom(dir / "roms/tile.nds", Rom(u"Tile Garden", "ATGE")));
    // 0x4200 is the used size 0x4000 plus 0x200, so there is nothing to cut. This ROM stands for
    // "Already trimmed." throughout, and counts in a total but not among the trimmed.
    ASSERT_TRUE(WriteRom(dir / "roms/sub/done.nds", Rom(u"Done", "ADNP", 0x4200)));
    // The save shares the ROM's base name, which is what ties the two together when a rename has
    // to take both along.
    WriteAll(dir / "roms/tile.sav", "save");
    WriteAll(dir / "roms/readme.txt", "text");
  }
  // Relative arguments such as "roms/tile.nds" name files in the scratch tree, so reports can be
  // compared without the folder's changing name. Where the program prints a full path, the tests
  // build it with dir.
  RunResult Run(std::vector<std::string> args) { return RunProgram(NDSTOLVANE_CLI, args); }

  TestDir dir;
};

TEST_F(Cli, UsageErrorsExitWithTwoAndPointToHelp) {
  // Kept to show that no bad command line gets as far as the ROM. Several of the cases name it
  // before or beside the faulty option, and none of them is a dry run.
  const std::string rom = ReadAll(dir / "roms/tile.nds");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"--mode", "sideways", "x.nds"},
           {"--no-such-option", "x.nds"},
           {"-d"},
           {"-m", "copy", "-d", "", "roms/tile.nds"},  // an unset shell variable
           {"-m", "copy", "-d", " ", "roms/tile.nds"},
           {"--lang", "Klingon", "roms/tile.nds"},
           {"--json=yes", "roms/tile.nds"},
           {"--re", "roms/tile.nds"},  // --recursive, --rename, --region or --restore
           {"-0", "roms/tile.nds"},    // NUL-separated, but no list
           {"--dat", "x.dat", "roms/tile.nds"},
           {"--name-from-dat", "roms/tile.nds"},  // no DAT to name from
           {"--name-from-dat", "--dat", "x.dat", "--checksums", "roms/tile.nds"},
           {"--restore", "--checksums", "roms/tile.nds"},
           {"roms/tile.nds", "-x"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    // Usage errors go to standard error alone, so a program reading the report through a pipe gets
    // nothing to misread.
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(ReadAll(dir / "roms/tile.nds"), rom);
  // The refusal of an unknown language has to list the ones that exist; one name from that list is
  // enough to show it.
  EXPECT_NE(Run({"--lang", "Klingon", "x.nds"}).err.find("'Spanish'"), std::string::npos);
  // The whole text is compared, which also fixes the order of the possibilities. It isn't
  // alphabetical, so a change in the order of the option table shows up here.
  EXPECT_EQ(Run({"--re", "x.nds"}).err,
            "ndstolvane-cli: option '--re' is ambiguous; possibilities: '--restore' '--rename' "
            "'--region' '--recursive'\nTry 'ndstolvane-cli --help' for more information.\n");
  // Language names are matched without regard to case: "german" works here and "German" in a later
  // test.
  EXPECT_EQ(Run({"-n", "--lang", "german", "roms/tile.nds"}).exitCode, 0);
  RunResult version = Run({"-V"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.out.find("ndstolvane-cli "), std::string::npos);
}

// The options as getopt_long reads them: values after "=" or in the next
// argument, short ones together, a long one cut short, options after paths.
TEST_F(Cli, OptionsAreReadTheGnuWay) {
  // Both spellings are dry runs, so the second finds the tree as the first did and must give the
  // same report. "-nmcopy" is -n followed by -m with the value "copy", and "--no-ren" is just long
  // enough to differ from --no-region and --no-recursive.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-nmcopy", "-d" + (dir / "out"), "--no-ren", "roms/tile.nds"},
           {"roms/tile.nds", "--mode=copy", "--dest=" + (dir / "out"), "-n", "--no-rename"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "[1/1] roms/tile.nds -> " + N(dir / "out/tile.nds") +
                         ": Trim OK!\n1 of 1 ROM(s) trimmed.\n");
  }
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // starts-with test.
  EXPECT_EQ(help.out.rfind("Usage: ndstolvane-cli [OPTION]... [--] PATH...\n", 0), 0u);
  // The leading newline ties each entry to the start of a line, and the blank at the end makes
  // sure the option's spelling stops there.
  for (const char* line : {"\n  -d, --dest=FOLDER ", "\n  -r, --recursive ",
                           "\n  -R, --no-recursive ", "\n      --files-from=FILE ",
                           "\n  -0, --null ", "\n      --lossless-only ", "\nOptions:\n"})
    EXPECT_NE(help.out.find(line), std::string::npos) << line << help.out;
  // Nothing of a parser's inner workings, and every line fits a terminal.
  EXPECT_EQ(help.out.find_first_of("{}"), std::string::npos) << help.out;
  // Read line by line so that a failure prints the line that is too long and not the whole help
  // text.
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// A path that starts with "-" is one after "--", in a list, or as "./-x";
// given as an option, it is a usage error that says so.
TEST_F(Cli, PathsThatStartWithADashWork) {
  ASSERT_TRUE(WriteRom(dir / "-x.nds", Rom(u"Dash", "ADSE")));
  // Dry runs, both of them: the size check at the end of the test needs the file uncut.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-n", "--no-rename", "--", "-x.nds"}, {"-n", "--no-rename", "./-x.nds"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("-x.nds: Trim OK!"), std::string::npos) << r.out;
  }
  // Without "--" or "./" the argument is read as a group of short options, and the first letter,
  // x, is no option. The hint then repeats the whole argument in the "./" form that works.
  RunResult r = Run({"-n", "-x.nds"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err,
            "ndstolvane-cli: invalid option -- 'x'\n"
            "To name the file '-x.nds', write './-x.nds' or put it after '--'.\n"
            "Try 'ndstolvane-cli --help' for more information.\n");
  EXPECT_EQ(SizeOfFile(dir / "-x.nds"), 0x8000);
}

// Each listed path is taken as if named on the command line, in its place
// among the others.
TEST_F(Cli, FilesFromAList) {
  // This file lies in "roms", while the list names "-dash.nds" without a folder, which doesn't
  // exist. The list entry must therefore fail as a file that can't be opened, which proves it
  // wasn't taken for an option.
  ASSERT_TRUE(WriteRom(dir / "roms/-dash.nds", Rom(u"Dash", "ADSE")));
  // The list opens with a UTF-8 byte-order mark and holds a blank line. Neither may end up in a
  // name: the mark would otherwise make "roms/sub" a folder that isn't found.
  ASSERT_TRUE(WriteAll(dir / "list.txt", "\xEF\xBB\xBFroms/sub\n\n-dash.nds\nroms/readme.txt\n"));
  // The total of 4 is made up of tile.nds, the missing -dash.nds, roms/-dash.nds and the done.nds
  // found in the listed folder. The text file is reported ahead of them and not counted. Two of
  // the four are trimmed, and the skipped file and the error make the exit code 1.
  RunResult r =
      Run({"-n", "--no-rename", "roms/tile.nds", "--files-from", "list.txt", "roms/-dash.nds"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // Named files first, then each folder's ROMs: a listed folder is searched.
  const std::string head =
      "roms/readme.txt"
      ": skipped: not a .nds file: only ROM images named *.nds are trimmed\n"
      "[1/4] roms/tile.nds: Trim OK!\n"
      "[2/4] -dash.nds: error: Cannot open file ";
  const std::string tail = "[3/4] roms/-dash.nds: Trim OK!\n[4/4] roms/sub" + N("/done.nds") +
                           ": Already trimmed.\n2 of 4 ROM(s) trimmed.\n";
  // Only the two ends are compared, because the reason the system gives for the missing file
  // stands between them and differs from one system to another.
  EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
  // The minimum keeps the start position from wrapping round when the output is shorter than the
  // expected tail. The comparison then fails with the output printed, where substr would have
  // thrown.
  EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail) << r.out;

  // A list of lines with NUL bytes in it is a list for -0: taken as lines, a
  // name would be cut at the NUL and name another file. Nothing is touched.
  const std::string both("roms/sub/done.nds\0roms/tile.nds\0", 32);
  // The length 32 is given by hand because a plain literal would end at its first NUL: 17
  // characters and a NUL, then 13 characters and a NUL.
  ASSERT_TRUE(WriteAll(dir / "ended.txt", both));
  // A real run on purpose. Had the list been accepted, tile.nds would have been cut, so its size
  // below is the proof.
  r = Run({"--files-from=ended.txt"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("\"ended.txt\" holds NUL bytes: give -0 (--null)"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(SizeOfFile(dir / "roms/tile.nds"), 0x8000);
  // The same list with -0 splits into two names. done.nds has nothing to cut, which leaves 1 of 2.
  r = Run({"-n", "-0", "--files-from=ended.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("1 of 2 ROM(s) trimmed."), std::string::npos) << r.out;

  // One list doesn't exist and the other is a folder. Either way the run has to end before the ROM
  // named beside it is touched, since the set of files asked for isn't known.
  for (const char* missing : {"gone.txt", "roms"}) {
    r = Run({"--files-from", missing, "roms/tile.nds"});
    EXPECT_EQ(r.exitCode, 2) << missing;
    EXPECT_NE(r.err.find("Nothing was trimmed."), std::string::npos) << r.err;
    EXPECT_EQ(SizeOfFile(dir / "roms/tile.nds"), 0x8000);
  }
  // Six bytes: the little-endian mark FF FE, then "ro" at two bytes a letter. The text holds NUL
  // bytes as well, so this also checks that the message names the encoding and doesn't merely
  // advise -0.
  ASSERT_TRUE(WriteAll(dir / "utf16.txt", std::string("\xFF\xFEr\0o\0", 6)));
  r = Run({"--files-from", "utf16.txt"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("UTF-16"), std::string::npos) << r.err;

  // An empty list names nothing: nothing to do is no failure.
  ASSERT_TRUE(WriteAll(dir / "empty.txt", ""));
  r = Run({"--files-from", "empty.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "0 of 0 ROM(s) trimmed.\n");
}

// Calls the splitter directly, with no process started, so the byte-level cases can be told apart
// exactly. The blank-line, byte-order-mark and CR rules apply to lists of lines; with NUL-ended
// names the bytes are taken as they are.
TEST(PathList, SplitsAtLineEndsOrNulBytes) {
  using Paths = std::vector<std::string>;
#ifdef _WIN32
  const Paths crlf = {"a.nds", "b.nds"};  // no name there ends in CR
#else
  const Paths crlf = {"a.nds\r", "b.nds\r"};  // names like any other
#endif
  // Where a name begins with a, the literal is split after \xBF: a hex escape takes as many hex
  // digits as follow, and "a" is one. Texts with NUL bytes carry their length, since the
  // conversion from a plain literal stops at the first NUL.
  const struct {
    std::string text;
    bool nul;
    Paths paths;
  } cases[] = {
      {"a.nds\nb.nds", false, {"a.nds", "b.nds"}},
      {"\xEF\xBB\xBF"
       "a.nds\n\n\nb.nds\n",
       false,
       {"a.nds", "b.nds"}},
      {"a.nds\r\nb.nds\r\n", false, crlf},
      {std::string("a\nb.nds\0 c.nds \0\0", 16), true, {"a\nb.nds", " c.nds "}},
      // Between NUL-ended names those bytes are a letter (U+FEFF) of the name.
      {std::string("\xEF\xBB\xBF" "a.nds\0", 9), true, {"\xEF\xBB\xBF" "a.nds"}},
      {"", false, {}},
  };
  // Comparing whole vectors checks number, order and spelling together, so a stray empty name at
  // the end would fail too.
  for (const auto& c : cases) EXPECT_EQ(SplitPathList(c.text, c.nul, "list"), c.paths) << c.text;
  EXPECT_THROW(SplitPathList(std::string("a\0b", 3), false, "list"), EPathListError);
  // A UTF-16 mark is refused even for NUL-ended names, where a UTF-8 mark is kept as part of the
  // name.
  EXPECT_THROW(SplitPathList("\xFE\xFF\0a", true, "list"), EPathListError);
}

#ifndef _WIN32
// find ... -print0 | ndstolvane-cli -0 --files-from - : names with
// newlines and blanks come through whole.
TEST_F(Cli, FilesFromStandardInput) {
  // The name holds a newline and a blank before its extension, so splitting at lines or trimming
  // blanks would each lose the file.
  ASSERT_TRUE(WriteRom(dir / "roms/two\nlines .nds", Rom(u"Two", "ATWE")));
  const std::string out = dir / "out.txt";
  const std::string command = "find roms -name '*.nds' -print0 | " + std::string(NDSTOLVANE_CLI) +
                              " -n -0 --no-rename --files-from - > " + out + " 2>&1";
  // The shell reports the status of the last command in a pipe, so the 0 is the program's own and
  // not that of find.
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(out);
  // The report writes the newline as a backslash and an n, which keeps one file to one line.
  EXPECT_NE(ReadAll(out).find("roms/two\\nlines .nds: Trim OK!"), std::string::npos)
      << ReadAll(out);
  // find passes on tile.nds, done.nds and the new ROM. done.nds is trimmed already, hence 2 of 3.
  EXPECT_NE(ReadAll(out).find("2 of 3 ROM(s) trimmed."), std::string::npos) << ReadAll(out);
  // The doubled backslash reaches printf as \n, and printf makes the line end from it. This run
  // checks "--files-from=-" with a list of lines, and overwrites the output of the one before.
  const std::string lines = "printf 'roms/tile.nds\\n' | " + std::string(NDSTOLVANE_CLI) +
                            " -n --no-rename --files-from=- > " + out + " 2>&1";
  EXPECT_EQ(std::system(lines.c_str()), 0) << ReadAll(out);
  EXPECT_NE(ReadAll(out).find("[1/1] roms/tile.nds: Trim OK!"), std::string::npos) << ReadAll(out);
}
#endif

// Files named on the command line that are no ROMs get a line of their own
// and fail the run; what a folder search passes over stays silent.
TEST_F(Cli, ANamedFileThatIsNoRomIsReported) {
  RunResult r = Run({"-n", "roms/tile.nds", "roms/readme.txt"});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("roms/readme.txt: skipped: not a .nds file"), std::string::npos) << r.out;
  // A skipped file is left out of the total as well: 1 of 1, not 1 of 2.
  EXPECT_NE(r.out.find("1 of 1 ROM(s) trimmed."), std::string::npos) << r.out;
  r = Run({"--json", "-n", "roms/readme.txt"});
  EXPECT_EQ(r.exitCode, 1);
  const json report = json::parse(r.out);
  ASSERT_EQ(report["skipped"].size(), 1u);
  EXPECT_EQ(report["skipped"][0]["path"], "roms/readme.txt");
  // The same text file is met again, this time by searching the folder. It is neither mentioned
  // nor counted as a failure.
  r = Run({"-n", "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find("readme"), std::string::npos) << r.out;
}

#ifndef _WIN32
// A report nobody can read is no success: the run says so on stderr and
// stops after the file at hand.
TEST_F(Cli, AReportThatCannotBeWrittenStopsTheRun) {
  ASSERT_TRUE(WriteRom(dir / "roms/sky.nds", Rom(u"Sky", "ASKE")));
  // One round for each kind of report. --no-region merely fills the place of --json in the text
  // round, as names are kept anyway.
  for (const char* format : {"--json", "--no-region"}) {
    SCOPED_TRACE(format);
    // The test forks by itself because the child's standard output has to be /dev/full, a device
    // that fails each write with "No space left on device".
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int full = open("/dev/full", O_WRONLY);
      const int null = open("/dev/null", O_WRONLY);
      // The codes 99 and 98 differ from the 1 expected of the program, so a failed set-up or a
      // failed exec can't pass for the result. _exit leaves without running the test program's own
      // exit handlers in the child.
      if (full < 0 || null < 0) _exit(99);
      dup2(full, 1);
      dup2(null, 2);
      execl(NDSTOLVANE_CLI, NDSTOLVANE_CLI, format, "--no-rename", "roms/sky.nds", "roms/tile.nds",
            static_cast<char*>(nullptr));
      _exit(98);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The first file's line could not be written: the second was not touched.
    EXPECT_EQ(SizeOfFile(dir / "roms/sky.nds"), 0x4200);
    // Had the run gone on, this file would be 0x4200 bytes.
    EXPECT_EQ(SizeOfFile(dir / "roms/tile.nds"), 0x8000);
    // The first round cut sky.nds, so it is written anew; otherwise the second round would find it
    // trimmed already.
    ASSERT_TRUE(WriteRom(dir / "roms/sky.nds", Rom(u"Sky", "ASKE")));
  }
  // The message, as a user sees it.
  const std::string err = dir / "err.txt";
  // Standard error goes to a file here, since the rounds above sent it to /dev/null and saw just
  // the exit code.
  const std::string command = std::string(NDSTOLVANE_CLI) + " -n roms/sky.nds >/dev/full 2>" + err;
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(ReadAll(err).find("cannot write the report to standard output: No space left"),
            std::string::npos)
      << ReadAll(err);
}
#endif

TEST_F(Cli, TextReportWithRenamesAndSummary) {
  // With no options, the folder is searched with its subfolders, and ROMs are trimmed in place and
  // renamed after their titles. done.nds is renamed although it has nothing to cut, and being
  // trimmed already doesn't fail the run.
  RunResult r = Run({"roms"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "[1/2] " + N("roms/tile.nds -> roms/Tile Garden (U).nds") + ": Trim OK!\n" +
                       "[2/2] " + N("roms/sub/done.nds -> roms/sub/Done (E).nds") +
                       ": Already trimmed.\n1 of 2 ROM(s) trimmed.\n");
  EXPECT_EQ(ReadAll(dir / "roms/Tile Garden (U).sav"), "save");
  EXPECT_EQ(r.err, "");  // no progress bar when stderr is no terminal
}

TEST_F(Cli, OptionsOverrideTheSettings) {
  // Each option leaves a trace to check: German gives the title "Fliesengarten", --no-region drops
  // the " (U)", and --no-secure gives 0x4000 bytes where the default would leave 0x4200.
  RunResult r = Run({"-m", "copy", "-d", dir / "out", "--lang", "German", "--no-region",
                     "--no-secure", "-R", "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(SizeOfFile(dir / "out/Fliesengarten.nds"), 0x4000);
  EXPECT_FALSE(Exists(dir / "out/Done.nds"));  // no recursion
  // Copy mode leaves the source whole, which the runs below need.
  EXPECT_EQ(SizeOfFile(dir / "roms/tile.nds"), 0x8000);

  // The %s stands for the name without its extension: "tile" and "%s.small.nds" make
  // "tile.small.nds". A new file is written beside the source, so tile.nds is still there, uncut,
  // for the run after this.
  r = Run({"--mode", "new-file", "--no-rename", "--pattern", "%s.small.nds", "roms/tile.nds"});
  EXPECT_EQ(r.out,
            "[1/1] roms/tile.nds -> roms/tile.small.nds: Trim OK!\n1 of 1 ROM(s) trimmed.\n");
  // The last of a flag pair wins.
  r = Run({"--no-rename", "--rename", "--secure", "roms/tile.nds"});
  EXPECT_TRUE(Exists(dir / "roms/Tile Garden (U).nds"));
}

// A copy folder that is not there yet is made, its last level only, and
// standard error says so once; a dry run says it would and makes nothing.
TEST_F(Cli, AMissingCopyFolderIsMade) {
  const std::string made = dir / "trimmed";
  RunResult r = Run({"-n", "-m", "copy", "-d", "trimmed", "--no-rename", "-R", "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "ndstolvane-cli: would make the copy folder \"" + made +
                       "\"\nDry run: nothing on disk was changed.\n");
  EXPECT_NE(r.out.find(N("-> trimmed/tile.nds: Trim OK!")), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(dir / "trimmed"));

  r = Run({"-m", "copy", "-d", "trimmed/", "--no-rename", "-R", "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "ndstolvane-cli: made the copy folder \"" + made + "\"\n");
  EXPECT_EQ(SizeOfFile(dir / "trimmed/tile.nds"), 0x4200);
  r = Run({"-m", "copy", "-d", "trimmed", "--no-rename", "roms/tile.nds"});
  EXPECT_EQ(r.err, "");  // there now

  // A missing parent is named, and nothing is made or copied.
  for (bool dry : {true, false}) {
    std::vector<std::string> args = {"-m", "copy", "-d", "gone/trimmed", "roms"};
    if (dry) args.insert(args.begin(), "-n");
    r = Run(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "ndstolvane-cli: The copy folder \"" + (dir / "gone/trimmed") +
                         "\" cannot be made: the folder \"" + (dir / "gone") +
                         "\" it would be in does not exist: nothing was copied\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists(dir / "gone"));
  }
}

TEST_F(Cli, ErrorsAreReportedAndTheBatchGoesOn) {
  ASSERT_TRUE(WriteRom(dir / "roms/junk.nds", Rom(u"Junk", "AJKE", 0x8000, 0)));
  RunResult r = Run({"--no-rename", "roms/missing.nds", "roms/junk.nds", "roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("[1/3] roms/missing.nds: error: Cannot open file \"" +
                       (dir / "roms/missing.nds") + "\". "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[2/3] roms/junk.nds: Trim failed... (no ROM image: the size in use its "
                       "header gives is below 512 bytes)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[3/3] roms/tile.nds: Trim OK!\n1 of 3 ROM(s) trimmed.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(SizeOfFile(dir / "roms/junk.nds"), 0x8000);
}

// Ordinary files named *.nds: a program (this very one), a PNG, a ZIP and
// text. None carries a DS header's checksum, so none is cut, copied or
// renamed, each says why, and the run fails; the flag for users who know
// better trims one all the same.
TEST_F(Cli, FilesThatAreNoRomImagesAreNeverCut) {
  // Each with a used size at 0x80 that the size test alone would take.
  auto file = [](std::string head, size_t size) {
    head.resize(size, '\0');
    head.replace(0x80, 4, std::string("\x00\x02\x00\x00", 4));  // 0x200
    return head;
  };
  const struct {
    const char* name;
    std::string data;
  } files[] = {
      {"program.nds", ReadAll(NDSTOLVANE_CLI)},
      {"picture.nds", file(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 0x3000)},
      {"archive.nds", file(std::string("PK\x03\x04\x14\0\0\0\x08\0", 10), 0x3000)},
      {"notes.nds", std::string(0x3000, 'a')},
  };
  MakeDir(dir / "junk");
  std::vector<std::string> args = {"--json", "--rename", "-m", "in-place"};
  for (const auto& f : files) {
    ASSERT_TRUE(WriteAll(dir / (std::string("junk/") + f.name), f.data));
    args.push_back(N("junk/") + f.name);
  }
  RunResult r = Run(args);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  const json out = json::parse(r.out);
  ASSERT_EQ(out["files"].size(), 4u);
  for (const json& f : out["files"]) {
    EXPECT_EQ(f["result"], "error") << f;
    EXPECT_EQ(
        f["message"].get<std::string>().rfind("not a ROM image: its header checksum is 0x", 0), 0u)
        << f;
    EXPECT_EQ(f["target"], nullptr) << f;
  }
  EXPECT_EQ(out["trimmed"], 0);
  for (const auto& f : files)
    EXPECT_EQ(ReadAll(dir / (std::string("junk/") + f.name)), f.data) << f.name;

  r = Run({"-m", "copy", "-d", "out", N("junk/picture.nds")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.rfind("[1/1] " + N("junk/picture.nds") +
                            ": error: not a ROM image: its header checksum is 0x",
                        0),
            0u)
      << r.out;
  EXPECT_EQ(platform::FindEntries(dir / "out", "*").size(), 0u);

  r = Run({"--ignore-header-checksum", "--no-secure", "--no-rename", N("junk/picture.nds")});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(SizeOfFile(dir / "junk/picture.nds"), 0x200);
}

// The same ROM by three names: trimmed and renamed once; the other names
// say so and do not fail the run.
TEST_F(Cli, OneRomNamedThreeWaysIsTrimmedOnce) {
  RunResult r = Run({"--rename", "roms/tile.nds", "./roms/tile.nds", dir / "roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string same =
      ": Already trimmed. (the same file as \"roms/tile.nds\", handled "
      "earlier in this batch)\n";
  EXPECT_EQ(r.out,
            "[1/3] roms/tile.nds -> roms/Tile Garden (U).nds: Trim OK!\n"
            "[2/3] ./roms/tile.nds" +
                same + "[3/3] " + dir / "roms/tile.nds" + same + "1 of 3 ROM(s) trimmed.\n");
  EXPECT_EQ(ReadAll(dir / "roms/Tile Garden (U).sav"), "save");
}

TEST_F(Cli, JsonTellsWhenDownloadPlayIsLost) {
  RomLayout retail = RetailRom(0x8000, 1);
  ASSERT_TRUE(WriteRom(dir / "roms/retail.nds", retail));
  for (const char* secure : {"--secure", "--no-secure"}) {
    RunResult r = Run({"--json", "-n", "--no-rename", secure, N("roms/retail.nds")});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const json f = json::parse(r.out)["files"][0];
    EXPECT_EQ(f.contains("signature_cut"), std::string(secure) == "--no-secure") << f;
    if (f.contains("signature_cut")) {
      EXPECT_EQ(f["signature_cut"], true);
      EXPECT_NE(f["message"].get<std::string>().find("download play will no longer work"),
                std::string::npos);
    }
  }
}

#ifndef _WIN32
// Run by root over a folder another user can write: a link put there is
// listed as skipped and never followed, and the run still succeeds.
TEST_F(Cli, LinksFoundInASearchedFolderAreSkipped) {
  MakeDir(dir / "roms/alice");
  ASSERT_TRUE(WriteRom(dir / "secret.nds", Rom(u"Secret", "ASEE")));
  const std::string secret = ReadAll(dir / "secret.nds");
  ASSERT_EQ(symlink((dir / "secret.nds").c_str(), (dir / "roms/alice/game.nds").c_str()), 0);
  RunResult r = Run({"-r", "--no-rename", "roms"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("roms/alice/game.nds: skipped: a link: links found in folders are not "
                       "followed\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadAll(dir / "secret.nds"), secret);
  r = Run({"-r", "-n", "--json", "roms"});
  const json out = json::parse(r.out);
  ASSERT_EQ(out["skipped"].size(), 1u);
  EXPECT_EQ(out["skipped"][0]["path"], "roms/alice/game.nds");
  EXPECT_EQ(out["skipped"][0]["reason"], "a link: links found in folders are not followed");
  // Named by the user, a link is the user's choice.
  r = Run({"--no-rename", "roms/alice/game.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(SizeOfFile(dir / "secret.nds"), 0x4200);
}
#endif

TEST_F(Cli, AFileHeldByAnotherProgramIsNotTouched) {
  const std::string before = ReadAll(dir / "roms/tile.nds");
  // The test process holds the file while the child tries to open it. The stream has to live until
  // the end of the test, since the second run depends on it too; reading the file for the
  // comparisons is still allowed.
  platform::TFileStream held(dir / "roms/tile.nds", platform::OpenMode::kOpenReadWriteDenyWrite);
  RunResult r = Run({"roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("error: Cannot open file"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(dir / "roms/tile.nds"), before);
  // Nor may another program delete it or create it as its destination.
  ASSERT_TRUE(WriteRom(dir / "roms/sub/tile.nds", Rom(u"Tile Garden", "ATGE")));
  // Copying roms/sub/tile.nds under its own name into "roms" makes the held file the destination.
  // Its trimmed copy would be shorter than the held file, so an overwrite would show in the
  // comparison.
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

  // Each ROM's banner title, as the rename reads it (the language chosen,
  // else English); null where there is no banner, or no ROM image.
  RomLayout bare = Rom(u"", "ABRE");
  bare.bannerOffset = 0;
  ASSERT_TRUE(WriteRom(dir / "roms/bare.nds", bare));
  WriteAll(dir / "roms/notrom.nds", std::string(0x200, 'x'));
  ASSERT_TRUE(WriteRom(dir / "roms/french.nds", Rom(u"Caf\u00e9", "ACFF")));
  for (const char* lang : {"English", "German"}) {
    r = Run({"--json", "-n", "--lang", lang, "--unicode-names", "roms/Tile Garden (U).nds",
             "roms/french.nds", "roms/bare.nds", "roms/notrom.nds"});
    doc = json::parse(r.out);
    ASSERT_EQ(doc["files"].size(), 4u) << r.out;
    EXPECT_EQ(doc["files"][0]["title"],
              std::string(lang) == "German" ? "Fliesengarten" : "Tile Garden");
    EXPECT_EQ(doc["files"][1]["title"],
              std::string(lang) == "German" ? "Fliesengarten" : "Caf\u00e9");
    EXPECT_TRUE(doc["files"][2]["title"].is_null()) << doc["files"][2];
    EXPECT_TRUE(doc["files"][3]["title"].is_null()) << doc["files"][3];
  }
}

// --name-from-dat names the ROMs the DAT knows after their games, the save
// along; the others take their titles, or with renaming off (--no-rename or
// the settings) keep their names.
// The dry run names them as the run does.
TEST_F(Cli, NameFromDatNamesWhatTheDatKnows) {
  // The program itself supplies the size and SHA-1 of the restored image, and the DAT below is
  // built from them. The test therefore checks the match and the naming, and needs no checksum
  // written into it.
  const json tile =
      json::parse(Run({"--checksums", "--json", "roms/tile.nds"}).out)["files"][0]["restored"];
  WriteAll(dir / "names.dat",
           "<?xml version=\"1.0\"?>\n<datafile>\n"
           "  <game name=\"Tile Garden: Redux? (USA) (En,Fr)\">\n"
           "    <rom name=\"t.nds\" size=\"" + std::to_string(tile["size"].get<int64_t>()) +
               "\" sha1=\"" + tile["sha1"].get<std::string>() + "\"/>\n"
           "  </game>\n</datafile>\n");
  const std::string rom = ReadAll(dir / "roms/tile.nds");
  // The cases differ in what happens to sky.nds, which the DAT doesn't list: a null target means
  // it keeps its name. Together they show that --no-rename and the setting both switch title names
  // off, and that --rename on the command line beats the setting.
  const struct {
    std::vector<std::string> options;
    json skyTarget;
  } cases[] = {{{}, "c0/Sky (J).nds"},
               {{"--no-rename"}, nullptr},
               {{"--settings=keep.ini"}, nullptr},
               {{"--settings=keep.ini", "--rename"}, "c3/Sky (J).nds"}};
  WriteAll(dir / "keep.ini", "[Options]\nRenameROM=0\n");
  // Each case works in a folder of its own, numbered by its index, as its real run moves the
  // files. The expected names "c0/" and "c3/" in the table depend on that numbering, so moving a
  // case means changing its target.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string folder = "c" + std::to_string(i);
    MakeDir(dir / folder);
    WriteAll(dir / (folder + "/tile.nds"), rom);
    WriteAll(dir / (folder + "/tile.sav"), "save");
    ASSERT_TRUE(WriteRom(dir / (folder + "/sky.nds"), Rom(u"Sky", "ASKJ")));
    // The dry run comes first and must promise the same targets that the real run then produces
    // from the same files.
    for (bool dryRun : {true, false}) {
      SCOPED_TRACE(folder + (dryRun ? " dry run" : ""));
      std::vector<std::string> args = {"--json", "--name-from-dat", "--dat=names.dat",
                                       folder + "/tile.nds", folder + "/sky.nds"};
      args.insert(args.begin(), cases[i].options.begin(), cases[i].options.end());
      if (dryRun) args.insert(args.begin(), "-n");
      RunResult r = Run(args);
      ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
      const json files = json::parse(r.out)["files"];
      // Named paths keep their spelling, "/" on Windows too.
      EXPECT_EQ(files[0]["target"], folder + "/Tile Garden Redux (USA) (En,Fr).nds");
      EXPECT_EQ(files[0]["dat_name"], "Tile Garden: Redux? (USA) (En,Fr)");
      EXPECT_EQ(files[1]["target"], cases[i].skyTarget);
      EXPECT_FALSE(files[1].contains("dat_name"));
      // Still there after the dry run, gone after the real one, so one check covers both.
      EXPECT_EQ(Exists(dir / (folder + "/tile.nds")), dryRun);
    }
    EXPECT_EQ(ReadAll(dir / (folder + "/Tile Garden Redux (USA) (En,Fr).sav")), "save");
    // In the cases with no title name, sky.nds has to be in its place after the real run.
    EXPECT_EQ(Exists(dir / (folder + "/sky.nds")), cases[i].skyTarget.is_null());
  }
  // A DAT that cannot be read ends the run before any ROM is touched.
  RunResult bad = Run({"--name-from-dat", "--dat=missing.dat", "roms/tile.nds"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("Nothing was trimmed."), std::string::npos) << bad.err;
  EXPECT_EQ(ReadAll(dir / "roms/tile.nds"), rom);
}

TEST_F(Cli, DryRunChangesNothing) {
  const std::string before = ReadAll(dir / "roms/tile.nds");
  RunResult r = Run({"-n", "roms"});
  // The dry run reports the same "Trim OK!" and new name as a real one; that nothing was done has
  // to be seen on disk.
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
  // The named file has number 1 although the folder comes first on the command line, because named
  // files go ahead of those found by search. Quiet mode leaves out lines but keeps their numbers.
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
  // Again: the first copy is there already, so nothing was written from it,
  // and the others are told so.
  RunResult r = Run({"--secure", "-m", "copy", "-d", "out", "roms/tile.nds", "roms/b.nds"});
  EXPECT_NE(
      r.out.find("[1/2] roms/tile.nds -> " + N("out/Tile Garden (U).nds: Already on the target.")),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(
                "[2/2] roms/b.nds: Trim failed... (not written: \"" + N("out/Tile Garden (U).nds") +
                "\" holds the copy of \"roms/tile.nds\", found there earlier in this batch)"),
            std::string::npos)
      << r.out;
}

TEST_F(Cli, ARefusedRenameIsToldAndFailsTheRun) {
  // A file that is no ROM already holds the name the rename wants.
  WriteAll(dir / "roms/Tile Garden (U).nds", "taken");
  // Dry and real runs must give the same text. The trim itself succeeds and is counted, yet the
  // refused rename makes the exit code 1.
  for (const char* dry : {"-n", "--rename"}) {
    SCOPED_TRACE(dry);
    RunResult r = Run({dry, "roms/tile.nds"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "[1/1] roms/tile.nds: Trim OK! (not renamed: \"roms/Tile Garden (U).nds\" exists)\n"
              "1 of 1 ROM(s) trimmed.\n");
  }
  // By now the ROM has been cut by the real run, so the result is "already-trimmed". The rename is
  // tried again, refused again, and still fails the run.
  RunResult r = Run({"--json", "roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 1);
  const json file = json::parse(r.out)["files"][0];
  EXPECT_EQ(file["result"], "already-trimmed");
  EXPECT_TRUE(file["target"].is_null());
  EXPECT_NE(file["message"].get<std::string>().find("not renamed"), std::string::npos);
  // The save stays with the ROM under the old name; moving it alone would part the two.
  EXPECT_EQ(ReadAll(dir / "roms/tile.sav"), "save");
}

// Names in any script, given on the command line or found in a folder: the
// files they name are trimmed and renamed with their saves, and the reports
// carry the names exactly.
TEST_F(Cli, NamesInAnyScriptAreTrimmedRenamedAndReportedExactly) {
  struct Named {
    // The d in these names is written as \x64 because a plain d after \xB3 would be read as
    // another digit of the hex escape.
    std::string file;
    std::u16string title;
    const char* code;
    std::string renamed;
  } const roms[] = {
      {"Pok\xC3\xA9mon", u"Poke Quest", "APQE", "Poke Quest (U)"},
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", u"Lodz Trip", "ALTE", "Lodz Trip (U)"},  // Łódź
      {"L\xC3\xB3\x64z", u"Lodz Tour", "ALUE", "Lodz Tour (U)"},  // Lódz: Łódź in one code page
      {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", u"Game Tokyo", "AGTJ", "Game Tokyo (J)"},  // ゲーム
  };
  MakeDir(dir / "names");
  for (const Named& r : roms) {
    ASSERT_TRUE(WriteRom(dir / ("names/" + r.file + ".nds"), Rom(r.title, r.code)));
    // Each save holds the name of its ROM, so a save moved to the wrong ROM would be noticed.
    ASSERT_TRUE(WriteAll(dir / ("names/" + r.file + ".sav"), "save of " + r.file));
  }
  // The two names that differ just in their accents go into one run. A conversion that lost the
  // accents would make them one file.
  RunResult two =
      Run({"--json", "names/" + roms[1].file + ".nds", "names/" + roms[2].file + ".nds"});
  EXPECT_EQ(two.exitCode, 0) << two.out << two.err;
  const json doc = json::parse(two.out);
  ASSERT_EQ(doc["files"].size(), 2u) << two.out;
  for (size_t i = 0; i < 2; ++i) {
    // The run took the table's entries 1 and 2, hence the offset of one.
    EXPECT_EQ(doc["files"][i]["source"], "names/" + roms[i + 1].file + ".nds");
    EXPECT_EQ(doc["files"][i]["target"], "names/" + roms[i + 1].renamed + ".nds");
    EXPECT_EQ(doc["files"][i]["result"], "ok");
  }

  // The run above already renamed two of the four, so the folder search finds them trimmed and
  // just entries 0 and 3 are left: 2 of 4.
  RunResult all = Run({"names"});
  EXPECT_EQ(all.exitCode, 0) << all.out << all.err;
  for (size_t i : {0, 3})
    EXPECT_NE(all.out.find(N("names/") + roms[i].file + ".nds -> " + N("names/") + roms[i].renamed +
                           ".nds: Trim OK!\n"),
              std::string::npos)
        << all.out;
  EXPECT_NE(all.out.find("2 of 4 ROM(s) trimmed.\n"), std::string::npos) << all.out;
  for (const Named& r : roms) {
    SCOPED_TRACE(r.renamed);
    EXPECT_EQ(SizeOfFile(dir / ("names/" + r.renamed + ".nds")), 0x4200);
    EXPECT_EQ(ReadAll(dir / ("names/" + r.renamed + ".sav")), "save of " + r.file);
    EXPECT_FALSE(Exists(dir / ("names/" + r.file + ".nds")));
  }
}

// Title names in the title's own script: from the saved setting or the
// option; without either the ASCII names of old.
TEST_F(Cli, UnicodeNamesKeepTheTitlesScript) {
  const std::string game = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";  // ゲーム
  const std::string lodz = "\xC5\x81\xC3\xB3\x64\xC5\xBA";          // Łódź
  MakeDir(dir / "u");
  ASSERT_TRUE(WriteRom(dir / "u/game.nds", Rom(u"\u30b2\u30fc\u30e0\nNintendo", "AGMJ")));
  ASSERT_TRUE(WriteRom(dir / "u/lodz.nds", Rom(u"\u0141\u00f3d\u017a", "ALDE")));
  ASSERT_TRUE(WriteRom(dir / "u/none.nds", Rom(u"?? *", "ANOE")));
  for (const char* name : {"game", "lodz", "none"})
    ASSERT_TRUE(WriteAll(dir / ("u/" + std::string(name) + ".sav"), name));
  const std::vector<std::string> roms = {"u/game.nds", "u/lodz.nds", "u/none.nds"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), roms.begin(), roms.end());
    return args;
  };

  // A title that leaves nothing gives no name (not " (J).nds").
  RunResult r = Run(with({"-n"}));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out,
            "[1/3] u/game.nds: Trim OK! (not renamed: its title has no characters an ASCII name "
            "can hold: choose title names in every script)\n"
            "[2/3] u/lodz.nds -> u/Adz (U).nds: Trim OK!\n"
            "[3/3] u/none.nds: Trim OK! (not renamed: its title has no character a file name "
            "may hold)\n"
            "3 of 3 ROM(s) trimmed.\n");

  const std::string unicodeOn = dir / "unicode.ini";
  ASSERT_TRUE(WriteAll(unicodeOn, "[Options]\nUnicodeNames=1\n"));
  r = Run(with({"-n", "--settings", unicodeOn, "--no-unicode-names"}));
  EXPECT_NE(r.out.find("u/lodz.nds -> u/Adz (U).nds"), std::string::npos) << r.out;

  const std::string expected =
      "[1/3] u/game.nds -> u/" + game +
      " (J).nds: Trim OK!\n"
      "[2/3] u/lodz.nds -> u/" +
      lodz +
      " (U).nds: Trim OK!\n"
      "[3/3] u/none.nds: Trim OK! (not renamed: its title has no character a file name may hold)\n"
      "3 of 3 ROM(s) trimmed.\n";
  r = Run(with({"-n", "--settings", unicodeOn}));
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.exitCode, 1);
  r = Run(with({"--unicode-names"}));
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(SizeOfFile(dir / ("u/" + game + " (J).nds")), 0x4200);
  EXPECT_EQ(ReadAll(dir / ("u/" + game + " (J).sav")), "game");
  EXPECT_EQ(SizeOfFile(dir / ("u/" + lodz + " (U).nds")), 0x4200);
  EXPECT_EQ(ReadAll(dir / ("u/" + lodz + " (U).sav")), "lodz");
  EXPECT_EQ(SizeOfFile(dir / "u/none.nds"), 0x4200);
  EXPECT_EQ(ReadAll(dir / "u/none.sav"), "none");
  EXPECT_FALSE(Exists(dir / "u/game.nds") || Exists(dir / "u/lodz.sav"));
}

TEST_F(Cli, ARomDeeperThanTheOldPathLimitIsFoundAndTrimmed) {
  std::string deep = "deep";
  MakeDir(dir / deep);
  // Each round adds a "/" and 40 letters and makes that level, since a folder needs its parent
  // first. Going by the length of the full path ends well beyond the 260 characters of the classic
  // Windows limit, wherever the scratch folder lies.
  while ((dir / deep).size() < 320) {
    deep += "/" + std::string(40, 'd');
    MakeDir(dir / deep);
  }
  ASSERT_TRUE(WriteRom(dir / (deep + "/tile.nds"), Rom(u"Tile Garden", "ATGE")));
  ASSERT_TRUE(WriteAll(dir / (deep + "/tile.sav"), "save"));
  RunResult r = Run({"--json", "-r", "deep"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc["trimmed"], 1);
  EXPECT_EQ(doc["total"], 1);
  // The rename and the save have to cope with the long path too, not just the search.
  EXPECT_EQ(SizeOfFile(dir / (deep + "/Tile Garden (U).nds")), 0x4200);
  EXPECT_EQ(ReadAll(dir / (deep + "/Tile Garden (U).sav")), "save");
}

#ifdef _WIN32
TEST_F(Cli, DeviceNamesAreRefusedBeforeAnythingIsOpened) {
  // Windows reserves these names in any folder, in any case, and with an extension after them, so
  // each of the three spellings tries one of those. A dry run must refuse them as well.
  for (const char* mode : {"-n", "--rename"}) {
    SCOPED_TRACE(mode);
    RunResult r = Run({mode, "CON.nds", "roms/COM1.nds", "lpt1.NDS"});
    EXPECT_EQ(r.exitCode, 1);
    for (const char* name : {"CON.nds", "roms/COM1.nds", "lpt1.NDS"})
      EXPECT_NE(r.out.find(std::string(name) + ": error: Cannot open file \"" + (dir / name) +
                           "\". It is the name of a device, not of a file.\n"),
                std::string::npos)
          << r.out;
  }
}

TEST(CliProgram, CarriesItsVersionAndAManifestForLongPaths) {
  using platform::win32::Narrow;
  const std::wstring exe = platform::win32::Widen(ProgramBesideTests(NDSTOLVANE_CLI));
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  wchar_t* version = nullptr;
  UINT length = 0;
  // The pointer returned lies inside the info buffer, so the buffer must stay alive as long as the
  // version text is used.
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                             reinterpret_cast<void**>(&version), &length));
  // The printed version and the one in the file's resource have to agree. The text is measured
  // with wcslen because the length returned by the query takes in the ending NUL.
  EXPECT_EQ(RunProgram(NDSTOLVANE_CLI, {"--version"}).out,
            "ndstolvane-cli " + Narrow(version, wcslen(version)) + "\n");

  // Loaded as data, the program is mapped so that its resources can be read, without running any
  // of it.
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  // Copies the manifest with its exact size, as a resource needn't end in a NUL. The copy also
  // stays valid after the module is freed.
  const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                         SizeofResource(module, manifest));
  EXPECT_NE(text.find("<longPathAware"), std::string::npos) << text;
  EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos) << text;
  FreeLibrary(module);
}

// The text of a console's first lines, trailing blanks dropped.
std::vector<std::string> ConsoleLines(HANDLE screen, int count) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(screen, &info);
  std::vector<std::string> lines;
  for (SHORT y = 0; y < count; ++y) {
    std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    // Reads one full row of cells; the row is then cut to the number of characters the console
    // really returned.
    ReadConsoleOutputCharacterW(screen, &row[0], info.dwSize.X, COORD{0, y}, &got);
    row.resize(got);
    while (!row.empty() && row.back() == L' ') row.pop_back();
    lines.push_back(platform::win32::Narrow(row));
  }
  return lines;
}

// Runs the CLI with its standard error on the console and waits for it.
void RunOnConsole(HANDLE screen, const std::vector<std::string>& args) {
  // The quotes let paths with blanks through. Nothing inside an argument is escaped, so callers
  // must pass none that hold a quote or end in a backslash.
  std::string command = "\"" + ProgramBesideTests(NDSTOLVANE_CLI) + "\"";
  for (const std::string& a : args) command += " \"" + a + "\"";
  std::wstring wide = platform::win32::Widen(command);
  // The child can use these handles only if they are inheritable and CreateProcessW is told to
  // pass them on, which is its TRUE argument below.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out =
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  // Standard output goes to NUL so that the console shows just what the program writes to standard
  // error.
  si.hStdOutput = out;
  si.hStdError = screen;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  ASSERT_TRUE(
      CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  // Waits up to two minutes, so a program that hangs doesn't hold the tests for good.
  WaitForSingleObject(pi.hProcess, 120000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(out);
}

TEST_F(Cli, OnAConsoleTheProgressBarLeavesNoEscapeCodesAndNamesShowAsTheyAre) {
  // A process can have one console at most, so the old one has to be given up before a new, empty
  // one is made.
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console here (under Wine, consoles need a display)";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Read access is needed to fetch the text back later, and the handle must be inheritable for the
  // child to write to it.
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  RunOnConsole(screen, {"-n", "roms"});
  const std::string polish = "\xC5\x81\xC3\xB3\x64\xC5\xBA.ini";  // Łódź.ini
  // The missing settings file makes the program print a name with Polish letters, which must
  // arrive on the console as they are.
  RunOnConsole(screen, {"--settings", polish, "roms"});
  // Three lines of messages are expected. The fourth is read to show it is empty, so no remains of
  // a progress bar or stray codes follow.
  const std::vector<std::string> lines = ConsoleLines(screen, 4);
  CloseHandle(screen);
  FreeConsole();
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Dry run: nothing on disk was changed.",
                                      "ndstolvane-cli: settings file not found: " + polish,
                                      "Try 'ndstolvane-cli --help' for more information.", ""}));
}
#endif

#ifndef _WIN32
// ... and a run that copies without --dest says once on stderr where to
// and why.
TEST_F(Cli, CopiesGoToTheHomeFolderUntilAnotherIsChosen) {
  // No --dest and no settings file that sets one, so the copy goes to "home" in the scratch
  // folder, named after the title as usual.
  RunResult r = Run({"-m", "copy", "roms/tile.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(SizeOfFile(dir / "home/Tile Garden (U).nds"), 0x4200);
  EXPECT_EQ(r.err, "ndstolvane-cli: copies go to \"" + (dir / "home") +
                       "\" (the default: no settings file sets CopyDest); --dest=FOLDER names "
                       "another\n");

  // The settings file gives both the mode and a relative folder; the message has to show that
  // folder as a full path.
  ASSERT_TRUE(WriteAll(dir / "copy.ini", "[Options]\nMode=2\nCopyDest=out\n"));
  // Two files are named but the message is expected once. With --json it still goes to standard
  // error, out of the way of the document on standard output.
  for (const char* format : {"-n", "--json"}) {
    r = Run({format, "--settings", "copy.ini", "roms/tile.nds", "roms/sub/done.nds"});
    EXPECT_EQ(r.err,
              "ndstolvane-cli: copies go to \"" + (dir / "out") +
                  "\" (the CopyDest of \"copy.ini\"); --dest=FOLDER names another\n" +
                  (format == std::string("-n") ? "Dry run: nothing on disk was changed.\n" : ""));
  }
  // Named, or no copies at all: nothing to say.
  EXPECT_EQ(Run({"-n", "--settings", "copy.ini", "-d", "out", "roms/tile.nds"}).err,
            "Dry run: nothing on disk was changed.\n");
  // Working out checksums makes no copies, so the mode in the settings file gives no cause for a
  // message.
  EXPECT_EQ(Run({"--checksums", "--settings", "copy.ini", "roms/tile.nds"}).err, "");
}
#endif

#ifndef _WIN32
TEST_F(Cli, NamesCannotForgeLinesOrReachTheTerminal) {
  // The name holds a newline followed by a made-up summary line, an escape sequence that clears a
  // terminal, and a backslash.
  const std::string forged = "x.nds: error: y\n2 of 2 ROM(s) trimmed.\x1b[2J\\.nds";
  ASSERT_TRUE(WriteRom(dir / ("roms/" + forged), Rom(u"Forged", "AFGE")));
  RunResult r = Run({"--no-rename", "roms/" + forged});
  // The newline and the escape character are written out as \n and \x1b. The real backslash is
  // doubled, so it can't be mistaken for the start of such an escape.
  EXPECT_EQ(r.out,
            "[1/1] roms/x.nds: error: y\\n2 of 2 ROM(s) trimmed.\\x1b[2J\\\\.nds: Trim OK!\n"
            "1 of 1 ROM(s) trimmed.\n");

  // Nor turn a line around, or hide part of it: a C1 control, a
  // right-to-left override and a byte-order mark show as their numbers.
  const std::string turned = "a\xC2\x85\xE2\x80\xAEsdn.\xEF\xBB\xBF";
  ASSERT_TRUE(WriteRom(dir / ("roms/" + turned + ".nds"), Rom(u"Turned", "ATNE")));
  r = Run({"--no-rename", "roms/" + turned + ".nds"});
  // The control character is shown byte by byte, as \xc2\x85, and the other two by their code
  // points.
  EXPECT_EQ(r.out,
            "[1/1] roms/a\\xc2\\x85\\u202esdn.\\ufeff.nds: Trim OK!\n1 of 1 ROM(s) trimmed.\n");
}

TEST_F(Cli, JsonKeepsNamesThatAreNoUtf8) {
  MakeDir(dir / "bytes");
  // The bytes FF and FE can't occur in UTF-8. The files are made in the opposite order to the one
  // expected in the report, which goes by name.
  ASSERT_TRUE(WriteRom(dir / "bytes/\xff.nds", Rom(u"Tile Garden", "ATGE")));
  ASSERT_TRUE(WriteRom(dir / "bytes/\xfe.nds", Rom(u"Other", "AOTE")));
  RunResult r = Run({"--json", "--no-rename", "-n", "bytes"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const json files = json::parse(r.out)["files"];
  ASSERT_EQ(files.size(), 2u);
  // JSON must be valid Unicode, so the bad byte turns into U+FFFD. Both files would then read the
  // same, and the Base64 of the raw bytes is what still tells them apart.
  EXPECT_EQ(files[0]["source"], "bytes/\xEF\xBF\xBD.nds");
  EXPECT_EQ(files[0]["source_bytes"], "Ynl0ZXMv/i5uZHM=");  // bytes/\xfe.nds
  EXPECT_EQ(files[1]["source_bytes"], "Ynl0ZXMv/y5uZHM=");  // bytes/\xff.nds
  // Names are kept, so there is no target and no key for its bytes.
  EXPECT_EQ(files[0].count("target_bytes"), 0u);
}

TEST_F(Cli, AFolderThatCannotBeReadIsAnError) {
  // Deeper than the system will open by path: made, and removed again, a
  // level at a time.
  MakeDir(dir / "deep");
  const std::string level(200, 'd');
  // Holds an open handle for each level. Paths relative to such a handle stay short, however deep
  // the folder lies.
  std::vector<int> levels = {open("deep", O_RDONLY | O_DIRECTORY)};
  ASSERT_GE(levels[0], 0);
  // Before the first level is made: a failed assertion on the way down must
  // not leave a tree no path can reach.
  struct Remover {
    // A reference, so the destructor sees the levels added after this object was made.
    std::vector<int>& levels;
    const std::string& level;
    ~Remover() {
      // The deepest folder is closed first. The loop then starts one above it and goes up,
      // removing the child of each level before closing that level, as a folder must be empty to
      // be removed.
      close(levels.back());
      for (size_t i = levels.size() - 1; i-- > 0;) {
        unlinkat(levels[i], level.c_str(), AT_REMOVEDIR);
        close(levels[i]);
      }
    }
  } remover{levels, level};
  // 25 levels of 200 letters and a "/" come to 5025 characters, beyond the 4096 that Linux allows
  // in a path.
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(mkdirat(levels.back(), level.c_str(), 0777), 0);
    levels.push_back(openat(levels.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
  }
  for (const char* json : {"--rename", "--json"}) {
    RunResult r = Run({json, "-r", "deep"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    if (std::string(json) == "--json") {
      // The loop variable has the name of the JSON type, but before "::" the compiler looks for
      // types and namespaces alone, so this still calls the type's parse.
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
  EXPECT_NE(r.out.find("error: Stream write error on"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
  EXPECT_EQ(ReadAll(dir / "out/Tile Garden (U).nds"), "last week's copy");
}

TEST_F(Cli, AKilledCopyLeavesNothingUnderTheTargetsName) {
  // 96 MiB on disk with 64 MiB in use: large enough that writing the copy takes a while and the
  // kill can land in the middle of it.
  const int64_t size = 96 << 20;
  const uint32_t used = 64 << 20;
  MakeDir(dir / "big");
  ASSERT_TRUE(WriteRom(dir / "big/big.nds", Rom(u"Big", "ABGE", size, used)));
  // The delays spread the kill over the run, from before the program has really begun to, on a
  // quick machine, after it is done. Both results are accepted, so the test doesn't depend on
  // speed.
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
    // Waits until the child is gone, so the folder isn't looked at while it may still be changing.
    waitpid(pid, &status, 0);
    // Either the whole copy, or nothing at all.
    const int64_t copy = SizeOfFile(dir / "out/Big (U).nds");
    if (copy >= 0) {
      // 64 MiB and 512 bytes, that is 67109376: the same used size plus 0x200 as with the small
      // ROMs.
      EXPECT_EQ(copy, used + 512);
    }
    // Where the system offers no unnamed files, a hidden part file may stay.
    for (const auto& e : std::filesystem::directory_iterator(dir / "out")) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "Big (U).nds" || name.rfind(".Big (U).nds.part-", 0) == 0) << name;
    }
    // Clears the target so the next round can't mistake this round's copy for its own. Part files
    // may pile up over the rounds; the name check allows for them.
    RemoveFile(dir / "out/Big (U).nds");
  }
}
#endif

// --- the lossless check and restoring -----------------------------------------

// A retail-like image (data, the signature, 0xFF fill up to its capacity of
// 256 KiB); a dirty one has two bytes of data where its fill should be.
bool WriteRetail(const std::string& path, bool dirty = false, uint8_t capacityShift = 1) {
  RomLayout s = RetailRom(0x8000, 1);
  s.titles = {{"english", u"Retail"}};
  s.gameCode = "ARTE";
  // Sets the capacity the header claims, 128 KiB shifted left by this number: 0 gives 128 KiB and
  // 1 gives 256 KiB. The image is 256 KiB long in each case the tests use, so another value makes
  // header and file disagree.
  s.capacityShift = capacityShift;
  std::vector<uint8_t> image = BuildRom(s);
  if (dirty) {
    // The cut starts at 0x8200, and these two bytes lie within it. The second is the very last
    // byte of the image, so a check that stops early would count one and not two.
    image[0x9000] = 0x00;
    image[0x3FFFF] = 0x12;
  }
  return WriteImage(path, image);
}

// The cut runs from 0x8200 to 0x40000: 262144 - 33280 = 228864 bytes. Text and JSON reports both
// carry this wording, so it is kept in one place.
const char kDirtyMessage[] =
    "not lossless: 2 of the 228864 bytes to cut are not 0xFF fill, the first at offset 0x9000";

TEST_F(Cli, LosslessOnlyTrimsOnlyWhatLosesNothing) {
  ASSERT_TRUE(WriteRetail(dir / "roms/retail.nds"));
  ASSERT_TRUE(WriteRetail(dir / "roms/dirty.nds", true));
  const std::string dirty = ReadAll(dir / "roms/dirty.nds");
  for (const char* dry : {"-n", "--rename"}) {
    SCOPED_TRACE(dry);
    // The dirty ROM is named first, which shows that refusing it doesn't stop the clean one from
    // being trimmed.
    RunResult r = Run({dry, "--lossless-only", "roms/dirty.nds", "roms/retail.nds"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, std::string("[1/2] roms/dirty.nds: Trim failed... (") + kDirtyMessage +
                         ")\n[2/2] roms/retail.nds -> roms/Retail (U).nds: Trim OK!\n"
                         "1 of 2 ROM(s) trimmed.\n");
    EXPECT_EQ(ReadAll(dir / "roms/dirty.nds"), dirty);
  }
  // 0x8000 bytes in use plus 0x200.
  EXPECT_EQ(SizeOfFile(dir / "roms/Retail (U).nds"), 0x8200);
  // Copies alike: nothing is written for the dirty one.
  RunResult r = Run({"--lossless-only", "-m", "copy", "-d", "out", "roms/dirty.nds"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find(kDirtyMessage), std::string::npos) << r.out;
  EXPECT_FALSE(Exists(dir / "out/Retail (U).nds"));
  EXPECT_EQ(ReadAll(dir / "roms/dirty.nds"), dirty);
}

TEST_F(Cli, JsonTellsWhetherTheCutLosesAnything) {
  ASSERT_TRUE(WriteRetail(dir / "roms/retail.nds"));
  ASSERT_TRUE(WriteRetail(dir / "roms/dirty.nds", true));
  ASSERT_TRUE(WriteRom(dir / "roms/junk.nds", Rom(u"Junk", "AJKE", 0x8000, 0)));
  // Four cases in one dry run: a cut that loses data, one that doesn't, nothing to cut, and a
  // header that gives no cut at all.
  RunResult r = Run({"--json", "-n", "--no-rename", "roms/dirty.nds", "roms/retail.nds",
                     "roms/sub/done.nds", "roms/junk.nds"});
  json doc = json::parse(r.out);
  ASSERT_EQ(doc["files"].size(), 4u);
  EXPECT_EQ(doc["files"][0]["result"], "ok");  // reported, not refused
  EXPECT_EQ(doc["files"][0]["lossless"], false);
  EXPECT_EQ(doc["files"][1]["lossless"], true);
  EXPECT_EQ(doc["files"][2]["result"], "already-trimmed");
  EXPECT_EQ(doc["files"][2]["lossless"], true);        // nothing to cut
  EXPECT_FALSE(doc["files"][3].contains("lossless"));  // no ROM image: no cut

  r = Run({"--json", "--lossless-only", "--no-rename", "roms/dirty.nds", "roms/retail.nds"});
  EXPECT_EQ(r.exitCode, 1);
  doc = json::parse(r.out);
  EXPECT_EQ(doc["files"][0]["result"], "failed");
  EXPECT_EQ(doc["files"][0]["message"], kDirtyMessage);
  EXPECT_EQ(doc["files"][0]["lossless"], false);
  // The refused file still reports its size afterwards: the full 0x40000, as nothing was cut.
  EXPECT_EQ(doc["files"][0]["size_after"], 0x40000);
  EXPECT_EQ(doc["files"][1]["result"], "ok");
  EXPECT_EQ(doc["files"][1]["lossless"], true);
  EXPECT_EQ(doc["trimmed"], 1);

  // Without --json or --lossless-only the cut is not read; a restore cuts nothing.
  r = Run({"--json", "--restore", "roms/retail.nds"});
  doc = json::parse(r.out);
  EXPECT_FALSE(doc["files"][0].contains("lossless"));
}

TEST_F(Cli, RestoreGivesBackTheImageASecureTrimCut) {
  ASSERT_TRUE(WriteRetail(dir / "roms/retail.nds"));
  const std::string original = ReadAll(dir / "roms/retail.nds");
  // Trims in place and keeps the name, so the steps below can go on using one path. The order
  // matters: the dry run and the copy need the trimmed file, and the restore in place uses it up.
  ASSERT_EQ(Run({"--no-rename", "roms/retail.nds"}).exitCode, 0);
  ASSERT_EQ(SizeOfFile(dir / "roms/retail.nds"), 0x8200);

  RunResult r = Run({"-n", "--restore", "roms/retail.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "[1/1] roms/retail.nds: Restore OK!\n1 of 1 ROM(s) restored.\n");
  EXPECT_EQ(SizeOfFile(dir / "roms/retail.nds"), 0x8200);

  // A copy, named as a trimmed copy would be.
  r = Run({"--restore", "-m", "copy", "-d", "out", "roms/retail.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "[1/1] roms/retail.nds -> " + N("out/Retail (U).nds") +
                       ": Restore OK!\n1 of 1 ROM(s) restored.\n");
  // Compared byte for byte with the image before the trim, so the fill has to be right as well as
  // the size.
  EXPECT_EQ(ReadAll(dir / "out/Retail (U).nds"), original);
  EXPECT_EQ(SizeOfFile(dir / "roms/retail.nds"), 0x8200);

  // In place: never renamed, whatever the options say.
  r = Run({"--restore", "--rename", "roms/retail.nds"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "[1/1] roms/retail.nds: Restore OK!\n1 of 1 ROM(s) restored.\n");
  EXPECT_EQ(ReadAll(dir / "roms/retail.nds"), original);
  EXPECT_FALSE(Exists(dir / "roms/Retail (U).nds"));

  // At its capacity: nothing to do, and no failure.
  r = Run({"--restore", "roms/retail.nds"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "[1/1] roms/retail.nds: Nothing to restore. (already at its capacity)\n"
            "0 of 1 ROM(s) restored.\n");
  r = Run({"--restore", "--json", "roms/retail.nds"});
  EXPECT_EQ(r.exitCode, 0);
  json doc = json::parse(r.out);
  EXPECT_EQ(doc["files"][0]["result"], "already-trimmed");
  EXPECT_EQ(doc["files"][0]["message"], "already at its capacity");
  EXPECT_EQ(doc["files"][0]["size_after"], 0x40000);
  EXPECT_EQ(ReadAll(dir / "roms/retail.nds"), original);
}

TEST_F(Cli, RestoreRefusesWhatItCannotRestoreAndChangesNothing) {
  ASSERT_TRUE(WriteRetail(dir / "roms/larger.nds", false, 0));  // 128 KiB chip, 256 KiB file
  // A capacity value of 0x20 would mean 128 KiB shifted left by 32 bits. The limit of 1 GiB is
  // reached at a shift of 13, so this has to be refused before any space is asked for.
  ASSERT_TRUE(WriteRetail(dir / "roms/huge.nds", false, 0x20));
  ASSERT_TRUE(WriteRom(dir / "roms/junk.nds", Rom(u"Junk", "AJKE", 0x8000, 0)));
  const std::vector<std::string> files = {"roms/larger.nds", "roms/huge.nds", "roms/junk.nds"};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(ReadAll(dir / f));
  // Four rounds over the same files, in place and as copies, dry and real. Nothing is reset
  // between them, because a refusal must leave nothing to reset.
  for (const char* mode : {"in-place", "copy"}) {
    for (const char* dry : {"-n", "--rename"}) {
      SCOPED_TRACE(std::string(mode) + " " + dry);
      std::vector<std::string> args = {dry, "--restore", "-m", mode, "-d", "out"};
      args.insert(args.end(), files.begin(), files.end());
      RunResult r = Run(args);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out,
                "[1/3] roms/larger.nds: Restore failed... (the file (262144 bytes) is larger "
                "than its capacity (131072 bytes))\n"
                "[2/3] roms/huge.nds: Restore failed... (its header's capacity byte (0x14) is "
                "0x20: a capacity beyond 1 GiB, more than any DS card holds)\n"
                "[3/3] roms/junk.nds: Restore failed... (no ROM image: the size in use its "
                "header gives is below 512 bytes)\n"
                "0 of 3 ROM(s) restored.\n");
      for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadAll(dir / files[i]), before[i]);
      EXPECT_FALSE(Exists(dir / "out/Retail (U).nds"));
      EXPECT_FALSE(Exists(dir / "out/Junk (U).nds"));
    }
  }
}

#ifndef _WIN32
TEST_F(Cli, AHoleInTheCutIsNotLossless) {
  ASSERT_TRUE(WriteRetail(dir / "roms/sparse.nds"));
  // Cut at 0x9000 and grown again: a hole up to the old size.
  ASSERT_EQ(truncate((dir / "roms/sparse.nds").c_str(), 0x9000), 0);
  // Growing a file this way adds bytes that read as 0x00, not 0xFF. Restoring with fill would not
  // bring them back, so the cut counts as losing data.
  ASSERT_EQ(truncate((dir / "roms/sparse.nds").c_str(), 0x40000), 0);
  {
    const int fd = open((dir / "roms/sparse.nds").c_str(), O_RDONLY);
    // Asks for the first stored data from 0x9000 on. A file system that keeps no holes answers
    // with a place inside the file, and the test is then skipped; the handle is closed before
    // that.
    const off_t data = lseek(fd, 0x9000, SEEK_DATA);
    close(fd);
    if (data >= 0 && data < 0x40000) GTEST_SKIP() << "this file system keeps no holes";
  }
  const std::string before = ReadAll(dir / "roms/sparse.nds");
  RunResult r = Run({"--json", "-n", "--no-rename", "roms/sparse.nds"});
  json doc = json::parse(r.out);
  EXPECT_EQ(doc["files"][0]["lossless"], false);
  r = Run({"--lossless-only", "--no-rename", "roms/sparse.nds"});
  EXPECT_EQ(r.exitCode, 1);
  // The zeros run from 0x9000 to 0x40000, which is 225280 bytes. The other 3584 bytes of the cut,
  // from 0x8200 to 0x9000, are still 0xFF fill.
  EXPECT_EQ(r.out,
            "[1/1] roms/sparse.nds: Trim failed... (not lossless: 225280 of the 228864 "
            "bytes to cut are not 0xFF fill, the first at offset 0x9000)\n"
            "0 of 1 ROM(s) trimmed.\n");
  EXPECT_EQ(ReadAll(dir / "roms/sparse.nds"), before);
}

TEST_F(Cli, ARestoreBeyondTheFileSizeLimitLeavesTheFileAsItWas) {
  ASSERT_TRUE(WriteRetail(dir / "roms/retail.nds"));
  // Trimmed without the limit first, so that the limited runs have a file to restore.
  ASSERT_EQ(Run({"--no-rename", "roms/retail.nds"}).exitCode, 0);
  const std::string trimmed = ReadAll(dir / "roms/retail.nds");
  // 64 blocks: 32 or 64 KiB, whichever the shell counts in; the image
  // needs 256 KiB.
  for (const char* mode : {"in-place", "copy"}) {
    SCOPED_TRACE(mode);
    RunResult r = RunProgram("/bin/sh", {"-c", "ulimit -f 64 && exec \"$0\" \"$@\"", NDSTOLVANE_CLI,
                                         "--restore", "-m", mode, "-d", "out", "roms/retail.nds"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
    // In place, the file must come back to its trimmed state, with no part of the fill left on its
    // end. As this holds after each round, the second starts from the same file.
    EXPECT_EQ(ReadAll(dir / "roms/retail.nds"), trimmed);
    // Covers leftover part files as well as a finished copy, in both modes.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
  }
}
#endif

}  // namespace
