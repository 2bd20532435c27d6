#pragma once
#include <QImage>
#include <QString>

namespace zorvek {

// The largest picture the program takes in: 16384 x 16384 at 4 bytes a pixel.
constexpr int kMaxPictureSide = 16384;
// Qt's image allocation limit (in MB) that lets the largest picture through.
constexpr int kPictureAllocationLimitMb =
    int((qint64(kMaxPictureSide) * kMaxPictureSide * 4) >> 20);

// Raises Qt's image allocation limit (256 MB by default, for the whole process) to fit the
// largest picture. Called once at start-up, before any picture is read.
void set_picture_allocation_limit();

// The first frame of the picture in `path`, its format decided from the content (a BMP
// named .jpg loads); a null image when the file cannot be read as a picture or is larger
// than the limit. Only regular files are read: a directory, a FIFO or a device is refused
// without being waited on. A file that ends before the picture it announces (a truncated
// BMP, JPEG or GIF, a pixel data offset past its end) is refused, so no pixel comes from
// anywhere but the file; pixels that a complete file leaves undefined (BMP run-length
// skips) are black, or the first palette colour; a JPEG whose structure is whole but whose
// scan data stops short is decoded as the decoder fills the missing blocks, in one grey.
// Pictures keep their alpha (ARGB32) when they have one, else RGB32.
QImage load_picture(const QString& path);

// Writes `image` as a BMP file at `path` through a QSaveFile: on any failure nothing is
// written and an existing file keeps its content. Returns whether the file was written;
// when it was not, `reason` (if given) says why in the system's words ("Permission
// denied", "No space left on device").
bool save_picture(const QImage& image, const QString& path, QString* reason = nullptr);
// Writes `image` as a BMP to an open `device`, as save_picture does; false when a write
// fails, with the device's reason.
bool write_picture(const QImage& image, QIODevice& device, QString* reason = nullptr);

}  // namespace zorvek
