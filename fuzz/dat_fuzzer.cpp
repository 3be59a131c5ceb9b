// The XML reader and the DAT on it, which tells XML from the text format by
// how the file begins. The reader must give the same elements, or refuse
// with the same reason, whatever the pieces its text comes in; what it gives
// is UTF-8 and nests one level at a time.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Require.h"
#include "ScratchFolder.h"
#include "jobs/DatFile.h"
#include "platform/Errors.h"
#include "platform/Strings.h"
#include "platform/XmlReader.h"

namespace {

std::string Walk(const std::string& text, size_t pieceSize) {
  size_t at = 0;
  std::string trace;
  try {
    platform::TXmlReader xml([&](char* buffer, size_t size) {
      const size_t n = std::min({size, pieceSize, text.size() - at});
      std::copy_n(text.data() + at, n, buffer);
      at += n;
      return n;
    });
    int depth = -1;
    while (xml.NextElement()) {
      REQUIRE(xml.Depth() >= 0 && xml.Depth() <= depth + 1 &&
              xml.Depth() < platform::TXmlReader::kMaxDepth);
      depth = xml.Depth();
      REQUIRE(!xml.Name().empty() && platform::IsValidUtf8(xml.Name()));
      trace += std::to_string(depth) + xml.Name() + "\n";
      for (const char* name : {"name", "sha1", "crc", "size"})
        if (const auto value = xml.Attribute(name)) {
          REQUIRE(platform::IsValidUtf8(std::string(*value)));
          trace.append(value->data(), value->size()).push_back('\n');
        }
    }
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

  const std::string path = ScratchFile("test.dat", data, size);
  try {
    TDatFile dat(path);
    platform::TDigestSet digests;
    digests.crc32 = "fcf6751a";
    digests.sha1 = "076b46faa3be39b409cf60fb924c0ad6c4548378";
    dat.Match(digests, 131072);
  } catch (const platform::EPlatformError&) {
    // Not a DAT this program reads; said so, as it must be.
  }
  return 0;
}
