// CRC-32 against values worked out by Python's zlib, whole and in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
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

// A run of one byte value, as one call over the bytes would give it, after
// a start or after other bytes; lengths around the lanes and the powers of two.
TEST(Crc32, FillGivesWhatTheBytesGive) {
  const std::string start = "123456789";
  for (const unsigned char byte : {0xFF, 0x00, 0x5A})
    for (const size_t count : {size_t{0}, size_t{1}, size_t{8}, size_t{255}, size_t{3072 * 3 + 5},
                               size_t{1} << 16, (size_t{1} << 20) + 3}) {
      const std::vector<unsigned char> run(count, byte);
      for (const uint32_t before : {0u, Crc32(0, start.data(), start.size())})
        EXPECT_EQ(Hex(platform::Crc32Fill(before, byte, count)),
                  Hex(Crc32(before, run.data(), run.size())))
            << count << " × " << int(byte) << " after " << before;
    }
}

// MD5 and SHA-1 run on two threads for large pieces and fills; every way of
// feeding the same bytes gives the digests Python's hashlib gives them.
TEST(Digests, PiecesLargeAndSmallAndFillsAgree) {
  const std::vector<unsigned char> ff(size_t{1} << 20, 0xFF);
  const char* const kCrc = "956bac74";
  const char* const kMd5 = "2fdd6851b32ae931637d4845c037b550";
  const char* const kSha1 = "bf0b121670df23f2cc64302d9f215e7c81187bbb";
  const std::vector<std::vector<size_t>> ways = {
      {ff.size()}, {1, 65535, 65536, 917504}, {100, 3}, {700000, 348576}};
  for (const auto& pieces : ways) {
    for (const bool fill : {false, true}) {
      platform::TDigests digests;
      size_t at = 0;
      for (size_t i = 0; at < ff.size(); ++i) {
        const size_t n = std::min(pieces[i % pieces.size()], ff.size() - at);
        if (fill)
          digests.UpdateFill(0xFF, n);
        else
          digests.Update(ff.data() + at, n);
        at += n;
      }
      const platform::TDigestSet set = digests.Finish();
      EXPECT_EQ(set.crc32, kCrc) << ::testing::PrintToString(pieces) << (fill ? " fill" : "");
      EXPECT_EQ(set.md5, kMd5) << ::testing::PrintToString(pieces) << (fill ? " fill" : "");
      EXPECT_EQ(set.sha1, kSha1) << ::testing::PrintToString(pieces) << (fill ? " fill" : "");
    }
  }
  // A copy goes on from where its original was.
  platform::TDigests head;
  head.Update(ff.data(), 100000);
  std::unique_ptr<platform::TDigests> rest = head.Clone();
  rest->UpdateFill(0xFF, ff.size() - 100000);
  EXPECT_EQ(rest->Finish().sha1, kSha1);
}

}  // namespace
