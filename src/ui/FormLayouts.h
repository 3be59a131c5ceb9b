// What both window layers build: the controls of the drop window and of the
// options dialog, the drop window's menu, and the few rules the two forms
// follow. Each layer turns these tables into its own widgets, so names,
// Tags, positions, sizes, built-in captions and the tab order are written
// once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TTrimSetup;
class TrimView;

namespace ui {

class BatchRecorder;

enum class ControlKind {
  kPicture,
  kDropTarget,
  kLabel,
  kGauge,
  kPanel,
  kBevel,
  kGroupBox,
  kComboBox,
  kCheckBox,
  kEdit,
  kButton,
};

struct ControlLayout {
  const char* name;
  ControlKind kind;
  const char* parent;  // nullptr: the form itself
  int left, top, width, height;  // within the parent
  int tag;                       // 0: none
  const char* caption;           // built-in text; nullptr: none
  int tabOrder;                  // within the parent; -1: no tab stop
};

struct FormLayout {
  const char* name;
  const char* className;
  const char* caption;
  int tag;
  int clientWidth, clientHeight;
  std::vector<ControlLayout> controls;  // bottom to top of the stacking order
};

// The drop window and the options dialog.
const FormLayout& DropWindowForm();
const FormLayout& OptionsDialogForm();
// The control of that name; raises std::out_of_range for an unknown one.
const ControlLayout& ControlNamed(const FormLayout& form, const std::string& name);
// The form's tab stops in keyboard order: parents in their own tab order,
// each followed by the tab stops inside it.
std::vector<const ControlLayout*> KeyboardOrder(const FormLayout& form);
// The control's position within the form (its parents' positions added).
void FormPosition(const FormLayout& form, const ControlLayout& control, int& left, int& top);

enum class MenuItemKind { kRadio, kCheck, kSeparator, kCommand };

struct MenuItemLayout {
  const char* name;
  int tag;  // 0: none
  const char* caption;
  MenuItemKind kind;
  int group;
  bool checked;  // at design time
};

// The drop window's popup menu, top to bottom.
const std::vector<MenuItemLayout>& DropWindowMenu();

// The marks of the menu's six setting items.
struct MenuMarks {
  bool directTrim = true, newFileTrim = false, trimAndCopy = false;
  bool renameRom = true, appendLang = true, includeSubDirs = true;
};
// The marks for the settings at start-up: a mode other than 0, 1 or 2
// leaves the radio marks as they are.
MenuMarks MarksFromSetup(const TTrimSetup& setup, MenuMarks marks);
// The menu's marks into the settings (the mode from the first checked radio
// item, copy when none).
void SetupFromMarks(const MenuMarks& marks, TTrimSetup& setup);

// The drop window's start-up, the same in both layers. On creation: the
// language table, then the settings (loaded, or the defaults written), whose
// menu marks go to showMarks; a settings file that cannot be read is raised
// once the menu shows the defaults used instead. On showing: the language
// file and the forms' translation, then the command-line batch over args,
// run by batches.
void CreateDropWindow(const std::function<void(const MenuMarks&)>& showMarks,
                      const MenuMarks& designMarks);
void ShowDropWindow(const std::function<void()>& translateForms,
                    const std::vector<std::string>& args, TrimView& view,
                    BatchRecorder& batches);

// A mouse release at this point of the window's client area closes it.
inline bool OnCloseMark(int x, int y) {
  return x >= 152 && y <= 7;
}

// The drop window's colours and pictures.
constexpr uint32_t kGaugeFore = 0x4F7A99;  // RGB
constexpr uint32_t kGaugeBack = 0xA1BCCF;
constexpr uint32_t kKeyColour = 0xFF00FF;  // fuchsia: see-through
constexpr int kConsoleLeft = 30, kConsoleTop = 35;  // the console picture, centred in ImageDrop

// The options dialog's fixed texts and items.
extern const char kDefaultPattern[];
extern const char kBrowseTitle[];
// The banner languages of the title-language list, in its order: the name
// stored (RenameLang, English as the settings file and the command line
// have it) and the text shown, the language's name in itself, so that
// every reader finds their own. Sorted by the text shown.
struct TitleLanguage {
  const char* name;
  const char* shown;  // UTF-8
};
const std::vector<TitleLanguage>& TitleLanguages();
// The index of the language whose stored name equals text without regard to
// ASCII case; -1 when none does.
int TitleLanguageIndex(const std::string& text);

// For screen readers: the names of what the forms' tables give no caption
// (looked up in the language table by these IDs; English where it has
// none), and the controls named after the label beside them.
enum AccessibleTextId {
  kCloseMarkName = 9400,  // the close mark, a button
  kGaugeName = 9401,      // the progress gauge
};
std::string AccessibleText(AccessibleTextId id);
struct LabelledControl {
  const char* control;
  const char* label;
};
// The options dialog's.
const std::vector<LabelledControl>& LabelledControls();
// A caption as a screen reader says it: without the accelerator's "&"
// ("&&" is one "&").
std::string AccessibleCaption(const std::string& caption);

// The application's title and the about box's text (not translated), which
// ends in the program's own version.
extern const char kApplicationTitle[];
std::string AboutText();

}  // namespace ui
