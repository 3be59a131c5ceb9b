// The application object: its title, and the top-level error box that
// reports an error raised by any handler and lets the program go on.
#pragma once

#include <QApplication>
#include <functional>

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the message in an error box titled with the application title.
  static void ShowError(const QString& message);
  // Tests catch error boxes here instead of showing them.
  static std::function<void(const QString&)> ErrorSink;
  // Error boxes open above it when no window of ours is active.
  static QWidget* MainForm;
};

// Runs a handler; an error it raises goes to the error box.
template <typename F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    TApplication::ShowError(QString::fromLocal8Bit(e.what()));
  }
}
