/*
 * Builds the options dialog at fixed pixel positions and moves values between its controls and the
 * global TrimSetup. Each time the program shows the dialog, FormShow fills the controls from the
 * settings; only OK writes them back, saves the file and updates the context-menu entry. Until
 * then edits live in the controls alone, so Cancel has nothing to undo. FormCreate is a separate
 * step after the constructor that finishes the header's look.
 */
#include "ui/FormOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/TrimSetup.h"
#include "core/UnitFunctions.h"
#include "ui/TApplication.h"
#include "ui/TPanel.h"
#include "ui/Translate.h"

namespace {

const char kDefaultPattern[] = "%s (trimmed).nds";

// Returns the control with its own type, so a new widget can be made, placed and stored in a
// member in one statement. A tag of 0 means none and is not set.
template <typename T>
T* Place(T* control, const char* name, int x, int y, int w, int h, int tag = 0) {
  control->setObjectName(name);
  control->setGeometry(x, y, w, h);
  if (tag) SetTag(control, tag);
  return control;
}

QLabel* Label(QWidget* parent, const char* name, int x, int y, int w, int h, int tag,
              const char* caption) {
  auto* label = Place(new QLabel(parent), name, x, y, w, h, tag);
  // Without this Qt guesses the format, and a caption that looks like markup would be shown as
  // rich text.
  label->setTextFormat(Qt::PlainText);
  SetCaption(label, caption);
  return label;
}

// The active window becomes the picker's parent, which keeps the picker above the open dialog. An
// empty start folder is replaced by the root, and a cancelled pick returns an empty string.
QString PickFolder(const QString& title, const QString& initial) {
  return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title,
                                           initial.isEmpty() ? QStringLiteral("/") : initial,
                                           QFileDialog::ShowDirsOnly);
}

// The settings hold text in the system's 8-bit encoding. Characters which that encoding lacks
// don't survive the way there and back.
std::string Local8Bit(const QString& s) {
  return s.toLocal8Bit().toStdString();
}
QString FromLocal8Bit(const std::string& s) {
  return QString::fromLocal8Bit(s.c_str());
}

}  // namespace

// The picker is called through this variable, so it can be swapped without touching
// btnBrowseClick. A replacement must also return an empty string for a cancelled pick.
std::function<QString(const QString&, const QString&)> TfrmOptions::BrowseForFolder = PickFolder;

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("frmOptions");
  // CustomizeWindowHint switches off the default title-bar buttons, so just the ones listed here
  // appear; there is no maximise button, which suits the fixed size.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle("Options");
  SetTag(this, 1000);
  setFixedSize(575, 474);
  QFont font("Tahoma");
  font.setPixelSize(11);
  setFont(font);

  pnlHeader = Place(new TPanel(this), "pnlHeader", 0, 0, 575, 53);
  pnlHeader->setAutoFillBackground(true);
  QPalette white = pnlHeader->palette();
  // The header takes the colour of input fields from the palette instead of a fixed white, so it
  // follows the system's colours.
  white.setColor(QPalette::Window, palette().color(QPalette::Base));
  pnlHeader->setPalette(white);
  Image1 = Place(new QLabel(pnlHeader), "Image1", 4, 0, 53, 53);
  Image1->setPixmap(QPixmap(":/res/header.png"));
  Image1->setAlignment(Qt::AlignCenter);
  lblHeader1 =
      Label(pnlHeader, "lblHeader1", 63, 12, 176, 13, 20201, "Wendrix's NDS Tolvane - Options");
  lblHeader2 = Label(pnlHeader, "lblHeader2", 63, 27, 210, 13, 20202,
                     "Changes the behavior of some trim options.");
  // Set before adjustSize, so that the label grows with a longer text but never gets narrower than
  // 176.
  lblHeader1->setMinimumWidth(176);
  lblHeader1->adjustSize();
  lblHeader2->adjustSize();
  BevelHeader = Place(new QFrame(this), "BevelHeader", 0, 53, 575, 5);
  BevelHeader->setFrameShape(QFrame::HLine);
  BevelHeader->setFrameShadow(QFrame::Sunken);

  gbGeneralOptions = Place(new QGroupBox(this), "gbGeneralOptions", 8, 59, 560, 126, 20203);
  SetCaption(gbGeneralOptions, " General Options ");
  lblGameTitleLang = Label(gbGeneralOptions, "lblGameTitleLang", 20, 25, 191, 13, 20204,
                           "Game Title language for ROM renaming:");
  cbTitleLanguage = Place(new QComboBox(gbGeneralOptions), "cbTitleLanguage", 20, 44, 245, 21);
  // These texts are also the values stored in RenameLang: FormShow searches for them and
  // btnOKClick saves the chosen one. Changing or translating an item would lose the match with
  // existing settings.
  cbTitleLanguage->addItems({"English", "French", "German", "Italian", "Spanish"});
  // Filling an empty combo box selects its first item. Clearing that keeps English from looking
  // chosen when the settings name no known language.
  cbTitleLanguage->setCurrentIndex(-1);
  lblLangHint1 = Label(gbGeneralOptions, "lblLangHint1", 20, 71, 276, 13, 20205,
                       "Automatic fallback to English if chosen language is empty.");
  lblLangHint2 = Label(gbGeneralOptions, "lblLangHint2", 20, 90, 326, 13, 20206,
                       "Japanese isn't supported yet because of crappy unicode handling...");

  gbShellIntegration = Place(new QGroupBox(this), "gbShellIntegration", 8, 191, 560, 58, 20215);
  SetCaption(gbShellIntegration, " Shell Integration ");
  cbRegisterContext =
      Place(new QCheckBox(gbShellIntegration), "cbRegisterContext", 20, 24, 518, 17, 20216);
  SetCaption(cbRegisterContext, "Add \"Trim this ROM\" to rightclick menu of *.nds files");

  gbTrimOptions = Place(new QGroupBox(this), "gbTrimOptions", 8, 255, 560, 170, 20207);
  SetCaption(gbTrimOptions, " Trim Options ");
  cbSecureTrim = Place(new QCheckBox(gbTrimOptions), "cbSecureTrim", 20, 26, 537, 17, 20208);
  SetCaption(cbSecureTrim, "Download-Play Support (secure trim, +512 Bytes)");
  lblNewFileTrim = Label(gbTrimOptions, "lblNewFileTrim", 20, 57, 398, 13, 20209,
                         "Filename for \"New File Trim\" if \"Rename ROM\" is disabled (use %s "
                         "for old filename):");
  edNewFilePattern = Place(new QLineEdit(gbTrimOptions), "edNewFilePattern", 20, 76, 421, 21);
  edNewFilePattern->setText(kDefaultPattern);
  btnDefaultPattern =
      Place(new QPushButton(gbTrimOptions), "btnDefaultPattern", 447, 76, 91, 21, 20210);
  SetCaption(btnDefaultPattern, "Default");
  lblTrimAndCopy = Label(gbTrimOptions, "lblTrimAndCopy", 20, 111, 190, 13, 20211,
                         "\"Trim && Copy To\" final ROM destination:");
  edRomDest = Place(new QLineEdit(gbTrimOptions), "edRomDest", 20, 130, 421, 21);
  btnBrowse = Place(new QPushButton(gbTrimOptions), "btnBrowse", 447, 130, 91, 21, 20212);
  SetCaption(btnBrowse, "Browse...");

  BevelFooter = Place(new QFrame(this), "BevelFooter", 0, 430, 575, 5);
  BevelFooter->setFrameShape(QFrame::HLine);
  BevelFooter->setFrameShadow(QFrame::Sunken);
  pnlFooter = Place(new TPanel(this), "pnlFooter", 0, 435, 575, 39);
  btnOK = Place(new QPushButton(pnlFooter), "btnOK", 382, 6, 90, 25, 20213);
  SetCaption(btnOK, "OK");
  btnCancel = Place(new QPushButton(pnlFooter), "btnCancel", 478, 6, 90, 25, 20214);
  SetCaption(btnCancel, "Cancel");
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit field would
  // then click one of them.
  for (QPushButton* b : {btnOK, btnCancel, btnDefaultPattern, btnBrowse}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  // OK, Cancel, title language, secure trim, destination, Browse, pattern,
  // Default, context-menu entry.
  QWidget* order[] = {btnOK,     btnCancel,        cbTitleLanguage,   cbSecureTrim,     edRomDest,
                      btnBrowse, edNewFilePattern, btnDefaultPattern, cbRegisterContext};
  // Each call places one widget right after another, so the pairs must be linked from front to
  // back. Nine widgets make eight pairs, and i + 1 stops the loop before it reads past the end.
  for (size_t i = 0; i + 1 < sizeof order / sizeof *order; ++i) setTabOrder(order[i], order[i + 1]);

  connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, &TfrmOptions::btnCancelClick);
  connect(btnDefaultPattern, &QPushButton::clicked, this, &TfrmOptions::btnDefaultPatternClick);
  connect(btnBrowse, &QPushButton::clicked, this, &TfrmOptions::btnBrowseClick);
  RegisterForm(this);
}

TfrmOptions::~TfrmOptions() {
  UnregisterForm(this);
}

// Bold text is wider, so the label is fitted again after the change of font.
void TfrmOptions::FormCreate() {
  QFont bold = lblHeader1->font();
  bold.setBold(true);
  lblHeader1->setFont(bold);
  lblHeader1->adjustSize();
}

void TfrmOptions::FormShow() {
  // MatchFixedString compares the whole text without regard to case, so a stored "french" still
  // finds French. An unknown name gives -1 and leaves the selection as it was.
  const int index =
      cbTitleLanguage->findText(FromLocal8Bit(TrimSetup.RenameLang), Qt::MatchFixedString);
  if (index >= 0) cbTitleLanguage->setCurrentIndex(index);
  cbSecureTrim->setChecked(TrimSetup.SecureTrim);
  edNewFilePattern->setText(FromLocal8Bit(TrimSetup.NamePattern));
  edRomDest->setText(FromLocal8Bit(TrimSetup.CopyDest));
  // Asks for the entry itself and not for a saved setting, so the box shows what is registered
  // now.
  cbRegisterContext->setChecked(ContextMenuEntryExists());
}

void TfrmOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, for instance when a minimised dialog is
  // restored. Loading the settings again then would wipe out what the user has typed.
  if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

// If saving throws, the context-menu entry isn't touched and the dialog stays open, but TrimSetup
// in memory already holds the new values. With no language selected, an empty name is stored.
void TfrmOptions::btnOKClick() {
  TrimSetup.SecureTrim = cbSecureTrim->isChecked();
  TrimSetup.CopyDest = Local8Bit(edRomDest->text());
  TrimSetup.NamePattern = Local8Bit(edNewFilePattern->text());
  TrimSetup.RenameLang =
      cbTitleLanguage->currentIndex() >= 0 ? Local8Bit(cbTitleLanguage->currentText()) : "";
  SaveTrimSetup(GetSettingsFileName(), TrimSetup);
  // A refused registration leaves the dialog open; the settings are saved.
  SetContextMenuEntry(cbRegisterContext->isChecked());
  accept();
}

void TfrmOptions::btnCancelClick() {
  reject();
}

void TfrmOptions::btnDefaultPatternClick() {
  // Changes only the field; the pattern reaches the settings with OK.
  edNewFilePattern->setText(kDefaultPattern);
}

void TfrmOptions::btnBrowseClick() {
  const QString folder = BrowseForFolder("Browse for .nds output directory", QString());
  // An empty result means the pick was cancelled, and the destination typed before is kept.
  if (!folder.isEmpty()) edRomDest->setText(folder);
}
