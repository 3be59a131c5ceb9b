// CRC-32 against values worked out by Python's zlib, whole and in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Crc32.h"
#include "platform/Digest.h"

using platform::Crc32;

namespace {

std::string Hex(uint32_t crc) {
  return platform::Crc32Digits(crc);
}

TEST(Crc32, KnownValues) {
  struct Case {
    std::string data;
    const char* crc;
  } cases[] = {
      {"", "00000000"},
      {"a", "e8b7be43"},
      {"123456789", "cbf43926"},
      {"The quick brown fox jumps over the lazy dog", "414fa339"},
      // Long enough for the lanes that run side by side.
      {std::string(1 << 20, '\0'), "a738ea1c"},
      {std::string(100000, '\xff'), "68c6cec4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Hex(Crc32(0, c.data.data(), c.data.size())), c.crc) << c.data.size() << " bytes";
}

// Pieces cut across the three-lane blocks and the 8-byte steps, and starting
// at odd addresses.
TEST(Crc32, PiecesGiveWhatOneCallGives) {
  std::vector<unsigned char> data(13293);
  for (uint64_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<unsigned char>(i * i * 31 + i * 7 + 3);
  const char* const kWhole = "935ea0d0";
  ASSERT_EQ(Hex(Crc32(0, data.data(), data.size())), kWhole);

  const std::vector<size_t> cuts[] = {
      {1}, {7}, {1, 3071, 3072, 3073, 5, 8, 3}, {3072 * 3 + 1, 8}, {9217, 0, 4075}, {4093},
  };
  for (const auto& sizes : cuts) {
    uint32_t crc = 0;
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
      const size_t n = std::min(sizes[i % sizes.size()], data.size() - at);
      crc = Crc32(crc, data.data() + at, n);
      at += n;
    }
    EXPECT_EQ(Hex(crc), kWhole) << "pieces of " << ::testing::PrintToString(sizes);
  }
}

}  // namespace
