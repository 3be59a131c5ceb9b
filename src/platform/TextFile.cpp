#include "platform/TextFile.h"

namespace platform {

std::string ReadTextFile(const std::string& fileName) {
  std::string text = ReadFileBytes(fileName);
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return ToSystemText(text);
}

void WriteLines(const std::string& fileName, const std::vector<std::string>& lines) {
  std::string data;
  for (const std::string& line : lines) {
    data += line;
    data += "\r\n";
  }
  WriteFileBytes(fileName, data);
}

}  // namespace platform
