#include "platform/TextFile.h"

#include "platform/FileStream.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

namespace platform {

std::string NotAPlainFileMessage(const std::string& fileName) {
  return "Cannot open file \"" + ExpandFileName(fileName) + "\". It is not a plain file.";
}

std::string TooLargeMessage(const std::string& fileName, size_t maxSize) {
  return "Cannot read file \"" + ExpandFileName(fileName) + "\". It is larger than " +
         std::to_string(maxSize) + " bytes, too large for a text file of this program.";
}

std::string ToSystemText(const std::string& text) {
  // Files written for the old Windows code page keep their umlauts.
  return IsValidUtf8(text) ? text : Cp1252ToUtf8(text);
}

std::string ReadTextFile(const std::string& fileName) {
  std::string text = ReadFileBytes(fileName);
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return ToSystemText(text);
}

void WriteFileBytes(const std::string& fileName, const std::string& data) {
  // A settings file kept elsewhere through a link stays there.
  TReplacementFile file(fileName, LinkAtName::kFollow);
  file.Stream().WriteBuffer(data.data(), data.size());
  file.Commit(/*durable=*/true);
}

}  // namespace platform
