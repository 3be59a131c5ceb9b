/*
 * Keeps an exception from an event handler from leaving the event loop: notify() catches it, and
 * ShowError() gives its text to ErrorSink when one is set, else to a modal box.
 */
#include "ui/TApplication.h"

#include <QMessageBox>

std::function<void(const QString&)> TApplication::ErrorSink;
QWidget* TApplication::MainForm = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("NDS Tolvane");
  setApplicationDisplayName("NDS Tolvane");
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
  // With no active window and MainForm still null, the box opens without a parent.
  QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : MainForm;
  QMessageBox::critical(owner, "NDS Tolvane", message);
}
