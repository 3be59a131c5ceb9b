// The options dialog: title language, title names in every script, secure
// trim, the new-file name pattern, the copy destination and the file
// manager's "Trim this ROM" entry.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPanel;

class TfrmOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmOptions(QWidget* parent = nullptr);
  ~TfrmOptions() override;

  void FormCreate();
  // Fills the controls from TrimSetup and the shell's verb store.
  void FormShow();

  TPanel* pnlHeader;
  QLabel* Image1;
  QLabel* lblHeader1;
  QLabel* lblHeader2;
  QFrame* BevelHeader;
  QGroupBox* gbGeneralOptions;
  QLabel* lblGameTitleLang;
  QComboBox* cbTitleLanguage;
  QLabel* lblLangHint1;
  QCheckBox* cbUnicodeNames;
  QLabel* lblUnicodeHint;
  QGroupBox* gbShellIntegration;
  QCheckBox* cbRegisterContext;
  QGroupBox* gbTrimOptions;
  QCheckBox* cbSecureTrim;
  QLabel* lblNewFileTrim;
  QLineEdit* edNewFilePattern;
  QPushButton* btnDefaultPattern;
  QLabel* lblTrimAndCopy;
  QLineEdit* edRomDest;
  QPushButton* btnBrowse;
  QFrame* BevelFooter;
  TPanel* pnlFooter;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // The folder picker: title and initial folder in, chosen folder out (empty
  // when cancelled). Tests replace it.
  static std::function<QString(const QString& title, const QString& initial)> BrowseForFolder;

 public slots:
  void btnOKClick();
  void btnCancelClick();
  void btnDefaultPatternClick();
  void btnBrowseClick();

 protected:
  void showEvent(QShowEvent* event) override;
};
