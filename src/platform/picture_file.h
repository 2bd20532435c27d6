#pragma once
#include <QImage>
#include <QString>

namespace zorvek {

// The largest picture the program takes in: 16384 x 16384 at 4 bytes a pixel.
constexpr int kMaxPictureSide = 16384;

// The first frame of the picture in `path`, its format decided from the content (a BMP
// named .jpg loads); a null image when the file cannot be read as a picture or is larger
// than the limit. Pictures keep their alpha (ARGB32) when they have one, else RGB32.
QImage load_picture(const QString& path);

// Writes `image` as a BMP file at `path` through a QSaveFile: on any failure nothing is
// written and an existing file keeps its content. Returns whether the file was written.
bool save_picture(const QImage& image, const QString& path);

}  // namespace zorvek
