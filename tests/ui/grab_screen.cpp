// Screenshots of the drop window and their checks:
//   ndst_grab_screen OUT.png
//       saves the X display once the drop window shows on it; exits 1 when
//       no window with the console picture appears within twenty seconds
//   ndst_grab_screen --now OUT.png
//       saves the X display as it is (the screen before the window)
//   ndst_grab_screen --check BEFORE.png AFTER.png SCALE [LEFT TOP]
//       checks the drop window at LEFT, TOP in AFTER, or where AFTER differs
//       from BEFORE (which must then differ from the window's frame), at
//       SCALE (support/WindowShot.h); exits 1 naming each fault
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/WindowShot.h"

namespace {

int ConsolePixels(const QImage& image) {
  int orange = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (p.red() > 230 && p.green() > 120 && p.green() < 200 && p.blue() < 110) ++orange;
    }
  return orange;
}

QImage Grab() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

Screenshot Load(const char* path) {
  const QImage image = QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
  Screenshot shot;
  shot.width = image.width();
  shot.height = image.height();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) shot.rgb.push_back(image.pixel(x, y) & 0xFFFFFF);
  return shot;
}

int Check(const char* beforePath, const char* afterPath, double scale, const char* left,
          const char* top) {
  const Screenshot before = Load(beforePath), after = Load(afterPath);
  WindowPlace place;
  if (before.width == 0 || after.width == 0 || !FindWindow(before, after, place)) {
    std::fprintf(stderr, "%s: no window against %s\n", afterPath, beforePath);
    return 1;
  }
  if (left && top) {
    const int side = static_cast<int>(160 * scale + 0.5);
    place = {std::atoi(left), std::atoi(top), side, side};
  }
  const std::vector<std::string> faults = DropWindowFaults(before, after, place, scale);
  for (const std::string& fault : faults) std::fprintf(stderr, "%s: %s\n", afterPath, fault.c_str());
  if (faults.empty())
    std::printf("%s: the window at %d,%d, %dx%d, looks right at %g\n", afterPath, place.left,
                place.top, place.width, place.height, scale);
  return faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 5 || argc == 7) && std::strcmp(argv[1], "--check") == 0) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return Check(argv[2], argv[3], std::atof(argv[4]), argc == 7 ? argv[5] : nullptr,
                 argc == 7 ? argv[6] : nullptr);
  }
  QGuiApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--now") == 0)
    return Grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: ndst_grab_screen [--now] OUT.png | "
                 "--check BEFORE.png AFTER.png SCALE [LEFT TOP]\n");
    return 2;
  }
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (ConsolePixels(Grab()) > 1000) {
      QThread::msleep(300);  // let the last paint land
      const QImage final = Grab();
      if (!final.save(QString::fromLocal8Bit(argv[1]))) return 1;
      std::printf("screenshot %s: %d console pixels\n", argv[1], ConsolePixels(final));
      return 0;
    }
    QThread::msleep(100);
  }
  std::fprintf(stderr, "ndst_grab_screen: the window did not appear\n");
  return 1;
}
