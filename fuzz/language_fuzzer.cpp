// A language file from the input, as the program reads one, and each of its
// texts as a status line's format with the status line's arguments.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Require.h"
#include "core/LanguageTable.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace {

void FormatStatusLine(const std::string& format) {
  try {
    const std::string line = platform::Format(format, {int64_t{3}, int64_t{12}, "NDS TITLE"});
    REQUIRE(line.size() <= platform::kMaxFormatResult);
  } catch (const platform::EConvertError&) {
    // A format that does not fit its arguments is refused, as it must be.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      platform::ToSystemText(std::string(reinterpret_cast<const char*>(data), size));
  TLanguageHandler handler;
  try {
    handler.ParseLines(platform::SplitLines(text));
  } catch (const platform::EConvertError&) {
    // An ID that does not convert; the entries before it stay.
  }
  for (int i = 0; i < handler.Count(); ++i) FormatStatusLine(handler.GetStringByIndex(i));
  const int index = handler.IndexOfID(9100);
  REQUIRE(handler.GetString(9100) ==
          (index < 0 ? std::string("*Invalid LangStr Index*") : handler.GetStringByIndex(index)));
  FormatStatusLine(text);
  return 0;
}
