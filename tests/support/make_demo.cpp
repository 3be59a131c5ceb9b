// Writes a small demo collection of ROM images: ndstolvane-demo FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/RomBuilder.h"

namespace {

// fclose writes out what is still buffered, so its result can show a failed write. Binary mode
// keeps the line feeds as they are.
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

// Small pictures for the icons, so that the window and "Last batch..." show
// each game's own.
int TilesAt(int x, int y) {
  if (x < 1 || y < 1 || x > 30 || y > 30) return 0;
  return (x / 6 + y / 6) % 2 ? 1 : 2;
}

int SkyAt(int x, int y) {
  const int sea = 18 + (x / 4) % 2;
  if (y > sea) return 2;
  const int dx = x - 22, dy = y - 8;
  return dx * dx + dy * dy < 20 ? 3 : 1;
}

int QuestAt(int x, int y) {
  const bool blade = x >= 14 && x <= 17 && y >= 3 && y <= 22;
  const bool guard = y >= 22 && y <= 24 && x >= 8 && x <= 23;
  const bool grip = x >= 14 && x <= 17 && y > 24 && y <= 29;
  return blade ? 1 : guard ? 2 : grip ? 3 : 0;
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
  RomLayout tiles = Rom("TILEGARDEN", "ATGE", 0x2F000, 2 * MiB,
                        {{"english", u"Tile Garden\nKit Games"}, {"german", u"Fliesengarten"}});
  PaintIcon(tiles, TilesAt, {0, 0x1A8A, 0x0EE7});
  ok &= WriteRom(root + "/tilegarden.nds", tiles);
  ok &= WriteText(root + "/tilegarden.sav", "save data\n");
  RomLayout sky = Rom("SKYSEA", "ASSP", 0x51200, 2 * MiB, {{"english", u"Sky / Sea"}});
  PaintIcon(sky, SkyAt, {0, 0x7B0F, 0x5100, 0x1F7F});
  ok &= WriteRom(root + "/sky.nds", sky);
  ok &= WriteText(root + "/readme.txt", "not a ROM image\n");
  RomLayout quest = Rom("QUEST", "AQPJ", 0x40000, MiB, {{"english", u"Quest: Act 2?\nRPG Co"}});
  PaintIcon(quest, QuestAt, {0, 0x6318, 0x0D7F, 0x0C8A});
  ok &= WriteRom(sub + "/quest.nds", quest);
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
