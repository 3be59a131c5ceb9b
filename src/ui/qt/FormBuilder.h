// Turns the shared form and menu tables into Qt widgets and actions. Each
// form then looks its controls up by name and adds what only Qt needs.
#pragma once

#include <QObject>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/FormLayouts.h"

class QMenu;
class QWidget;

// Creates the table's controls on form, bottom to top, each with its name,
// place within its parent and Tag, and sets the form's name, title, Tag and
// fixed size and its tab order. Captions come later (ShowBuiltInCaptions),
// once the form has set how its labels show them.
void BuildForm(QWidget* form, const ui::FormLayout& layout);

// Shows each control's built-in caption; an edit gets it as its text.
void ShowBuiltInCaptions(QWidget* form, const ui::FormLayout& layout);

// Adds the items to menu, each action owned by owner. Radio items of one
// group are exclusive; check items stand alone.
void BuildMenu(QObject* owner, QMenu* menu, const std::vector<ui::MenuItemLayout>& items);

// The form's control or action of that name. A name missing from the built
// form is a fault of the program, raised as std::logic_error.
template <typename T>
T* Control(const QObject* form, const char* name) {
  T* control = form->findChild<T*>(QString::fromLatin1(name));
  if (!control)
    throw std::logic_error("no control " + std::string(name) + " of that class on " +
                           form->objectName().toStdString());
  return control;
}
