#include "ui/qt/OptionsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "core/SettingsFile.h"
#include "core/ShellEntry.h"
#include "core/TrimSetup.h"
#include "ui/FormLayouts.h"
#include "ui/qt/Application.h"
#include "ui/qt/FormBuilder.h"
#include "ui/qt/Panel.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/Translate.h"

namespace {

QString PickFolder(const QString& title, const QString& initial) {
  return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title,
                                           initial.isEmpty() ? QStringLiteral("/") : initial,
                                           QFileDialog::ShowDirsOnly);
}

std::string Local8Bit(const QString& s) {
  return s.toLocal8Bit().toStdString();
}
QString FromLocal8Bit(const std::string& s) {
  return QString::fromLocal8Bit(s.c_str());
}

}  // namespace

// btnBrowseClick goes through this variable, so another picker can take the place of PickFolder;
// it must return an empty string when nothing was chosen.
std::function<QString(const QString&, const QString&)> TfrmOptions::BrowseForFolder = PickFolder;

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  const ui::FormLayout& layout = ui::OptionsDialogForm();
  BuildForm(this, layout);
  pnlHeader = Control<TPanel>(this, "pnlHeader");
  Image1 = Control<QLabel>(this, "Image1");
  lblHeader1 = Control<QLabel>(this, "lblHeader1");
  lblHeader2 = Control<QLabel>(this, "lblHeader2");
  BevelHeader = Control<QFrame>(this, "BevelHeader");
  gbGeneralOptions = Control<QGroupBox>(this, "gbGeneralOptions");
  lblGameTitleLang = Control<QLabel>(this, "lblGameTitleLang");
  cbTitleLanguage = Control<QComboBox>(this, "cbTitleLanguage");
  lblLangHint1 = Control<QLabel>(this, "lblLangHint1");
  cbUnicodeNames = Control<QCheckBox>(this, "cbUnicodeNames");
  lblUnicodeHint = Control<QLabel>(this, "lblUnicodeHint");
  gbShellIntegration = Control<QGroupBox>(this, "gbShellIntegration");
  cbRegisterContext = Control<QCheckBox>(this, "cbRegisterContext");
  gbTrimOptions = Control<QGroupBox>(this, "gbTrimOptions");
  cbSecureTrim = Control<QCheckBox>(this, "cbSecureTrim");
  lblNewFileTrim = Control<QLabel>(this, "lblNewFileTrim");
  edNewFilePattern = Control<QLineEdit>(this, "edNewFilePattern");
  btnDefaultPattern = Control<QPushButton>(this, "btnDefaultPattern");
  lblTrimAndCopy = Control<QLabel>(this, "lblTrimAndCopy");
  edRomDest = Control<QLineEdit>(this, "edRomDest");
  btnBrowse = Control<QPushButton>(this, "btnBrowse");
  BevelFooter = Control<QFrame>(this, "BevelFooter");
  pnlFooter = Control<TPanel>(this, "pnlFooter");
  btnOK = Control<QPushButton>(this, "btnOK");
  btnCancel = Control<QPushButton>(this, "btnCancel");
  ShowBuiltInCaptions(this, layout);
  NameForScreenReaders(this);

  pnlHeader->setAutoFillBackground(true);
  QPalette white = pnlHeader->palette();
  white.setColor(QPalette::Window, palette().color(QPalette::Base));
  pnlHeader->setPalette(white);
  Image1->setPixmap(Picture("header", devicePixelRatioF()));
  for (const ui::TitleLanguage& language : ui::TitleLanguages())
    cbTitleLanguage->addItem(QString::fromUtf8(language.shown));
  cbTitleLanguage->setCurrentIndex(-1);

  connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKClick(); }); });
  // As dialogs go: Enter is OK, Esc is Cancel (QDialog's reject).
  btnOK->setDefault(true);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmOptions::btnCancelClick);
  connect(btnDefaultPattern, &QPushButton::clicked, this, &TfrmOptions::btnDefaultPatternClick);
  connect(btnBrowse, &QPushButton::clicked, this, &TfrmOptions::btnBrowseClick);
  RegisterForm(this);
}

TfrmOptions::~TfrmOptions() {
  UnregisterForm(this);
}

void TfrmOptions::FormCreate() {
  QFont bold = lblHeader1->font();
  bold.setBold(true);
  lblHeader1->setFont(bold);
  // Bold text is wider, so the label is fitted after the font is set.
  FitLabel(lblHeader1);
}

void TfrmOptions::FormShow() {
  const int index = ui::TitleLanguageIndex(TrimSetup.RenameLang);
  if (index >= 0) cbTitleLanguage->setCurrentIndex(index);
  cbUnicodeNames->setChecked(TrimSetup.UnicodeNames);
  cbSecureTrim->setChecked(TrimSetup.SecureTrim);
  edNewFilePattern->setText(FromLocal8Bit(TrimSetup.NamePattern));
  edRomDest->setText(FromLocal8Bit(TrimSetup.CopyDest));
  cbRegisterContext->setChecked(ContextMenuEntryExists());
}

void TfrmOptions::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    // Centred on the screen, as Qt would otherwise centre it on the drop
    // window, which may sit in a corner. Being the drop window's dialog
    // keeps it above that always-on-top window.
    if (QScreen* s = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  Guarded([this] { FormShow(); });
  // The first field in keyboard order has the focus, and shows it as after
  // a Tab.
  setAttribute(Qt::WA_KeyboardFocusChange);
  for (const ui::ControlLayout* c : ui::KeyboardOrder(ui::OptionsDialogForm())) {
    if (c->kind == ui::ControlKind::kButton) continue;
    Control<QWidget>(this, c->name)->setFocus(Qt::TabFocusReason);
    break;
  }
}

// TrimSetup is assigned before anything is saved, so an exception further down skips accept() but
// keeps the new values in memory.
void TfrmOptions::btnOKClick() {
  TrimSetup.SecureTrim = cbSecureTrim->isChecked();
  TrimSetup.UnicodeNames = cbUnicodeNames->isChecked();
  TrimSetup.CopyDest = Local8Bit(edRomDest->text());
  TrimSetup.NamePattern = Local8Bit(edNewFilePattern->text());
  const int language = cbTitleLanguage->currentIndex();
  // No selection is index -1 and is stored as an empty name; otherwise the list's name field is
  // stored, not the text shown.
  TrimSetup.RenameLang = language >= 0 ? ui::TitleLanguages()[size_t(language)].name : "";
  SaveTrimSetup(GetSettingsFileName(), TrimSetup);
  // A refused registration leaves the dialog open; the settings are saved.
  SetContextMenuEntry(cbRegisterContext->isChecked());
  accept();
}

void TfrmOptions::btnCancelClick() {
  reject();
}

void TfrmOptions::btnDefaultPatternClick() {
  edNewFilePattern->setText(ui::kDefaultPattern);
}

void TfrmOptions::btnBrowseClick() {
  // An empty result, as from a cancelled picker, keeps the folder already in the edit. A chosen
  // one reaches TrimSetup only with OK.
  const QString folder = BrowseForFolder(ui::kBrowseTitle, QString());
  if (!folder.isEmpty()) edRomDest->setText(folder);
}
