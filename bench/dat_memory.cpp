// Peak memory of reading a DAT at the size limit, against the goal of
// 256 MiB, for three generated DATs of 63 MiB in each format (Logiqx XML
// and clrmamepro text): empty entries, ordinary entries (one of which names
// the ROM checked), and the smallest entries that are kept. A report: the
// exit code is 0 whatever the figures, and non-zero only when it could not
// run at all.
//
//   ndst_dat_memory WORK_DIR CLI      (Linux: the peak RSS of
//                                      CLI --checksums --dat DAT ROM)
//   ndst_dat_memory WORK_DIR          (Windows: the peak working set of
//                                      this program reading the DAT in a
//                                      child process of its own)
//
// The DATs and the ROM are written into WORK_DIR one at a time and removed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "jobs/DatFile.h"
#include "platform/Crc32.h"

namespace {

constexpr int64_t kDatSize = int64_t{63} << 20;
constexpr double kGoalMiB = 256;

const char kXmlBegin[] =
    "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>bench</name></header>\n";
const char kXmlEnd[] = "</datafile>\n";
const char kTextBegin[] = "clrmamepro (\n\tname \"bench\"\n)\n\n";

// Writes begin, then entries made by entry(i) until the file holds kDatSize
// bytes with end after them.
void WriteDat(const std::string& path, const std::string& begin,
              const std::function<std::string(uint64_t)>& entry, const std::string& end) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  std::string text = begin;
  int64_t written = 0;
  for (uint64_t i = 0;; ++i) {
    const std::string e = entry(i);
    if (written + static_cast<int64_t>(text.size() + e.size() + end.size()) > kDatSize) break;
    text += e;
    if (text.size() > (1 << 20)) {
      written += static_cast<int64_t>(std::fwrite(text.data(), 1, text.size(), f));
      text.clear();
    }
  }
  text += end;
  std::fwrite(text.data(), 1, text.size(), f);
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

std::string Hex(uint64_t value, int digits) {
  static const char kHex[] = "0123456789abcdef";
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0 && value; --i, value >>= 4)
    out[static_cast<size_t>(i)] = kHex[value & 15];
  return out;
}

// A spread of digits from a counter, so that entries differ as real ones do.
uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

std::string OrdinaryEntry(uint64_t i) {
  const std::string name = "Game Title " + std::to_string(i) + " (Europe) (En,Fr,De,Es,It)";
  return "\t<game name=\"" + name + "\">\n\t\t<description>" + name +
         "</description>\n\t\t<rom name=\"" + name + ".nds\" size=\"67108864\" crc=\"" +
         Hex(Mix(i) & 0xffffffff, 8) + "\" md5=\"" + Hex(Mix(i + 1), 16) + Hex(Mix(i + 2), 16) +
         "\" sha1=\"" + Hex(Mix(i + 3), 16) + Hex(Mix(i + 4), 16) + Hex(Mix(i + 5), 8) +
         "\" status=\"verified\"/>\n\t</game>\n";
}

std::string OrdinaryTextEntry(uint64_t i) {
  const std::string name = "\"Game Title " + std::to_string(i) + " (Europe) (En,Fr,De,Es,It)";
  return "game (\n\tname " + name + "\"\n\tdescription " + name + "\"\n\trom ( name " + name +
         ".nds\" size 67108864 crc " + Hex(Mix(i) & 0xffffffff, 8) + " md5 " + Hex(Mix(i + 1), 16) +
         Hex(Mix(i + 2), 16) + " sha1 " + Hex(Mix(i + 3), 16) + Hex(Mix(i + 4), 16) +
         Hex(Mix(i + 5), 8) + " status verified )\n)\n\n";
}

#ifdef _WIN32

// This program again, reading the DAT; it prints its peak working set.
double PeakKiB(const std::string& dat, const std::string& /*rom*/, std::string* /*output*/) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string command = "\"\"" + std::string(self) + "\" --read \"" + dat + "\"\"";
  std::FILE* child = _popen(command.c_str(), "r");
  if (!child) throw std::runtime_error("cannot run " + command);
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, child) != nullptr;
  if (_pclose(child) != 0 || !got) throw std::runtime_error("reading " + dat + " failed: " + line);
  return std::atof(line);
}

int ReadAndReport(const std::string& dat) {
  TDatFile file(dat);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 1;
  std::printf("%.0f\n", double(counters.PeakWorkingSetSize) / 1024);
  return file.RomCount() == size_t(-1);
}

#else

std::string g_cli;

// The CLI checking the ROM against the DAT, its output in *output.
double PeakKiB(const std::string& dat, const std::string& rom, std::string* output) {
  const std::string out = dat + ".out";
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    execl(g_cli.c_str(), g_cli.c_str(), "--checksums", "--dat", dat.c_str(), rom.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("cannot fork");
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(g_cli + " failed on " + dat);
  if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) output->append(buffer, n);
    std::fclose(f);
  }
  std::remove(out.c_str());
  return double(usage.ru_maxrss);
}

#endif

int Main(int argc, char** argv) {
#ifdef _WIN32
  if (argc == 3 && std::string(argv[1]) == "--read") return ReadAndReport(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: ndst_dat_memory WORK_DIR\n");
    return 2;
  }
#else
  if (argc != 3) {
    std::fprintf(stderr, "usage: ndst_dat_memory WORK_DIR CLI\n");
    return 2;
  }
  g_cli = argv[2];
#endif
  const std::string work = argv[1];
  const std::string dat = work + "/ndst-bench-big.dat", rom = work + "/ndst-bench-rom.nds";
  // No ROM image (its header says no size in use): the DAT names it by its
  // CRC32 and size as it is.
  const std::string romData(4096, 'R');
  const uint32_t crc = platform::Crc32(0, romData.data(), romData.size());
  if (std::FILE* f = std::fopen(rom.c_str(), "wb")) {
    std::fwrite(romData.data(), 1, romData.size(), f);
    std::fclose(f);
  }
  const std::string match = "<game name=\"Bench Match\"><rom name=\"m.nds\" size=\"4096\" crc=\"" +
                            Hex(crc, 8) + "\"/></game>\n";
  const std::string textMatch =
      "game ( name \"Bench Match\" rom ( name m.nds size 4096 crc " + Hex(crc, 8) + " ) )\n";

  const struct {
    const char* label;
    std::string begin;
    std::function<std::string(uint64_t)> entry;
    std::string end;
    bool matches;  // the ROM is in it
  } kinds[] = {
      {"XML: empty entries (<game/>)", kXmlBegin, [](uint64_t) { return std::string("<game/>\n"); },
       kXmlEnd, false},
      {"XML: ordinary entries (one ROM each, all digests)", kXmlBegin, OrdinaryEntry,
       match + kXmlEnd, true},
      {"XML: smallest kept entries (CRC32 and size, one game)", kXmlBegin,
       [](uint64_t i) {
         return i == 0 ? std::string("<game name=\"g\">")
                       : "<rom crc=\"" + Hex(Mix(i) & 0xffffffff, 8) + "\" size=\"1\"/>";
       },
       std::string("</game>\n") + kXmlEnd, false},
      {"text: empty entries (game ( ))", kTextBegin,
       [](uint64_t) { return std::string("game ( )\n"); }, "", false},
      {"text: ordinary entries (one ROM each, all digests)", kTextBegin, OrdinaryTextEntry,
       textMatch, true},
      {"text: smallest kept entries (CRC32 and size, one game)", kTextBegin,
       [](uint64_t i) {
         return i == 0 ? std::string("game ( name g\n")
                       : "rom ( crc " + Hex(Mix(i) & 0xffffffff, 8) + " size 1 )\n";
       },
       ")\n", false},
  };
  std::printf("peak memory reading a 63 MiB DAT, goal <= %.0f MiB\n", kGoalMiB);
  for (const auto& kind : kinds) {
    WriteDat(dat, kind.begin, kind.entry, kind.end);
    std::string output;
    const double kib = PeakKiB(dat, rom, &output);
    std::remove(dat.c_str());
    const double mib = kib / 1024;
    std::printf("  %-56s %7.1f MiB  %s", kind.label, mib, mib <= kGoalMiB ? "met" : "MISSED");
    if (kind.matches && !output.empty() && output.find("1 found in the DAT") == std::string::npos)
      std::printf("  (but the ROM was not found in it)");
    std::printf("\n");
    std::fflush(stdout);
  }
  std::remove(rom.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ndst_dat_memory: %s\n", e.what());
    return 1;
  }
}
