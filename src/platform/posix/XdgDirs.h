// The freedesktop data and configuration folders.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Where the user's own data lives ($XDG_DATA_HOME, else ~/.local/share), and
// the system's data folders after it ($XDG_DATA_DIRS).
std::string DataHomeFolder();
std::vector<std::string> DataFolders();
// The system's configuration folders ($XDG_CONFIG_DIRS, else /etc/xdg), most
// important first; the user's own is AppDataFolder().
std::vector<std::string> ConfigFolders();

}  // namespace platform
