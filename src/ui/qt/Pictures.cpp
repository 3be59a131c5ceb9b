#include "ui/qt/Pictures.h"

#include <png.h>

#include <map>

#include <QResource>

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

// libpng reads our own PNGs: Qt's reader would first read what every image
// plugin installed says of itself, a millisecond of the window's start-up.
QImage ReadPng(const QString& file) {
  const QByteArray bytes = QResource(":/res/" + file).uncompressedData();
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size())))
    return QImage();
  // QImage's ARGB32 pixels, a word each, as they lie in memory.
  png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
  if (image.isNull() ||
      !png_image_finish_read(&png, nullptr, image.bits(), png_int_32(image.bytesPerLine()),
                             nullptr)) {
    png_image_free(&png);
    return QImage();
  }
  return image;
}

// The picture as the window draws it: premultiplied, and the background's
// see-through colour made transparent.
const QImage& Decode(const QString& file) {
  QImage& image = Decoded()[file];
  if (!image.isNull()) return image;
  image = ReadPng(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
  const bool twice = dpr > 1;
  QImage image = Decode(name + (twice ? "@2x.png" : ".png"));
  // The pictures for 200 % are drawn at twice the size of the others.
  const QSize plain = twice ? image.size() / 2 : image.size();
  const QSize device(qRound(plain.width() * dpr), qRound(plain.height() * dpr));
  if (image.size() != device)
    image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap picture = QPixmap::fromImage(image);
  picture.setDevicePixelRatio(dpr);
  return picture;
}

QPixmap IconPicture(const TBannerIcon& icon, qreal dpr) {
  const TIconPixels pixels = DecodeBannerIcon(icon);
  // Each pixel is see-through or opaque: premultiplied is the same.
  // A copy: the pixels go with this function.
  const QImage image = QImage(reinterpret_cast<const uchar*>(pixels.data()), kIconSide, kIconSide,
                              kIconSide * 4, QImage::Format_ARGB32_Premultiplied)
                           .copy();
  const int side = qRound(kIconSide * dpr);
  QPixmap picture =
      QPixmap::fromImage(image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  picture.setDevicePixelRatio(dpr);
  return picture;
}

QImage BackgroundShape() {
  InitPictures();
  return Decode("background.png");
}

QRegion OpaqueRegion(const QImage& picture) {
  QVector<QRect> runs;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    int start = -1;
    for (int x = 0; x <= picture.width(); ++x) {
      const bool keep = x < picture.width() && qAlpha(row[x]) != 0;
      if (keep && start < 0) start = x;
      if (!keep && start >= 0) {
        runs.append(QRect(start, y, x - start, 1));
        start = -1;
      }
    }
  }
  QRegion region;
  region.setRects(runs.constData(), static_cast<int>(runs.size()));
  return region;
}

QRegion BackgroundMask() {
  // How far each of the top rows (and, mirrored, the bottom ones) is cut in
  // from either side; the rows between are whole.
  constexpr int kSide = 160, kCut[] = {2, 1};
  constexpr int kCutRows = static_cast<int>(sizeof kCut / sizeof kCut[0]);
  QRegion region(0, kCutRows, kSide, kSide - 2 * kCutRows);
  for (int y = 0; y < kCutRows; ++y) {
    region += QRect(kCut[y], y, kSide - 2 * kCut[y], 1);
    region += QRect(kCut[y], kSide - 1 - y, kSide - 2 * kCut[y], 1);
  }
  return region;
}
