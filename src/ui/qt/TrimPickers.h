// The system's pickers behind the menu's "Trim files..." and "Trim a
// folder...": Qt's file dialog, which is the desktop's own where Qt has a
// theme for it (GTK, KDE, the portal) and Qt's widget dialog elsewhere.
#pragma once

#include <string>
#include <vector>

class QWidget;

// The ROM images chosen (several at once), as the file system names them;
// empty when cancelled.
std::vector<std::string> PickRomFiles(QWidget* owner);
// The folder chosen, as the drop target takes it; empty when cancelled.
std::vector<std::string> PickRomFolder(QWidget* owner);
