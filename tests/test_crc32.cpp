// CRC-32 and MD5 against values worked out by Python's zlib and hashlib,
// whole and in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Crc32.h"
#include "platform/Digest.h"
#include "platform/Md5.h"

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
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Crc32(0, c.data.data(), c.data.size())), c.crc) << c.data.size() << " bytes";
    EXPECT_EQ(Hex(platform::Crc32ByTables(0, c.data.data(), c.data.size())), c.crc)
        << c.data.size() << " bytes, by the tables";
  }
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
  // Every length and start up to a few folding blocks, folded or not, gives
  // what the tables give.
  for (size_t start = 0; start < 17; ++start)
    for (size_t n = 0; n < 700; n += 1 + n / 8)
      ASSERT_EQ(Crc32(0x12345678, data.data() + start, n),
                platform::Crc32ByTables(0x12345678, data.data() + start, n))
          << n << " bytes from " << start;
  EXPECT_EQ(Hex(platform::Crc32ByTables(0, data.data(), data.size())), kWhole);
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

// RFC 1321's own cases, and lengths on each side of where the padding takes
// a second block, fed whole and a byte at a time.
TEST(Md5, KnownValuesAndThePaddingsEdges) {
  struct Case {
    std::string data;
    const char* md5;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    platform::TMd5 md5;
    md5.Update(reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size());
    EXPECT_EQ(md5.Finish(), c.md5) << c.data;
  }
  std::vector<unsigned char> data(200);
  for (uint64_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<unsigned char>(i * i * 31 + i * 7 + 3);
  const struct {
    size_t size;
    const char* md5;
  } edges[] = {
      {55, "6d1b9af5b68a7bcb0ef2a4fd79cb4555"},  {56, "7873688b28814a8f7ef956beb739c9b9"},
      {57, "2cb881dcbc5ee70b7d27a50fac7ec89f"},  {63, "de419f1e7fd795815fab5537ede816ec"},
      {64, "35b302dc8ef5072f3acbc648c56f7124"},  {65, "f137a38ad02918f7780e62b1c0089ec2"},
      {119, "d1d862cb074c2ebd81c22e800ba0d0f7"}, {120, "6b0f14274f966177938e10abff1db62c"},
      {128, "d8eb12eec6564f046977382e03696b4e"}, {200, "7c7b44bdfd306ad2b1ae319ac7114c3d"},
  };
  for (const auto& e : edges) {
    platform::TMd5 whole, bytewise;
    whole.Update(data.data(), e.size);
    for (size_t i = 0; i < e.size; ++i) bytewise.Update(data.data() + i, 1);
    EXPECT_EQ(whole.Finish(), e.md5) << e.size << " bytes";
    EXPECT_EQ(bytewise.Finish(), e.md5) << e.size << " bytes, one at a time";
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
