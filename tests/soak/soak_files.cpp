#include "soak/soak_files.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <random>

#include "platform/hostile_pictures.h"

namespace zorvek::soak {

namespace {

// On ARGB32 this leaves opaque, half-transparent and fully transparent areas. RGB32 holds no
// alpha, so there the unpainted part comes out black.
QImage pattern(int width, int height, QImage::Format format) {
  QImage img(width, height, format);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.fillRect(QRect(0, 0, width, height / 2), QColor(200, 40, 40, 255));
  p.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), QColor(30, 90, 220, 128));
  p.drawLine(0, 0, width - 1, height - 1);
  return img;
}

QByteArray encoded(const QImage& img, const char* format) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, format);
  return data;
}

}  // namespace

void SoakFiles::make(const QString& dir, bool make_large) {
  using testing::write_file;
  const auto path = [&](const char* name) { return dir + QLatin1Char('/') + QLatin1String(name); };

  write_file(path("small.bmp"), encoded(pattern(64, 48, QImage::Format_RGB32), "BMP"));
  write_file(path("alpha.png"), encoded(pattern(200, 150, QImage::Format_ARGB32), "PNG"));
  write_file(path("photo.jpg"), encoded(pattern(120, 90, QImage::Format_RGB32), "JPG"));
  write_file(path("anim.gif"), testing::gif_file(33, 17, 3));
  write_file(path("tiny.bmp"), testing::bmp_file(1, 1, 24, 0x7f));
  write_file(path("paletted.bmp"), testing::bmp_file(31, 9, 8));
  // A BMP named .jpg: the loader goes by the content.
  write_file(path("bmp_named.jpg"), testing::bmp_file(40, 30, 32, 0x22));
  good = {path("small.bmp"), path("alpha.png"),    path("photo.jpg"),    path("anim.gif"),
          path("tiny.bmp"),  path("paletted.bmp"), path("bmp_named.jpg")};

  if (make_large) {
    large = path("large.bmp");
    write_file(large, encoded(pattern(2400, 1800, QImage::Format_RGB32), "BMP"));
  }

  const QByteArray whole = testing::bmp_file(100, 80);
  write_file(path("truncated.bmp"), whole.left(whole.size() / 2));
  // A header that claims 60000 x 60000 pixels, followed by a few bytes.
  write_file(path("claims_huge.bmp"),
             testing::bmp_file(60000, 60000, 24, 0, 0, QByteArray(64, 'x')));
  write_file(path("negative.bmp"), testing::bmp_file(-5, INT_MIN, 24, 0, 0, QByteArray(16, 'y')));
  std::mt19937 bytes(12345);
  QByteArray noise(4096, 0);
  for (char& c : noise) c = char(bytes() & 0xFF);
  write_file(path("noise.jpg"), noise);
  write_file(path("empty.bmp"), QByteArray());
  QDir(dir).mkdir(QStringLiteral("folder.bmp"));
  const QByteArray fifo = path("fifo.bmp").toLocal8Bit();
  ::mkfifo(fifo.constData(), 0600);
  refused = {path("missing.bmp"),  path("truncated.bmp"), path("claims_huge.bmp"),
             path("negative.bmp"), path("noise.jpg"),     path("empty.bmp"),
             path("folder.bmp"),   path("fifo.bmp"),      dir + QStringLiteral("/no/such/dir.png")};

  save_ok = {path("saved_a.bmp"), path("saved_b.bmp"), path("saved_c.jpg"), path("saved_d.ora")};
  save_bad = {path("folder.bmp"), dir + QStringLiteral("/no/such/dir/x.bmp"),
              path("small.bmp") + QStringLiteral("/inside.bmp")};
}

}  // namespace zorvek::soak
