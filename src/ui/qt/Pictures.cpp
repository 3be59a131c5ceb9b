#include "ui/qt/Pictures.h"

#include <map>

#include <QImageReader>

#include "ui/FormLayouts.h"

// The pictures are compiled into this library; a static library's resources
// must be registered by hand, outside any namespace.
static void InitPictures() {
  static const bool done = [] {
    Q_INIT_RESOURCE(ndstolvane);
    return true;
  }();
  (void)done;
}

namespace {

// Decoded pictures by file name.
std::map<QString, QImage>& Decoded() {
  static std::map<QString, QImage> decoded;
  return decoded;
}

// The picture as the window draws it: premultiplied, and the background's
// see-through colour made transparent.
const QImage& Decode(const QString& file) {
  QImage& image = Decoded()[file];
  if (!image.isNull()) return image;
  // Read as the PNG it is: Qt would otherwise load every image plugin to
  // ask each whether it reads PNG better than Qt's own reader.
  QImageReader reader(":/res/" + file, "png");
  reader.setAutoDetectImageFormat(false);
  image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (file.startsWith("background")) {
    const QRgb key = 0xFF000000 | ui::kKeyColour;
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (row[x] == key) row[x] = 0;
    }
  }
  return image;
}

}  // namespace

QPixmap Picture(const QString& name, qreal dpr) {
  InitPictures();
  const QImage& plain = Decode(name + ".png");
  QImage image = dpr > 1 ? Decode(name + "@2x.png") : plain;
  const QSize device(qRound(plain.width() * dpr), qRound(plain.height() * dpr));
  if (image.size() != device)
    image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap picture = QPixmap::fromImage(image);
  picture.setDevicePixelRatio(dpr);
  return picture;
}

QImage BackgroundShape() {
  InitPictures();
  return Decode("background.png");
}
