// The naming functions on any text: the region letter of a game code, the
// title name composed from a title and a letter, base names, wide fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Require.h"
#include "core/TitleName.h"
#include "platform/Strings.h"

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string code = input.ConsumeRandomLengthString(8);
  const bool appendLang = input.ConsumeBool();
  const std::string title = input.ConsumeRandomLengthString(600);
  const std::vector<uint8_t> field = input.ConsumeRemainingBytes<uint8_t>();

  const std::string letter = GetRomLanguage(code);
  REQUIRE(letter.empty() == code.empty());
  static const std::vector<std::string> kLetters = {"G", "U", "F", "I",       "J", "K",
                                                    "E", "S", "X", "Unknown", ""};
  bool known = false;
  for (const std::string& l : kLetters) known = known || l == letter;
  REQUIRE(known);

  const std::string name = ComposeTitleName(title, letter, appendLang);
  REQUIRE(EndsWith(name, appendLang ? " (" + letter + ").nds" : ".nds"));
  // A title cut to fit a name limit is cut between characters.
  if (platform::IsValidUtf8(title)) REQUIRE(platform::IsValidUtf8(name));
  ExtractBaseName(name);
  ExtractBaseName(title);

  REQUIRE(NarrowWideText(field.data(), field.size()).size() == field.size() / 2);
  return 0;
}
