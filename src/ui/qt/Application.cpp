#include "ui/qt/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "ui/FormLayouts.h"

std::function<void(const QString&)> TApplication::ErrorSink;
QWidget* TApplication::MainForm = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Not the display name too: Qt would append that to every window caption.
  setApplicationName(ui::kApplicationTitle);
  // The name of our desktop entry: Wayland shows the window with its icon.
  setDesktopFileName(QStringLiteral(NDSTOLVANE_APP_ID));
  // Qt's own texts (the folder picker, message box buttons) in the user's
  // language; without a translation for it they stay English.
  auto* qtTexts = new QTranslator(this);
  if (qtTexts->load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(qtTexts);
  else
    delete qtTexts;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  }
  return false;
}

void TApplication::ShowError(const QString& message) {
  if (ErrorSink) {
    ErrorSink(message);
    return;
  }
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : MainForm;
  QMessageBox::critical(owner, ui::kApplicationTitle, message);
}
