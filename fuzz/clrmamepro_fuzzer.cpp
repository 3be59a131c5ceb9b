// The clrmamepro text reader and the DAT on it. The reader must give the
// same items, or refuse with the same reason, whatever the pieces its text
// comes in; what it gives is UTF-8, and its groups open and close one level
// at a time.
#include <algorithm>
#include <cstdint>
#include <string>

#include "Require.h"
#include "ScratchFolder.h"
#include "jobs/DatFile.h"
#include "platform/ClrmameproReader.h"
#include "platform/Errors.h"
#include "platform/Strings.h"

namespace {

using platform::TClrmameproReader;

std::string Walk(const std::string& text, size_t pieceSize) {
  size_t at = 0;
  std::string trace;
  try {
    TClrmameproReader reader([&](char* buffer, size_t size) {
      const size_t n = std::min({size, pieceSize, text.size() - at});
      std::copy_n(text.data() + at, n, buffer);
      at += n;
      return n;
    });
    int open = 0;  // groups open
    while (reader.Next()) {
      REQUIRE(platform::IsValidUtf8(reader.Key()) && platform::IsValidUtf8(reader.Value()));
      switch (reader.Kind()) {
        case TClrmameproReader::Item::kValue:
          REQUIRE(reader.Depth() == open);
          trace += std::to_string(open) + reader.Key() + "=" + reader.Value() + "\n";
          break;
        case TClrmameproReader::Item::kGroup:
          REQUIRE(reader.Depth() == open && open < TClrmameproReader::kMaxDepth &&
                  reader.Value().empty());
          ++open;
          trace += std::to_string(open) + reader.Key() + "(\n";
          break;
        case TClrmameproReader::Item::kGroupEnd:
          REQUIRE(open > 0 && reader.Depth() == open - 1 && reader.Key().empty());
          --open;
          trace += ")\n";
          break;
      }
    }
    REQUIRE(open == 0);
  } catch (const platform::EConvertError& e) {
    trace += std::string("refused: ") + e.what();
  }
  return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t piece = size ? 1 + data[0] % 7 : 1;
  REQUIRE(Walk(text, text.size() + 1) == Walk(text, piece));

  // Behind a header, so that the DAT reads it as the text format.
  const std::string dat = "clrmamepro ( name fuzz )\n" + text;
  const std::string path = ScratchFile("test.dat", dat.data(), dat.size());
  try {
    TDatFile file(path);
    platform::TDigestSet digests;
    digests.crc32 = "fcf6751a";
    digests.sha1 = "076b46faa3be39b409cf60fb924c0ad6c4548378";
    file.Match(digests, 131072);
  } catch (const platform::EPlatformError&) {
    // Not a DAT this program reads; said so, as it must be.
  }
  return 0;
}
