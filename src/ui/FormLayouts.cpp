#include "ui/FormLayouts.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "core/LanguageTable.h"
#include "core/SettingsFile.h"
#include "core/TrimSetup.h"
#include "platform/Strings.h"
#include "ui/LastBatch.h"

#ifndef NDSTOLVANE_VERSION
#error "CMake defines NDSTOLVANE_VERSION, the project's version"
#endif

namespace ui {

using K = ControlKind;

const FormLayout& DropWindowForm() {
  static const FormLayout form{
      "frmKavrel",
      "TfrmKavrel",
      "NDS Pexaro",
      0,
      160,
      160,
      {
          {"ImageBG", K::kPicture, nullptr, 0, 0, 160, 160, 0, nullptr, -1},
          {"FileDropTarget", K::kDropTarget, nullptr, 8, 8, 21, 21, 0, nullptr, -1},
          {"lblHint", K::kLabel, nullptr, 5, 5, 150, 26, 10200,
           "Drag & Drop NDS file(s) or directories here to trim them.", -1},
          {"ImageDrop", K::kPicture, nullptr, 5, 35, 150, 100, 0, nullptr, -1},
          // The icon of the ROM at hand, left of the console, level with its
          // upper screen: clear of the hint, the console and the gauge.
          {"ImageIcon", K::kPicture, nullptr, 12, 47, 32, 32, 0, nullptr, -1},
          {"pbTrimProgress", K::kGauge, nullptr, 5, 140, 150, 15, 0, nullptr, -1},
      }};
  return form;
}

// Positions and tab orders count within the parent, so moving a group box moves its contents
// along. A parent must be spelled exactly like the name of another row, or FormPosition raises the
// exception from ControlNamed.
const FormLayout& OptionsDialogForm() {
  static const FormLayout form{
      "frmOptions",
      "TfrmOptions",
      "Options",
      1000,
      575,
      474,
      {
          {"pnlHeader", K::kPanel, nullptr, 0, 0, 575, 53, 0, nullptr, 0},
          {"Image1", K::kPicture, "pnlHeader", 4, 0, 53, 53, 0, nullptr, -1},
          {"lblHeader1", K::kLabel, "pnlHeader", 63, 12, 176, 13, 20201,
           "Wendrix's NDS Tolvane - Options", -1},
          {"lblHeader2", K::kLabel, "pnlHeader", 63, 27, 210, 13, 20202,
           "Changes the behavior of some trim options.", -1},
          {"BevelHeader", K::kBevel, nullptr, 0, 53, 575, 5, 0, nullptr, -1},
          {"gbGeneralOptions", K::kGroupBox, nullptr, 8, 59, 560, 126, 20203,
           " General Options ", 2},
          {"lblGameTitleLang", K::kLabel, "gbGeneralOptions", 20, 25, 191, 13, 20204,
           "Game Title language for ROM renaming:", -1},
          {"cbTitleLanguage", K::kComboBox, "gbGeneralOptions", 20, 44, 245, 21, 0, nullptr, 0},
          {"lblLangHint1", K::kLabel, "gbGeneralOptions", 20, 71, 276, 13, 20205,
           "Automatic fallback to English if chosen language is empty.", -1},
          {"cbUnicodeNames", K::kCheckBox, "gbGeneralOptions", 20, 88, 518, 17, 20217,
           "Title names in every script (Japanese, Chinese, Korean, ...)", 1},
          {"lblUnicodeHint", K::kLabel, "gbGeneralOptions", 38, 106, 400, 13, 20218,
           "Older flash-cart menus may not show such names.", -1},
          {"gbShellIntegration", K::kGroupBox, nullptr, 8, 191, 560, 58, 20215,
           " Shell Integration ", 4},
          {"cbRegisterContext", K::kCheckBox, "gbShellIntegration", 20, 24, 518, 17, 20216,
           "Add \"Trim this ROM\" to rightclick menu of *.nds files", 0},
          {"gbTrimOptions", K::kGroupBox, nullptr, 8, 255, 560, 170, 20207, " Trim Options ", 3},
          {"cbSecureTrim", K::kCheckBox, "gbTrimOptions", 20, 26, 537, 17, 20208,
           "Download-Play Support (secure trim, +512 Bytes)", 0},
          {"lblNewFileTrim", K::kLabel, "gbTrimOptions", 20, 57, 398, 13, 20209,
           "Filename for \"New File Trim\" if \"Rename ROM\" is disabled (use %s for old "
           "filename):",
           -1},
          {"edNewFilePattern", K::kEdit, "gbTrimOptions", 20, 76, 421, 21, 0, kDefaultPattern,
           3},
          {"btnDefaultPattern", K::kButton, "gbTrimOptions", 447, 76, 91, 21, 20210, "Default", 4},
          {"lblTrimAndCopy", K::kLabel, "gbTrimOptions", 20, 111, 190, 13, 20211,
           "\"Trim && Copy To\" final ROM destination:", -1},
          {"edRomDest", K::kEdit, "gbTrimOptions", 20, 130, 421, 21, 0, "", 1},
          {"btnBrowse", K::kButton, "gbTrimOptions", 447, 130, 91, 21, 20212, "Browse...", 2},
          {"BevelFooter", K::kBevel, nullptr, 0, 430, 575, 5, 0, nullptr, -1},
          {"pnlFooter", K::kPanel, nullptr, 0, 435, 575, 39, 0, nullptr, 1},
          {"btnOK", K::kButton, "pnlFooter", 382, 6, 90, 25, 20213, "OK", 0},
          {"btnCancel", K::kButton, "pnlFooter", 478, 6, 90, 25, 20214, "Cancel", 1},
      }};
  return form;
}

const ControlLayout& ControlNamed(const FormLayout& form, const std::string& name) {
  // The string comparison goes by content, not by pointer, and the first match wins, so names must
  // be unique within a form. The result refers into form.controls and lives only as long as the
  // form.
  for (const ControlLayout& c : form.controls)
    if (name == c.name) return c;
  throw std::out_of_range("no control " + name + " on " + form.name);
}

namespace {

// Containers (panels and group boxes) are tab stops for ordering only.
bool IsContainer(const ControlLayout& c) {
  return c.kind == K::kPanel || c.kind == K::kGroupBox;
}

// Collects the direct children of one parent, sorts them and appends them to order. A container is
// replaced by its own children through recursion and never appears in the result itself.
void AddInOrder(const FormLayout& form, const char* parent,
                std::vector<const ControlLayout*>& order) {
  std::vector<const ControlLayout*> level;
  for (const ControlLayout& c : form.controls) {
    // A null parent stands for the form and matches only rows without a parent. The null test on
    // c.parent has to come first, because a std::string can't be built from a null pointer.
    const bool same = parent ? (c.parent && std::string(c.parent) == parent) : !c.parent;
    // A container with a negative tab order is dropped here together with everything inside it.
    if (same && c.tabOrder >= 0) level.push_back(&c);
  }
  // The sort is stable, so rows with equal tab orders keep their order in the table.
  std::stable_sort(level.begin(), level.end(), [](const ControlLayout* a, const ControlLayout* b) {
    return a->tabOrder < b->tabOrder;
  });
  for (const ControlLayout* c : level) {
    if (IsContainer(*c))
      AddInOrder(form, c->name, order);
    else
      order.push_back(c);
  }
}

}  // namespace

// For the options dialog, pnlHeader (0) adds nothing and pnlFooter (1) adds btnOK and btnCancel.
// Then come the general options (2), the trim options (3) from cbSecureTrim to btnDefaultPattern,
// and last cbRegisterContext from the shell group (4). The pointers refer into form.controls, so
// the form must outlive the list.
std::vector<const ControlLayout*> KeyboardOrder(const FormLayout& form) {
  std::vector<const ControlLayout*> order;
  AddInOrder(form, nullptr, order);
  return order;
}

void FormPosition(const FormLayout& form, const ControlLayout& control, int& left, int& top) {
  left = control.left;
  top = control.top;
  // Climbs from parent to parent until one has none, so the chain of names must not form a circle.
  // btnOK at (382, 6) in pnlFooter at (0, 435) comes out at (382, 441).
  for (const char* parent = control.parent; parent;) {
    const ControlLayout& p = ControlNamed(form, parent);
    left += p.left;
    top += p.top;
    parent = p.parent;
  }
}

// Each row gives name, tag, caption, kind, group and design-time mark. The three radio items share
// group 1 and exactly one of them is marked. The marks here repeat the defaults of MenuMarks, so
// change both together. The doubled && in a caption stands for one visible ampersand.
const std::vector<MenuItemLayout>& DropWindowMenu() {
  using M = MenuItemKind;
  static const std::vector<MenuItemLayout> menu{
      // For those who cannot drag: the system's pickers, then a drop's batch.
      {"miTrimFiles", 10110, "Trim files...", M::kCommand, 0, false},
      {"miTrimFolder", 10111, "Trim a folder...", M::kCommand, 0, false},
      {"N4", 0, nullptr, M::kSeparator, 0, false},
      {"miDirectTrim", 10100, "Use Direct File Trim", M::kRadio, 1, true},
      {"miNewFileTrim", 10101, "Use New File Trim", M::kRadio, 1, false},
      {"miTrimAndCopy", 10102, "Use Trim && Copy To", M::kRadio, 1, false},
      {"N1", 0, nullptr, M::kSeparator, 1, false},
      {"miRenameROM", 10103, "Rename ROM to Game Title", M::kCheck, 2, true},
      {"miAppendLang", 10104, "Append ROM language (E, U, ...)", M::kCheck, 2, true},
      {"miIncludeSubDirs", 10105, "Include subdirs of dropped folders", M::kCheck, 3, true},
      {"N2", 0, nullptr, M::kSeparator, 4, false},
      {"miLastBatch", 10109, "Last batch...", M::kCommand, 4, false},
      {"miOptions", 10106, "Options...", M::kCommand, 4, false},
      {"miAbout", 10107, "About...", M::kCommand, 4, false},
      {"N3", 0, nullptr, M::kSeparator, 4, false},
      {"miExit", 10108, "Exit", M::kCommand, 4, false},
  };
  return menu;
}

// Marks is passed by value, so the caller's copy stays unchanged and its radio marks serve as the
// fallback. With a mode of 7 the three radio marks come back as they went in, while the three
// check marks still follow the settings.
MenuMarks MarksFromSetup(const TTrimSetup& setup, MenuMarks marks) {
  if (setup.Mode <= tmTrimAndCopy) {
    marks.directTrim = setup.Mode == tmDirectTrim;
    marks.newFileTrim = setup.Mode == tmNewFileTrim;
    marks.trimAndCopy = setup.Mode == tmTrimAndCopy;
  }
  marks.renameRom = setup.RenameROM;
  marks.includeSubDirs = setup.IncludeSubDirs;
  marks.appendLang = setup.AppendLang;
  return marks;
}

// Writes four fields and leaves the rest of setup alone, so it can be given the live settings. If
// several radio marks are set, direct trim wins over new file, and new file over copy.
void SetupFromMarks(const MenuMarks& marks, TTrimSetup& setup) {
  setup.Mode = marks.directTrim    ? tmDirectTrim
               : marks.newFileTrim ? tmNewFileTrim
                                   : tmTrimAndCopy;
  setup.IncludeSubDirs = marks.includeSubDirs;
  setup.RenameROM = marks.renameRom;
  setup.AppendLang = marks.appendLang;
}

void CreateDropWindow(const std::function<void(const MenuMarks&)>& showMarks,
                      const MenuMarks& designMarks) {
  LanguageHandler = std::make_unique<TLanguageHandler>();
  std::exception_ptr settingsError;
  try {
    InitTrimSetup();
  } catch (...) {
    // The exception is only delayed: showMarks has to run first, and then the same exception goes
    // on to the caller. A caller thus has to expect a throw from a window whose marks are already
    // set.
    settingsError = std::current_exception();
  }
  showMarks(MarksFromSetup(TrimSetup, designMarks));
  if (settingsError) std::rethrow_exception(settingsError);
}

// LanguageHandler must not be null here, so CreateDropWindow has to have got at least as far as
// making it; a settings error raised there doesn't prevent this call.
void ShowDropWindow(const std::function<void()>& translateForms,
                    const std::vector<std::string>& args, TrimView& view,
                    BatchRecorder& batches) {
  LoadLanguage(*LanguageHandler, translateForms);
  batches.CommandLine(args, view);
}

// A const at namespace level is normally private to its source file. The extern declarations in
// the header make these three visible to the window layers.
const char kDefaultPattern[] = "%s (trimmed).nds";
const char kBrowseTitle[] = "Browse for .nds output directory";
const char kApplicationTitle[] = "NDS Tolvane";

const std::vector<TitleLanguage>& TitleLanguages() {
  // The accented letters are written as UTF-8 bytes. The French literal is split after \xA7
  // because the letter a is a hex digit and would otherwise be read as part of the escape.
  static const std::vector<TitleLanguage> languages{
      {"German", "Deutsch"},
      {"English", "English"},
      {"Spanish", "Espa\xC3\xB1ol"},      // Español
      {"French", "Fran\xC3\xA7" "ais"},  // Français
      {"Italian", "Italiano"},
  };
  return languages;
}

// Compares with the stored name and not with the text shown: "french" gives 3, while "Deutsch"
// gives -1. The index follows the table, so it fits a list filled from TitleLanguages in the same
// order.
int TitleLanguageIndex(const std::string& text) {
  const auto& languages = TitleLanguages();
  for (size_t i = 0; i < languages.size(); ++i)
    if (platform::SameTextAscii(languages[i].name, text)) return static_cast<int>(i);
  return -1;
}

std::string AccessibleText(AccessibleTextId id) {
  switch (id) {
    case kCloseMarkName:
      return LanguageText(id, "Close");
    case kGaugeName:
      return LanguageText(id, "Progress");
  }
  return std::string();
}

const std::vector<LabelledControl>& LabelledControls() {
  static const std::vector<LabelledControl> controls = {
      {"cbTitleLanguage", "lblGameTitleLang"},
      {"edNewFilePattern", "lblNewFileTrim"},
      {"edRomDest", "lblTrimAndCopy"},
  };
  return controls;
}

std::string AccessibleCaption(const std::string& caption) {
  std::string text;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

std::string AboutText() {
  return "NDS Kavrel v1.02a\r\n"
         "Build 20080214 alias Tolvane\r\n"
         "\r\n"
         "This is Freeware, use it at your own risk!\r\n"
         "\r\n"
         "Written in C++ by the NDS Tolvane developers\r\n"
         "\r\n"
         "Thanks to following people for their help & suggestions:\r\n"
         "Everyone who tested, translated, reported a fault or asked for a feature\r\n"
         "\r\n"
         "Thanks to the following people for their grafics skills:\r\n"
         "Window, console and icon pictures drawn for NDS Tolvane\r\n"
         "\r\n"
         "Additional informations can be found in the README\r\n"
         "\r\n"
         "NDS Tolvane " NDSTOLVANE_VERSION;
}

}  // namespace ui
