#include "ui/qt/FormBuilder.h"

#include <map>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "ui/qt/DropTarget.h"
#include "ui/qt/Gauge.h"
#include "ui/qt/Panel.h"
#include "ui/qt/Translate.h"

namespace {

using ui::ControlKind;

QObject* Create(ControlKind kind, QWidget* parent) {
  switch (kind) {
    case ControlKind::kPicture: {
      auto* picture = new QLabel(parent);
      picture->setAlignment(Qt::AlignCenter);
      return picture;
    }
    case ControlKind::kDropTarget:
      // No widget: the whole window takes the drops.
      return new TOnFileDrop(parent);
    case ControlKind::kLabel: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case ControlKind::kGauge:
      return new TGauge(parent);
    case ControlKind::kPanel:
      return new TPanel(parent);
    case ControlKind::kBevel: {
      auto* bevel = new QFrame(parent);
      bevel->setFrameShape(QFrame::HLine);
      bevel->setFrameShadow(QFrame::Sunken);
      return bevel;
    }
    case ControlKind::kGroupBox:
      return new QGroupBox(parent);
    case ControlKind::kComboBox:
      return new QComboBox(parent);
    case ControlKind::kCheckBox:
      return new QCheckBox(parent);
    case ControlKind::kEdit:
      return new QLineEdit(parent);
    case ControlKind::kButton: {
      // As in any dialog: Enter presses the button that has the focus, and
      // elsewhere the form's default one (the options' OK).
      auto* button = new QPushButton(parent);
      button->setAutoDefault(true);
      button->setDefault(false);
      return button;
    }
  }
  throw std::logic_error("unknown control kind");
}

}  // namespace

void BuildForm(QWidget* form, const ui::FormLayout& layout) {
  // Both forms' font: Tahoma, 11 pixels high.
  QFont font("Tahoma");
  // Pixels rather than points, so that the text does not grow with the screen's logical DPI while
  // the table's sizes stay fixed.
  font.setPixelSize(11);
  form->setFont(font);
  form->setObjectName(layout.name);
  form->setWindowTitle(layout.caption);
  if (layout.tag) SetTag(form, layout.tag);
  form->setFixedSize(layout.clientWidth, layout.clientHeight);

  for (const ui::ControlLayout& c : layout.controls) {
    // A parent is looked up among the controls already made, so its row must come before its
    // children's; otherwise Control throws.
    QWidget* parent = c.parent ? Control<QWidget>(form, c.parent) : form;
    QObject* control = Create(c.kind, parent);
    control->setObjectName(c.name);
    // The drop target is no widget and so gets a name but no place.
    if (auto* widget = qobject_cast<QWidget*>(control))
      widget->setGeometry(c.left, c.top, c.width, c.height);
    if (c.tag) SetTag(control, c.tag);
  }

  // Linked in pairs once all controls exist: an order of A, B, C gives A to B, then B to C.
  QWidget* previous = nullptr;
  for (const ui::ControlLayout* c : ui::KeyboardOrder(layout)) {
    QWidget* next = Control<QWidget>(form, c->name);
    if (previous) QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

void ShowBuiltInCaptions(QWidget* form, const ui::FormLayout& layout) {
  for (const ui::ControlLayout& c : layout.controls) {
    // A null caption leaves the control's text alone.
    if (!c.caption) continue;
    QObject* control = Control<QObject>(form, c.name);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
      edit->setText(c.caption);
    else
      SetCaption(control, c.caption);
  }
}

void BuildMenu(QObject* owner, QMenu* menu, const std::vector<ui::MenuItemLayout>& items) {
  std::map<int, QActionGroup*> radioGroups;
  for (const ui::MenuItemLayout& item : items) {
    auto* action = new QAction(owner);
    action->setObjectName(item.name);
    if (item.tag) SetTag(action, item.tag);
    switch (item.kind) {
      case ui::MenuItemKind::kSeparator:
        action->setSeparator(true);
        break;
      case ui::MenuItemKind::kRadio: {
        // A reference into the map, so the group made for the first item of a number is found
        // again by later ones, even with other items between. Radio items numbered 1, 1, 2 make
        // two groups.
        QActionGroup*& group = radioGroups[item.group];
        if (!group) {
          group = new QActionGroup(owner);
          group->setExclusive(true);
        }
        action->setCheckable(true);
        group->addAction(action);
        break;
      }
      case ui::MenuItemKind::kCheck:
        action->setCheckable(true);
        break;
      case ui::MenuItemKind::kCommand:
        break;
    }
    if (item.caption) SetCaption(action, item.caption);
    // Done after the action has joined its group: if two items of one group are marked checked,
    // the later one stays checked.
    if (action->isCheckable()) action->setChecked(item.checked);
    menu->addAction(action);
  }
}
