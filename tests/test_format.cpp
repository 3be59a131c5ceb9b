#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/Format.h"

using platform::EConvertError;
using platform::Format;
using platform::FormatArg;

namespace {

struct FormatCase {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;
};

TEST(Format, ProducesTextForEachPlaceholderShape) {
  const std::vector<FormatCase> cases = {
      {"%s (trimmed).nds", {std::string("Game")}, "Game (trimmed).nds"},
      {"Processing ROM %0:d of %1:d\r\n%2:s...",
       {int64_t{1}, int64_t{3}, std::string("TILEGARDEN")},
       "Processing ROM 1 of 3\r\nTILEGARDEN..."},
      {"%2:s %0:d/%1:d", {int64_t{2}, int64_t{9}, std::string("X")}, "X 2/9"},
      // An index resets the sequence: the next plain placeholder takes index + 1.
      {"%1:s %s %0:s", {std::string("a"), std::string("b"), std::string("c")}, "b c a"},
      {"100%% %s", {std::string("done")}, "100% done"},
      {"[%5d]", {int64_t{42}}, "[   42]"},
      {"[%-5d]", {int64_t{42}}, "[42   ]"},
      {"[%.4d]", {int64_t{-7}}, "[-0007]"},
      {"[%x]", {int64_t{255}}, "[FF]"},
      {"[%u]", {int64_t{-1}}, "[4294967295]"},
      {"[%.2s]", {std::string("abcdef")}, "[ab]"},
      {"[%-4.1s]", {std::string("xyz")}, "[x   ]"},
      {"%S", {std::string("upper type")}, "upper type"},
      {"no placeholder", {std::string("unused")}, "no placeholder"},
      // Text that looks like printf's own syntax stays inert.
      {"%s%%n%%s", {std::string("a")}, "a%n%s"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(Format, RejectsWhatDoesNotFitAndQuotesTheFormat) {
  const std::vector<FormatCase> cases = {
      {"%d", {std::string("text")}, nullptr},        // integer placeholder, string argument
      {"%s", {int64_t{1}}, nullptr},                 // string placeholder, integer argument
      {"%s and %s", {std::string("one")}, nullptr},  // more placeholders than arguments
      {"%3:s", {std::string("a")}, nullptr},         // index beyond the arguments
      {"%n", {std::string("a")}, nullptr},           // unknown type
      {"%f", {int64_t{1}}, nullptr},                 // unknown type
      {"%*d", {int64_t{3}, int64_t{1}}, nullptr},    // '*' widths are not offered
      {"trailing %", {std::string("a")}, nullptr},   // dangling percent sign
      {"%.s", {std::string("a")}, nullptr},          // precision without digits
  };
  for (const FormatCase& c : cases) {
    try {
      Format(c.format, c.args);
      ADD_FAILURE() << "no error for " << c.format;
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("'") + c.format + "'"), std::string::npos)
          << e.what();
    }
  }
}

TEST(Format, TheWholeTextIsBounded) {
  // A language file may ask for a million-character field again and again.
  std::string flood;
  for (int i = 0; i < 200; ++i) flood += "%0:1000000d";
  EXPECT_THROW(Format(flood, {int64_t{1}}), EConvertError);
  EXPECT_THROW(Format(std::string(platform::kMaxFormatResult + 1, 'a'), {}), EConvertError);
  EXPECT_EQ(Format("%0:60000d", {int64_t{7}}).size(), 60000u);
}

}  // namespace
