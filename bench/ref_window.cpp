// The reference of the window's start-up: the least a Qt 6 Widgets program
// does to show a small frameless window that stays on top.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  window.resize(160, 160);
  window.show();
  return app.exec();
}
