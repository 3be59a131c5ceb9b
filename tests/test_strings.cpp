/*
 * Pins down how the string helpers treat edge cases: which bytes trimming drops, which texts count
 * as 32-bit integers, and where lines break. The tests share no state.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/Errors.h"
#include "platform/Strings.h"

using namespace platform;

namespace {

TEST(Strings, TrimRemovesControlCharactersAndBlanksOnly) {
  EXPECT_EQ(Trim(std::string("\x01\t  a b \r\n\0", 10)), "a b");
  EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");  // bytes above 127 are text
  EXPECT_EQ(Trim("   "), "");
}

// Hexadecimal texts may fill all 32 bits, so $FFFFFFFF reads as -1, while a decimal one stops at
// 2147483647. For a refused text just the false result is checked.
TEST(Strings, IntegerConversion) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"12", true, 12},
      {"-1", true, -1},
      {"+7", true, 7},
      {"$1F", true, 31},
      {"x1f", true, 31},
      {"0X10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"12x", false, 0},
      {" 12", false, 0},
      {"1 2", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  try {
    StrToInt(";10108");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find(";10108"), std::string::npos);
  }
}

TEST(Strings, SplitLinesOnEveryKindOfBreak) {
  using L = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (L{"a", "b", "c", "d"}));
  // A break at the very end adds no empty line.
  EXPECT_EQ(SplitLines("a\n\nb\r\n"), (L{"a", "", "b"}));
  EXPECT_EQ(SplitLines("a\n\r\nb"), (L{"a", "", "b"}));
  // The explicit length 7 keeps the NUL inside the text; the lines end there.
  EXPECT_EQ(SplitLines(std::string("a\nb\0c\nd", 7)), (L{"a", "b"}));
  EXPECT_EQ(SplitLines(""), L{});
}

}  // namespace
