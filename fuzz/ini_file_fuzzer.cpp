// The INI store over a file made from the input, then reads and writes the
// input chooses: a value written is read back, in the store and from the
// file after a save, and a file that is no text is never saved over.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Require.h"
#include "ScratchFolder.h"
#include "core/IniFile.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace {

// Text an INI line can hold as a section, key or value and give back as it
// was: no line breaks or NULs, no outer blanks (reading trims them).
bool Holdable(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
         !platform::HasOuterBlanks(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string text = input.ConsumeRandomLengthString(4096);
  const std::string path = ScratchFile("test.ini", text.data(), text.size());
  const bool noText = text.find('\0') != std::string::npos;

  auto ini = std::make_unique<TIniFile>(path);
  for (int op = 0; op < 16 && input.remaining_bytes() > 0; ++op) {
    const std::string section = input.ConsumeRandomLengthString(16);
    const std::string key = input.ConsumeRandomLengthString(16);
    switch (input.ConsumeIntegralInRange(0, 4)) {
      case 0:
        ini->ReadString(section, key, "default");
        ini->ReadInteger(section, key, 7);
        ini->ReadBool(section, key, true);
        break;
      case 1:
        ini->WriteInteger(section, key, input.ConsumeIntegral<int32_t>());
        break;
      case 2:
        ini->WriteBool(section, key, input.ConsumeBool());
        break;
      case 3:
        ini = std::make_unique<TIniFile>(path);  // what was saved, read again
        break;
      default: {
        const std::string value = input.ConsumeRandomLengthString(32);
        ini->WriteString(section, key, value);
        const bool plain = Holdable(section) && Holdable(key) && Holdable(value) && !key.empty() &&
                           key[0] != '[' && key.find('=') == std::string::npos &&
                           section.find(']') == std::string::npos;
        if (!plain) break;
        REQUIRE(ini->ReadString(section, key, value + "x") == value);
        if (ini->SaveError().empty()) {
          TIniFile again(path, /*readOnly=*/true);
          REQUIRE(again.ReadString(section, key, value + "x") == value);
        }
      }
    }
  }
  ini.reset();
  const std::string saved = platform::ReadFileBytes(path);
  if (noText)
    REQUIRE(saved == text);
  else
    REQUIRE(saved.find('\0') == std::string::npos);  // a NUL would end the file early
  return 0;
}
