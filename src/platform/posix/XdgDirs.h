// The freedesktop data folders.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Where the user's own data lives ($XDG_DATA_HOME, else ~/.local/share), and
// the system's data folders after it ($XDG_DATA_DIRS).
std::string DataHomeFolder();
std::vector<std::string> DataFolders();

}  // namespace platform
