#include "ui/qt/Application.h"

#include <QMessageBox>

#include "ui/FormSpecs.h"

std::function<void(const QString&)> TApplication::ErrorSink;
QWidget* TApplication::MainForm = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ui::kApplicationTitle);
  setApplicationDisplayName(ui::kApplicationTitle);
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
