// Writes a small demo collection of ROM images: ndstolvane-demo FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/RomBuilder.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fputs(text.c_str(), f);
  return std::fclose(f) == 0;
}

RomLayout Rom(const char* header, const char* code, uint32_t used, int64_t size,
              std::map<std::string, std::u16string> titles) {
  RomLayout s;
  s.headerTitle = header;
  s.gameCode = code;
  s.usedSize = used;
  s.fileSize = size;
  // A dump is as long as its chip: the header's capacity says so.
  while ((int64_t{128 * 1024} << s.capacityShift) < size) ++s.capacityShift;
  s.titles = std::move(titles);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ndstolvane-demo FOLDER\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string sub = root + "/Puzzles";
  const std::string subsub = sub + "/More";
  std::error_code ec;
  std::filesystem::create_directories(subsub, ec);

  const int64_t MiB = 1 << 20;
  bool ok = true;
  ok &= WriteRom(root + "/tilegarden.nds",
                 Rom("TILEGARDEN", "ATGE", 0x2F000, 2 * MiB,
                     {{"english", u"Tile Garden\nKit Games"}, {"german", u"Fliesengarten"}}));
  ok &= WriteText(root + "/tilegarden.sav", "save data\n");
  ok &= WriteRom(root + "/sky.nds",
                 Rom("SKYSEA", "ASSP", 0x51200, 2 * MiB, {{"english", u"Sky / Sea"}}));
  ok &= WriteText(root + "/readme.txt", "not a ROM image\n");
  ok &= WriteRom(sub + "/quest.nds",
                 Rom("QUEST", "AQPJ", 0x40000, MiB, {{"english", u"Quest: Act 2?\nRPG Co"}}));
  RomLayout dsi = Rom("HARBOR", "KPHE", 0x60000, 2 * MiB, {{"english", u"Pixel Harbor"}});
  dsi.unitCode = 0x02;
  dsi.totalUsedSize = 0x90000;
  ok &= WriteRom(subsub + "/harbor.nds", dsi);
  ok &= WriteRom(subsub + "/trimmed.nds",
                 Rom("CAFE", "ACFF", 0x10000, 0x10000 + 512, {{"english", u"Caf\u00e9 Rush"}}));
  if (!ok) {
    std::fprintf(stderr, "ndstolvane-demo: cannot write the demo files in %s\n", root.c_str());
    return 1;
  }
  std::printf("Demo collection written to %s\n", root.c_str());
  return 0;
}
