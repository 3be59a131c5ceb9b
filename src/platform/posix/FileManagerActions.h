// The texts of a file-type action in the formats of the common Linux file
// managers: a KDE service menu (Dolphin), a Nemo action, a file-manager
// action (Caja, PCManFM-Qt), a Nautilus script and a Thunar custom action.
// Each runs the program once with every chosen file, shows for the
// extension's files only and, where the format can say so, hides itself
// once the program is gone. None of them says what opens a file.
#pragma once

#include <string>

namespace platform {

struct TFileAction {
  std::string id;         // file stem and Thunar's unique id: "ndstolvane-<verb>-<ext>"
  std::string verb;       // the action's name inside a service menu
  std::string caption;    // the menu text
  std::string program;    // absolute, UTF-8, without '%' or ';'
  std::string extension;  // without the dot
  std::string mimeType;   // the extension's type; empty when the MIME database has none
};

// Only for an extension with a MIME type: service menus filter by nothing else.
std::string DolphinServiceMenu(const TFileAction& action);
std::string NemoAction(const TFileAction& action);
std::string FileManagerAction(const TFileAction& action);
// Nautilus offers its scripts for every file: the script keeps the
// extension's files, and removes itself once the program is gone.
std::string NautilusScript(const TFileAction& action);
// The script's file name, which Nautilus shows as the menu text.
std::string NautilusScriptName(const std::string& caption);
// Whether a script's text is the one NautilusScript writes for this id.
bool IsNautilusScriptOf(const std::string& text, const std::string& id);
// One <action> element of Thunar's uca.xml.
std::string ThunarAction(const TFileAction& action);

}  // namespace platform
