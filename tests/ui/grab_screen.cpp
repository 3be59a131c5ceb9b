// Saves a screenshot of the X display once the drop window shows on it:
//   ndst_grab_screen OUT.png
// Exits 1 when no window with the console picture appears within ten seconds,
// or when the see-through colour shows (the corners must let the screen through).
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>

namespace {

struct Counts {
  int orange = 0;   // the console's screens
  int fuchsia = 0;  // the see-through key colour, which must never be drawn
};

Counts Count(const QImage& image) {
  Counts c;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (p.red() > 230 && p.green() > 120 && p.green() < 200 && p.blue() < 110) ++c.orange;
      if (p.red() == 255 && p.green() == 0 && p.blue() == 255) ++c.fuchsia;
    }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: ndst_grab_screen OUT.png\n");
    return 2;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const Counts c = Count(shot);
    if (c.orange > 1000) {
      QThread::msleep(300);  // let the last paint land
      const QImage final = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
      if (!final.save(QString::fromLocal8Bit(argv[1]))) return 1;
      const Counts f = Count(final);
      std::printf("screenshot %s: %d console pixels, %d see-through pixels drawn\n", argv[1],
                  f.orange, f.fuchsia);
      return f.fuchsia == 0 ? 0 : 1;
    }
    QThread::msleep(100);
  }
  std::fprintf(stderr, "ndst_grab_screen: the window did not appear\n");
  return 1;
}
