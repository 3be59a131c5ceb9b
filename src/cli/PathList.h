// Paths read from a list (--files-from): one a line, or NUL-terminated as
// find -print0 writes them. Each is then taken as a path named on the
// command line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A list that cannot be read or is no list of paths; the message names it.
class EPathListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// More than this is no list a person or find made.
constexpr size_t kMaxPathListSize = size_t{256} << 20;

// The list's text split at newlines (a CR before one too, on Windows, where
// no name holds one) or at NUL bytes; empty entries name nothing and go, as
// does a UTF-8 byte-order mark. listName is how messages call the list.
// Raises EPathListError for UTF-16 text and for NUL bytes in a list of
// lines, which only a list of NUL-terminated names holds: cut at them, a
// name would be another file's.
std::vector<std::string> SplitPathList(const std::string& text, bool nulSeparated,
                                       const std::string& listName);

// Reads and splits the list in fileName, standard input for "-".
std::vector<std::string> ReadPathList(const std::string& fileName, bool nulSeparated);
