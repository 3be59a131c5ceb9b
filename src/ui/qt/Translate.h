// Form translation: every component whose Tag names an entry of the language
// table gets that text. Tags are the int property "tag".
#pragma once

#include <QString>
#include <vector>

class QLabel;
class QObject;
class QWidget;
class TLanguageHandler;

int Tag(const QObject* component);
void SetTag(QObject* component, int tag);

// The forms of the application, in creation order.
void RegisterForm(QWidget* form);
void UnregisterForm(QWidget* form);
const std::vector<QWidget*>& ApplicationForms();

// Sets the displayed text as the component's class shows it: menu items,
// buttons, check boxes, radio buttons and group boxes mark their accelerator
// with "&"; labels do too unless their "showAccelChar" property is false.
// Returns false for classes without a caption. A label then fits its text.
bool SetCaption(QObject* component, const QString& text);

// A label takes the size its text needs in its font, which may be wider than
// the one the forms were laid out for: a single-line label the width and
// height of its text, in its place. A word-wrapped one (the drop window's
// hint) keeps its box and takes the largest font size at which its text
// fits, down to a readable minimum (ui/HintFit.h).
void FitLabel(QLabel* label);
// A label with this property set keeps its captions (in kLaterText)
// without showing or fitting them; whoever set it gives and fits the last
// one later. A form with it names nothing for screen readers yet.
inline constexpr char kFitLater[] = "fitLater";
inline constexpr char kLaterText[] = "laterText";
// The object name of the drop window's close mark, a button for screen
// readers over the background picture.
inline constexpr char kCloseMarkObject[] = "CloseMark";

// The names a screen reader says, in the window's language: the options
// dialog's fields after their labels, the drop window's gauge and close
// mark. TranslateForm gives them too.
void NameForScreenReaders(QWidget* form);

void TranslateForm(const TLanguageHandler& handler, QWidget* form);
void TranslateForms(const TLanguageHandler& handler);
