#include "platform/picture_file.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace zorvek {

namespace {

bool within_limit(QSize size) {
  return size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide;
}

}  // namespace

QImage load_picture(const QString& path) {
  // Qt's own allocation limit (in MB) is lower than the largest picture we take in.
  constexpr int kLimitMb = int((qint64(kMaxPictureSide) * kMaxPictureSide * 4) >> 20);
  QImageReader::setAllocationLimit(kLimitMb);

  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return QImage();
  const QSize size = reader.size();
  if (size.isValid() && !within_limit(size)) return QImage();
  QImage image;
  if (!reader.read(&image) || image.isNull() || !within_limit(image.size())) return QImage();
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                       : QImage::Format_RGB32);
}

bool save_picture(const QImage& image, const QString& path) {
  if (image.isNull()) return false;
  QSaveFile file(path);
  // Unbuffered, so that every write reaches the file at once and its failure is seen:
  // commit() ignores a buffered tail that fails to flush, and would put a truncated file
  // in place of the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  QImageWriter writer(&file, "bmp");
  if (!writer.write(image)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace zorvek
