// ndstolvane-cli --checksums and --dat: digests of ROMs as they are and as
// restored to their capacity, looked up in a DAT the tests write.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TestDir.h"

namespace {

using nlohmann::json;

// The header's CRC-16/MODBUS at 0x15E, as every ROM image carries it.
void Seal(std::string& d) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < 0x15E; ++i) {
    crc ^= static_cast<unsigned char>(d[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  d[0x15E] = static_cast<char>(crc & 0xFF);
  d[0x15F] = static_cast<char>(crc >> 8);
}

// A retail-like dump: header, data up to the size in use, the 136-byte
// download-play signature, then 0xFF fill up to the chip capacity
// (128 KiB << header byte 0x14).
std::string RetailImage(uint8_t capacityShift = 0, uint32_t used = 0x1000, int seed = 7) {
  std::string d(size_t{128 * 1024} << capacityShift, '\xff');
  std::fill(d.begin(), d.begin() + 0x200, '\0');
  d.replace(0, 16, "CHECKSUMTESTACKE");
  d[0x14] = static_cast<char>(capacityShift);
  for (int i = 0; i < 4; ++i) d[0x80 + i] = static_cast<char>(used >> (8 * i));
  for (uint32_t i = 0x200; i < used; ++i) d[i] = static_cast<char>(i * seed);
  for (uint32_t i = 0; i < 136; ++i) d[used + i] = static_cast<char>(i * 13);
  Seal(d);
  return d;
}

// Cuts directly behind the signature: 0x1000 + 136 = 4232 bytes. used must be the value the image
// was built with, or the cut falls in the wrong place.
std::string Trimmed(const std::string& image, uint32_t used = 0x1000) {
  return image.substr(0, used + 136);
}

// RetailImage() whole and trimmed, computed once with Python's zlib and
// hashlib: Windows checks BCrypt and its CRC32 against them.
const char kFullCrc[] = "6096c739";
const char kFullMd5[] = "ebf75a86cf48b3c05e6206036ede34ac";
const char kFullSha1[] = "0e243b92b4981aa4c25f3c22e829f7202bbd55f8";
const char kTrimmedCrc[] = "6dec32f1";
const char kTrimmedMd5[] = "f5e92e4d003acf49af39068c949327a6";
const char kTrimmedSha1[] = "dc2d648e36c102da058ed364856752056f93c1ee";

class Checksums : public ::testing::Test {
 protected:
  // The child inherits the current directory, so plain file names in args refer to the test's
  // folder.
  RunResult Run(std::vector<std::string> args) { return RunProgram(NDSTOLVANE_CLI, args); }
  // The file objects of a --json run, by source.
  json FileByName(const json& out, const std::string& name) {
    for (const json& f : out["files"])
      if (f["source"] == name) return f;
    // Marks the test as failed without leaving it, and prints the whole output to show which
    // sources were there.
    ADD_FAILURE() << "no " << name << " in " << out.dump();
    return json();
  }
  // games is inserted without escaping or checking, so a test can also pass XML that is cut off.
  static std::string Dat(const std::string& games) {
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
           "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
           "<datafile>\n<header><name>Nintendo - Nintendo DS</name></header>\n" +
           games + "</datafile>\n";
  }

  // Created before each test body runs. It changes the current directory, which is why the tests
  // can use bare file names.
  TestDir dir;
};

#ifndef _WIN32
// An image of many read blocks, the last one short: the pieces are hashed
// while the next is read, and the digests are still those of the bytes.
TEST_F(Checksums, AnImageOfManyBlocksHasTheDigestsPythonComputes) {
  const std::string image = RetailImage(5, 0x357A31, 3).substr(0, 0x357A31 + 136);
  ASSERT_TRUE(WriteAll("big.nds", image));
  const RunResult py = RunProgram(
      "/usr/bin/python3",
      {"-c",
       "import sys, zlib, hashlib\n"
       "d = open(sys.argv[1], 'rb').read()\n"
       "print('%08x' % zlib.crc32(d), hashlib.md5(d).hexdigest(), hashlib.sha1(d).hexdigest())\n",
       "big.nds"});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  const RunResult r = Run({"--checksums", "--json", "big.nds"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const json asIs = json::parse(r.out)["files"][0]["as_is"];
  EXPECT_EQ(asIs["crc32"].get<std::string>() + " " + asIs["md5"].get<std::string>() + " " +
                asIs["sha1"].get<std::string>() + "\n",
            py.out);
}
#endif

// Stores the same game trimmed and whole. Both must report the same restored digests, while the
// as-is digests of the trimmed file describe its own 4232 bytes.
TEST_F(Checksums, TrimmedImageGivesTheOriginalsDigestsAndNothingChanges) {
  const std::string full = RetailImage();
  ASSERT_TRUE(WriteAll("game.nds", Trimmed(full)));
  ASSERT_TRUE(WriteAll("original.nds", full));
#ifndef _WIN32
  // The expected values, independently: Python's zlib and hashlib.
  const RunResult py = RunProgram(
      "/usr/bin/python3",
      {"-c",
       "import sys, zlib, hashlib\n"
       "for n in sys.argv[1:]:\n"
       "    d = open(n, 'rb').read()\n"
       "    print('%08x' % zlib.crc32(d), hashlib.md5(d).hexdigest(), hashlib.sha1(d).hexdigest())\n",
       "original.nds", "game.nds"});
  // Checks the constants themselves against this test's files, so a change to RetailImage shows
  // here first and not as a fault of the program.
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out, std::string(kFullCrc) + " " + kFullMd5 + " " + kFullSha1 + "\n" +
                        kTrimmedCrc + " " + kTrimmedMd5 + " " + kTrimmedSha1 + "\n");
#endif
  // The saved settings would trim and rename in place: none of that happens.
  RunResult r = Run({"--checksums", "--json", "game.nds", "original.nds"});
  // Stops the test here on failure, because parsing would throw on output that is not JSON.
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out["checked"], 2);
  EXPECT_EQ(out["total"], 2);
  const json expectFull = {{"size", 131072}, {"crc32", kFullCrc}, {"md5", kFullMd5},
                           {"sha1", kFullSha1}};
  const json trimmed = FileByName(out, "game.nds");
  EXPECT_EQ(trimmed["restored"], expectFull);
  // Comparing with nullptr tests for JSON null: there is a digest, so there is no reason for its
  // absence.
  EXPECT_EQ(trimmed["restored_reason"], nullptr);
  EXPECT_EQ(trimmed["as_is"], (json{{"size", 4232}, {"crc32", kTrimmedCrc},
                                    {"md5", kTrimmedMd5}, {"sha1", kTrimmedSha1}}));
  // Null as well, since this run was given no DAT.
  EXPECT_EQ(trimmed["dat_match"], nullptr);
  const json original = FileByName(out, "original.nds");
  EXPECT_EQ(original["restored"], expectFull);
  // A file already at its capacity has nothing to restore, so both sets of digests are equal.
  EXPECT_EQ(original["as_is"], expectFull);
  // Comparing all bytes shows that the run left both files alone.
  EXPECT_EQ(ReadAll("game.nds"), Trimmed(full));
  EXPECT_EQ(ReadAll("original.nds"), full);
  EXPECT_FALSE(Exists("CHECKSUMTEST (U).nds"));

  RunResult text = Run({"--checksums", "game.nds"});
  EXPECT_EQ(text.exitCode, 0);
  // The text form is compared as a whole, so order, separators and the closing count are all fixed
  // here.
  EXPECT_EQ(text.out, std::string("[1/1] game.nds: restored crc32 ") + kFullCrc + " md5 " +
                          kFullMd5 + " sha1 " + kFullSha1 + "; as is crc32 " + kTrimmedCrc +
                          " md5 " + kTrimmedMd5 + " sha1 " + kTrimmedSha1 +
                          "\n1 of 1 ROM(s) read.\n");
}

TEST_F(Checksums, RestoredDigestsAbsentWithAReasonWhereNoImageCanBeRestored) {
  std::string beyond = Trimmed(RetailImage());
  beyond[0x14] = 14;  // 128 KiB << 14: 2 GiB, more than any card
  Seal(beyond);
  std::string noRom = Trimmed(RetailImage());
  noRom[0x81] = 0;  // used size 0
  Seal(noRom);
  std::string damaged = Trimmed(RetailImage());
  damaged[0x20] = 1;  // behind the checksum's back
  const struct {
    const char* name;
    std::string data;
    const char* reason;
    bool headerOk;
  } cases[] = {
      {"larger.nds", RetailImage() + "x", "larger than its capacity", true},
      {"norom.nds", noRom, "no ROM image", true},
      {"tiny.nds", "abc", "not a ROM image: its header checksum is 0x", false},
      {"damaged.nds", damaged, "not a ROM image: its header checksum is 0x", false},
      {"beyond.nds", beyond, "beyond 1 GiB", true},
  };
  std::vector<std::string> args = {"--checksums", "--json"};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteAll(c.name, c.data));
    args.push_back(c.name);
  }
  RunResult r = Run(args);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const json out = json::parse(r.out);
  for (const auto& c : cases) {
    const json f = FileByName(out, c.name);
    EXPECT_EQ(f["restored"], nullptr) << c.name;
    EXPECT_NE(f["restored_reason"].get<std::string>().find(c.reason), std::string::npos)
        << c.name << ": " << f["restored_reason"];
    EXPECT_EQ(f["as_is"]["size"], c.data.size()) << c.name;
    EXPECT_EQ(f["header_checksum_ok"], c.headerOk) << c.name;
  }
  EXPECT_EQ(FileByName(out, "tiny.nds")["as_is"]["sha1"],
            "a9993e364706816aba3e25717850c26c9cd0d89d");  // SHA-1 of "abc"

  // The digests of a damaged image are how it is found.
  RunResult text = Run({"--checksums", "damaged.nds"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("damaged.nds: restored: none (not a ROM image: its header checksum is "
                          "0x"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("; the header checksum does not match\n"), std::string::npos) << text.out;
}

// Each file takes its own way into the DAT: game.nds by its restored SHA-1, crc.nds by CRC and
// size, oversized.nds by its as-is digest, and unknown.nds not at all.
TEST_F(Checksums, DatNamesTheGameByRestoredSha1ByCrcAndSizeOrAsIs) {
  const std::string full = RetailImage();
  const std::string crcOnly = RetailImage(1, 0x2000, 11);  // 256 KiB
  // Same layout as the first image but with seed 5, so its digests appear nowhere in the DAT.
  const std::string unknown = RetailImage(0, 0x1000, 5);
  // One byte over the capacity makes 131073 bytes, the size its DAT entry gives.
  const std::string oversized = RetailImage() + "x";  // cannot be restored
  ASSERT_TRUE(WriteAll("game.nds", Trimmed(full)));
  // The used size has to be passed along, as the default of 0x1000 would cut this image too early.
  ASSERT_TRUE(WriteAll("crc.nds", Trimmed(crcOnly, 0x2000)));
  ASSERT_TRUE(WriteAll("unknown.nds", Trimmed(unknown)));
  ASSERT_TRUE(WriteAll("oversized.nds", oversized));

  // Digests of the two images that only the DAT knows by other means.
  RunResult digests = Run({"--checksums", "--json", "oversized.nds"});
  ASSERT_EQ(digests.exitCode, 0);
  const json oversizedAsIs = json::parse(digests.out)["files"][0]["as_is"];
  // Written whole, so that its as-is CRC is the one the trimmed crc.nds must show once restored.
  // The file is removed again before the DAT is used.
  ASSERT_TRUE(WriteAll("crc-full.nds", crcOnly));
  digests = Run({"--checksums", "--json", "crc-full.nds"});
  const std::string crcOfFull = json::parse(digests.out)["files"][0]["as_is"]["crc32"];
  RemoveFile("crc-full.nds");

  auto upper = [](std::string s) {
    // toupper needs a value in the range of unsigned char, hence the inner cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // Upper-case digits, as No-Intro writes them; names with entities.
  ASSERT_TRUE(WriteAll(
      "nds.dat",
      Dat("<game name=\"Tile &amp; Garden (Europe)\">\n"
          "  <description>Tile &amp; Garden (Europe)</description>\n"
          "  <rom name=\"Tile Garden (Europe).nds\" size=\"131072\" crc=\"" + upper(kFullCrc) +
          "\" md5=\"" + upper(kFullMd5) + "\" sha1=\"" + upper(kFullSha1) + "\"/>\n</game>\n"
          "<game name=\"Same Crc, Other Size\"><rom name=\"d.nds\" size=\"131072\" crc=\"" +
          crcOfFull + "\"/></game>\n"
          "<game name=\"Crc Only (USA)\"><rom name=\"c.nds\" size=\"262144\" crc=\"" +
          crcOfFull + "\"/></game>\n"
          "<game name=\"Overdump\"><rom name=\"o.nds\" size=\"131073\" sha1=\"" +
          oversizedAsIs["sha1"].get<std::string>() + "\"/></game>\n")));

  RunResult r = Run({"--checksums", "--dat", "nds.dat", "--json", "game.nds", "crc.nds",
                     "unknown.nds", "oversized.nds"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const json out = json::parse(r.out);
  // The entity &amp; in the DAT comes out as a plain ampersand.
  EXPECT_EQ(FileByName(out, "game.nds")["dat_match"], "Tile & Garden (Europe)");
  // Two entries carry this CRC, with sizes 131072 and 262144. Only the second fits the restored
  // image, so the size must be part of the match.
  EXPECT_EQ(FileByName(out, "crc.nds")["dat_match"], "Crc Only (USA)");
  EXPECT_EQ(FileByName(out, "unknown.nds")["dat_match"], nullptr);
  EXPECT_EQ(FileByName(out, "oversized.nds")["dat_match"], "Overdump");
  // Three of the four files match; unknown.nds is the one left over.
  EXPECT_EQ(out["dat_matched"], 3);

  RunResult text = Run({"--checksums", "--dat", "nds.dat", "game.nds", "unknown.nds"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("; DAT: Tile & Garden (Europe)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("unknown.nds: restored crc32"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("; DAT: no match\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("2 of 2 ROM(s) read, 1 found in the DAT."), std::string::npos)
      << text.out;
}

// DATs in the clrmamepro text format, a DS one and a DSi one given at once:
// each ROM is named by the first DAT given that knows it, and the JSON says
// which.
TEST_F(Checksums, TextDatsOfTheDsAndTheDsiFindAndNameTheirRoms) {
  const struct {
    const char* file;
    std::string image;
  } roms[] = {{"ds.nds", RetailImage()},
              {"dsi.nds", RetailImage(1, 0x2000, 11)},
              {"both.nds", RetailImage(0, 0x1000, 5)},
              {"unknown.nds", RetailImage(0, 0x1000, 3)}};
  std::vector<json> restored;
  for (const auto& rom : roms) {
    ASSERT_TRUE(WriteAll(rom.file,
                         Trimmed(rom.image, rom.file == std::string("dsi.nds") ? 0x2000 : 0x1000)));
    const RunResult r = Run({"--checksums", "--json", rom.file});
    restored.push_back(json::parse(r.out)["files"][0]["restored"]);
  }
  const auto romLine = [&](size_t i, bool shaFirst) {
    const json& d = restored[i];
    const std::string size = " size " + std::to_string(d["size"].get<int64_t>());
    const std::string crc = " crc " + d["crc32"].get<std::string>();
    const std::string md5 = " md5 " + d["md5"].get<std::string>();
    const std::string sha1 = " sha1 " + d["sha1"].get<std::string>();
    return "\trom ( " +
           (shaFirst ? sha1 + crc + md5 + size + " name \"x.nds\""
                     : "name \"x.nds\"" + size + crc + md5 + sha1) +
           " serial \"ABCD\" )\n";
  };
  ASSERT_TRUE(WriteAll("ds.dat",
                       "clrmamepro (\n\tname \"Nintendo - Nintendo DS\"\n"
                       "\tdescription \"Nintendo - Nintendo DS\"\n"
                       "\tversion \"20240101-000000\"\n\tauthor \"a, b\"\n)\n\n"
                       "game (\n\tname \"Tile Garden (USA)\"\n"
                       "\tdescription \"Tile Garden (USA)\"\n" +
                           romLine(0, false) + ")\n\ngame (\n\tname \"Both (Europe)\"\n" +
                           romLine(2, false) + ")\n"));
  ASSERT_TRUE(WriteAll("dsi.dat",
                       "clrmamepro (\n\tname \"Nintendo - Nintendo DSi (Digital)\"\n"
                       "\tversion 20240101-000000\n)\n\n"
                       "game (\n\tname \"Sky (Japan) (DSiWare)\"\n" +
                           romLine(1, true) + ")\n\ngame (\n\tname \"Both (DSi Version)\"\n" +
                           romLine(2, true) + ")\n"));

  const std::vector<std::string> files = {"ds.nds", "dsi.nds", "both.nds", "unknown.nds"};
  const struct {
    std::vector<std::string> dats;
    const char* bothFrom;
    const char* both;
  } orders[] = {{{"--dat", "ds.dat", "--dat", "dsi.dat"}, "ds.dat", "Both (Europe)"},
                {{"--dat=dsi.dat", "--dat=ds.dat"}, "dsi.dat", "Both (DSi Version)"}};
  for (const auto& order : orders) {
    std::vector<std::string> args = {"--checksums", "--json"};
    args.insert(args.end(), order.dats.begin(), order.dats.end());
    args.insert(args.end(), files.begin(), files.end());
    RunResult r = Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const json out = json::parse(r.out);
    EXPECT_EQ(FileByName(out, "ds.nds")["dat_match"], "Tile Garden (USA)");
    EXPECT_EQ(FileByName(out, "ds.nds")["dat_file"], "ds.dat");
    EXPECT_EQ(FileByName(out, "dsi.nds")["dat_match"], "Sky (Japan) (DSiWare)");
    EXPECT_EQ(FileByName(out, "dsi.nds")["dat_file"], "dsi.dat");
    EXPECT_EQ(FileByName(out, "both.nds")["dat_match"], order.both);
    EXPECT_EQ(FileByName(out, "both.nds")["dat_file"], order.bothFrom);
    EXPECT_EQ(FileByName(out, "unknown.nds")["dat_match"], nullptr);
    EXPECT_EQ(FileByName(out, "unknown.nds")["dat_file"], nullptr);
    EXPECT_EQ(out["dat_matched"], 3);
  }
  RunResult text = Run({"--checksums", "--dat", "ds.dat", "--dat", "dsi.dat", "dsi.nds"});
  EXPECT_NE(text.out.find("; DAT dsi.dat: Sky (Japan) (DSiWare)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("1 of 1 ROM(s) read, 1 found in the DATs."), std::string::npos)
      << text.out;
  text = Run({"--checksums", "--dat", "dsi.dat", "dsi.nds"});
  EXPECT_NE(text.out.find("; DAT: Sky (Japan) (DSiWare)\n"), std::string::npos) << text.out;

  MakeDir("out");
  RunResult named =
      Run({"--json", "--name-from-dat", "--dat", "ds.dat", "--dat", "dsi.dat", "--mode=copy",
           "--dest=out", "--no-secure", "ds.nds", "dsi.nds", "unknown.nds"});
  ASSERT_EQ(named.exitCode, 0) << named.out << named.err;
  const json out = json::parse(named.out);
  EXPECT_EQ(FileByName(out, "ds.nds")["dat_name"], "Tile Garden (USA)");
  EXPECT_EQ(FileByName(out, "ds.nds")["dat_file"], "ds.dat");
  EXPECT_EQ(FileByName(out, "dsi.nds")["dat_file"], "dsi.dat");
  EXPECT_FALSE(FileByName(out, "unknown.nds").contains("dat_file"));
  EXPECT_TRUE(Exists("out/Tile Garden (USA).nds"));
  EXPECT_TRUE(Exists("out/Sky (Japan) (DSiWare).nds"));
}

TEST_F(Checksums, DatThatCannotBeUsedIsAUsageErrorAndNothingIsRead) {
  ASSERT_TRUE(WriteAll("game.nds", Trimmed(RetailImage())));
  ASSERT_TRUE(WriteAll("broken.dat", Dat("<game name=\"A\"><rom name=\"a\" size=\"1\"")));
  ASSERT_TRUE(WriteAll("other.xml", "<?xml version=\"1.0\"?><softwarelist/>"));
  ASSERT_TRUE(WriteAll("empty.dat", ""));
  ASSERT_TRUE(WriteAll("good.dat", "game ( name a rom ( size 1 crc 00000000 ) )\n"));
  ASSERT_TRUE(WriteAll("open-string.dat",
                       "clrmamepro ( name x )\ngame (\n\tname \"Tile (USA)\n"
                       "\trom ( size 1 crc 00000000 )\n)\n"));
  ASSERT_TRUE(WriteAll("open-game.dat",
                       "clrmamepro ( name x )\n\ngame (\n\tname \"Tile (USA)\"\n"
                       "\trom ( size 1 crc 00000000 )\n"));
  MakeDir("folder.dat");
  const struct {
    const char* dat;
    const char* why;
  } cases[] = {
      {"broken.dat", "not well-formed XML: "},
      {"other.xml", "no Logiqx DAT"},
      {"empty.dat", "not a DAT: the file is empty (line 1)"},
      {"missing.dat", ""},
      {"folder.dat", ""},
      {"open-string.dat", "not a DAT: a string that does not end on its line (line 3)"},
      {"open-game.dat",
       "not a DAT: \"game (\" is not closed: the text ends before its ')' (line 3)"},
  };
  for (const auto& c : cases) {
    // A good DAT before it does not help.
    RunResult r = Run({"--checksums", "--dat", "good.dat", "--dat", c.dat, "game.nds"});
    EXPECT_EQ(r.exitCode, 2) << c.dat << ": " << r.out << r.err;
    EXPECT_NE(r.err.find(std::string("DAT file ") + c.dat + ": " + c.why), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << c.dat;
  }
  RunResult withoutChecksums = Run({"--dat", "broken.dat", "game.nds"});
  EXPECT_EQ(withoutChecksums.exitCode, 2);
  EXPECT_EQ(ReadAll("game.nds"), Trimmed(RetailImage()));
}

TEST_F(Checksums, DatEntitiesNeverReadOtherFiles) {
  ASSERT_TRUE(WriteAll("game.nds", Trimmed(RetailImage())));
  // Placed beside the DAT, so the entity's relative name would lead to it if it were followed.
  ASSERT_TRUE(WriteAll("secret.txt", "SECRET-CONTENT"));
  ASSERT_TRUE(WriteAll(
      "evil.dat", std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n"
                              "<!ENTITY leak SYSTEM \"secret.txt\">\n]>\n"
                              "<datafile><game name=\"x&leak;\"><rom name=\"a.nds\" sha1=\"") +
                      kFullSha1 + "\"/></game></datafile>\n"));
  // The entry carries the SHA-1 of the restored game.nds. If the DAT is accepted, the game's name
  // can therefore be printed, and an expanded entity would show in it.
  RunResult r = Run({"--checksums", "--dat", "evil.dat", "game.nds"});
  // Both outcomes are accepted, refusing the DAT with 2 or using it with 0; what counts is that
  // the file's text does not appear.
  EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << r.exitCode;
  EXPECT_EQ(r.out.find("SECRET"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
}

TEST_F(Checksums, UnreadableFileIsReportedAndTheOthersAreStillRead) {
  ASSERT_TRUE(WriteAll("game.nds", Trimmed(RetailImage())));
  // Named on the command line but gone: it cannot be opened.
  RunResult r = Run({"--checksums", "--json", "gone.nds", "game.nds"});
  // One file that cannot be opened makes the exit code 1, yet the JSON is still complete enough to
  // parse.
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  const json out = json::parse(r.out);
  // checked counts the files that were read and total those that were named: 1 of 2.
  EXPECT_EQ(out["checked"], 1);
  EXPECT_EQ(out["total"], 2);
  const json gone = FileByName(out, "gone.nds");
  // The failed file keeps its place in the list, with an error text where the digests would be.
  EXPECT_TRUE(gone["error"].is_string());
  EXPECT_EQ(gone["as_is"], nullptr);
  // The missing file comes first on the command line, so this shows that the run went on after it.
  EXPECT_EQ(FileByName(out, "game.nds")["restored"]["sha1"], kFullSha1);
}

}  // namespace
