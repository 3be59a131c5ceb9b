#include "ui/TrimPickers.h"

#include "core/LanguageTable.h"

namespace ui {

std::string PickerText(PickerTextId id) {
  switch (id) {
    case kPickFilesTitle:
      return LanguageText(id, "Choose the ROMs to trim");
    case kPickFolderTitle:
      return LanguageText(id, "Choose a folder of ROMs to trim");
    case kRomFilesName:
      return LanguageText(id, "NDS ROM images");
    case kAllFilesName:
      return LanguageText(id, "All files");
  }
  return std::string();
}

const char kRomFilePattern[] = "*.nds";

}  // namespace ui
