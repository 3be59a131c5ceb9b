/*
 * Reads a list of paths whole from a file or standard input and cuts it into names at one
 * separator byte. ReadPathList does the reading, and SplitPathList checks the encoding and the NUL
 * bytes before it cuts anything, so a list of the wrong kind gives an error and no paths.
 */
#include "cli/PathList.h"

#include "platform/Console.h"
#include "platform/Paths.h"

std::vector<std::string> SplitPathList(const std::string& text, bool nulSeparated,
                                       const std::string& listName) {
  size_t start = 0;
  // In a list of NUL-ended names those bytes are the first name's own first
  // letter (U+FEFF): passed over, they would name another file.
  if (!nulSeparated && text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
    throw EPathListError(listName + " is UTF-16 text: write the list as UTF-8.");
  const char separator = nulSeparated ? '\0' : '\n';
  if (!nulSeparated && text.find('\0') != std::string::npos)
    throw EPathListError(listName +
                         " holds NUL bytes: give -0 (--null) to read names ended by NUL, "
                         "as find -print0 writes them.");
  std::vector<std::string> paths;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    // The last name counts even when no separator ends it.
    if (end == std::string::npos) end = text.size();
    size_t length = end - start;
    // Done before the test for empty, so a line holding only a CR is dropped too.
    if (!nulSeparated && !platform::kFileNamesMayHoldCR && length > 0 && text[end - 1] == '\r')
      --length;
    if (length > 0) paths.push_back(text.substr(start, length));
    start = end + 1;
  }
  return paths;
}

std::vector<std::string> ReadPathList(const std::string& fileName, bool nulSeparated) {
  try {
    if (fileName == "-")
      return SplitPathList(platform::ReadStandardInput(kMaxPathListSize), nulSeparated,
                           "standard input");
    return SplitPathList(platform::ReadWholeInput(fileName, kMaxPathListSize), nulSeparated,
                         "\"" + fileName + "\"");
  } catch (const EPathListError&) {
    throw;
  } catch (const std::exception& e) {
    // Other failures, such as those of reading, become EPathListError with their message kept, so
    // a caller has one type to catch.
    throw EPathListError(e.what());
  }
}
