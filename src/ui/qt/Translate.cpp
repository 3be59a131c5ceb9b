#include "ui/qt/Translate.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "core/LanguageTable.h"
#include "ui/FormLayouts.h"
#include "ui/HintFit.h"
#include "ui/qt/Panel.h"

namespace {

// A static inside the function, so the list exists whenever the first form registers.
std::vector<QWidget*>& Forms() {
  static std::vector<QWidget*> forms;
  return forms;
}

// A label that shows its accelerator: "&&" is one "&", a single "&" marks
// the next letter and is not shown.
QString WithoutAccelerator(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    // "Save && E&xit" comes out as "Save & Exit"; a single "&" at the very end is dropped.
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// An object without the property yields 0, which TranslateForm takes as untagged.
int Tag(const QObject* component) {
  return component->property("tag").toInt();
}

void SetTag(QObject* component, int tag) {
  component->setProperty("tag", tag);
}

// The list holds bare pointers, so a form must be unregistered before it is deleted.
void RegisterForm(QWidget* form) {
  Forms().push_back(form);
}

void UnregisterForm(QWidget* form) {
  auto& forms = Forms();
  forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
}

const std::vector<QWidget*>& ApplicationForms() {
  return Forms();
}

bool SetCaption(QObject* component, const QString& text) {
  if (auto* action = qobject_cast<QAction*>(component)) {
    action->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(component)) {
    const QVariant accel = label->property("showAccelChar");
    const QString shown = accel.isValid() && !accel.toBool() ? text : WithoutAccelerator(text);
    // Held until the label is fitted: a text set now would wake the
    // screen readers' bridge before the window is even on screen.
    if (label->property(kFitLater).toBool()) {
      label->setProperty(kLaterText, shown);
      return true;
    }
    label->setText(shown);
    FitLabel(label);
  } else if (auto* check = qobject_cast<QCheckBox*>(component)) {
    check->setText(text);
  } else if (auto* radio = qobject_cast<QRadioButton*>(component)) {
    radio->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(component)) {
    group->setTitle(text);
  } else if (auto* button = qobject_cast<QPushButton*>(component)) {
    button->setText(text);
  } else if (auto* panel = qobject_cast<TPanel*>(component)) {
    panel->SetCaption(text);
  } else if (auto* page = qobject_cast<QWidget*>(component)) {
    // A tab page: its caption is the tab's text.
    QWidget* stack = page->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs || tabs->indexOf(page) < 0) return false;
    tabs->setTabText(tabs->indexOf(page), text);
  } else {
    return false;
  }
  return true;
}

void FitLabel(QLabel* label) {
  if (!label->wordWrap()) {
    label->resize(label->sizeHint());
    return;
  }
  const QRect room = label->contentsRect();
  const QString text = label->text();
  const int flags = int(label->alignment()) | Qt::TextWordWrap;
  QFont font = label->font();
  const auto metrics = [&](int pixels) {
    QFont f = font;
    f.setPixelSize(pixels);
    return QFontMetrics(f);
  };
  font.setPixelSize(ui::FitHintFont(
      96,
      [&](int pixels) {
        const QRect needed =
            metrics(pixels).boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
        return needed.width() <= room.width() && needed.height() <= room.height();
      },
      [&](int pixels) {
        return !text.contains('\n') && metrics(pixels).horizontalAdvance(text) <= room.width();
      }));
  label->setFont(font);
}

void NameForScreenReaders(QWidget* form) {
  // A form that holds back its texts names its controls when it gives them.
  if (form->property(kFitLater).toBool()) return;
  const auto text = [](const std::string& s) { return QString::fromLocal8Bit(s.c_str()); };
  for (const ui::LabelledControl& c : ui::LabelledControls()) {
    auto* control = form->findChild<QWidget*>(c.control);
    auto* label = form->findChild<QLabel*>(c.label);
    if (control && label) control->setAccessibleName(WithoutAccelerator(label->text()));
  }
  if (auto* gauge = form->findChild<QWidget*>("pbTrimProgress"))
    gauge->setAccessibleName(text(ui::AccessibleText(ui::kGaugeName)));
  if (auto* mark = form->findChild<QWidget*>(kCloseMarkObject))
    mark->setAccessibleName(text(ui::AccessibleText(ui::kCloseMarkName)));
}

void TranslateForm(const TLanguageHandler& handler, QWidget* form) {
  if (Tag(form) > 0 && handler.IndexOfID(Tag(form)) >= 0)
    form->setWindowTitle(QString::fromLocal8Bit(handler.GetString(Tag(form)).c_str()));
  for (QObject* component : form->findChildren<QObject*>()) {
    const int tag = Tag(component);
    if (tag <= 0) continue;
    const int index = handler.IndexOfID(tag);
    if (index < 0) continue;
    SetCaption(component, QString::fromLocal8Bit(handler.GetStringByIndex(index).c_str()));
  }
  NameForScreenReaders(form);
}

void TranslateForms(const TLanguageHandler& handler) {
  for (QWidget* form : ApplicationForms()) TranslateForm(handler, form);
}
