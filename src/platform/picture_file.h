#pragma once
#include <QImage>
#include <QString>
#include <vector>

#include "platform/picture_decode.h"

namespace zorvek {

// The largest picture the program takes in: 16384 x 16384 at 4 bytes a pixel.
constexpr int kMaxPictureSide = 16384;
// Qt's image allocation limit (in MB) that lets the largest picture through.
constexpr int kPictureAllocationLimitMb =
    int((qint64(kMaxPictureSide) * kMaxPictureSide * 4) >> 20);

// Raises Qt's image allocation limit (256 MB by default, for the whole process) to fit the
// largest picture. Called once at start-up, before any picture is read.
void set_picture_allocation_limit();

// The picture in `path`, as decode_picture (platform/picture_decode.h) reads it, or a
// null image when the file is refused or the read is stopped: only regular files are
// opened (a directory, a FIFO or a device is refused without being waited on), and the
// content is decoded by the picture reader, a program of its own, in a process that is
// killed when it runs out of time or memory or when the user cancels (see
// picture_wait.h). So no file can keep the program from answering or take its memory:
// the decoders meet the file only in that process, and its answer is checked before any
// of it is taken (on a system other than Unix no picture opens). Pictures keep their
// alpha (ARGB32) when they have one, else RGB32.
QImage load_picture(const QString& path);

// `path` opened for reading (close-on-exec) when it is a regular file, decided from the
// opened file itself without waiting on a FIFO or a device: its descriptor, or -1.
int open_regular_file(const QString& path);

// A picture file's content that is no file of its own (a layer inside a layered file):
// written here in parts, then decoded exactly as load_picture decodes a file, by the
// picture reader in its own process under the same limits. The content is held in a
// memory file, outside the program's heap, and goes with the object.
class PictureBytes {
 public:
  PictureBytes();
  ~PictureBytes();
  PictureBytes(const PictureBytes&) = delete;
  PictureBytes& operator=(const PictureBytes&) = delete;

  // Adds `size` bytes; false once a write failed or no memory file could be had (then
  // load gives nothing).
  bool append(const char* data, qint64 size);
  qint64 size() const { return size_; }
  // The picture, as load_picture gives it; `label` names the read to the PictureWait.
  QImage load(const QString& label);
  // Each of `pictures` as load gives it, up to `at_once` reader processes at a time; the
  // PictureWait sees one read under `label`, and its cancel gives every one back null.
  static std::vector<QImage> load_all(const std::vector<PictureBytes*>& pictures,
                                      const QString& label, int at_once);
  // The picture decoded in this process by decode_picture under `budget` (for a fuzz
  // target, whose own limits judge the decoders): no reader process, no PictureWait.
  QImage decode_here(const DecodeBudget& budget = {});

 private:
  int fd_ = -1;
  qint64 size_ = 0;
  bool failed_ = false;
};

// The bounds of one picture read.
struct PictureReadLimits {
  qint64 time_ms = 30000;
  // What the decode may hold (decode_picture's budget); the reader process may map that
  // and its program, no more.
  qint64 decode_bytes = kDecodeLimitBytes;
  // -1: what the system has free, read at each open.
  qint64 available_bytes = -1;
};
void set_picture_read_limits(const PictureReadLimits& limits);
PictureReadLimits picture_read_limits();

// The picture reader program. By default "zorvek-reader" beside the running program, or
// where an install puts it (libexec/zorvek beside bin); tests name the one they built.
// Without one no picture opens.
void set_picture_reader(const QString& program);
QString picture_reader();

// The kinds of file a picture is written as.
enum class PictureFormat { bmp, jpeg, gif, icon, tiff, png };
// The quality JPEG files are written at: no loss the eye sees in a photo, a tenth of the
// BMP's size.
constexpr int kJpegQuality = 92;
// The largest picture an icon file holds, a side.
constexpr int kMaxIconSide = 256;

// Why a file of `format` cannot hold `image`, in words for the user; empty when it can.
// Only an icon refuses a picture: one larger than 256 a side (it is not scaled down).
QString picture_refusal(const QImage& image, PictureFormat format);

// Writes `image` as a file of `format` at `path` through a QSaveFile: on any failure
// nothing is written and an existing file keeps its content. Returns whether the file
// was written; when it was not, `reason` (if given) says why, in the system's words
// ("Permission denied", "No space left on device") or picture_refusal's. JPEG at
// kJpegQuality; GIF in at most 256 colours (gif_writer.h); TIFF with lossless LZW
// compression; BMP, PNG and icon files hold the picture exactly. Formats without alpha
// take the colours as they are.
bool save_picture(const QImage& image, const QString& path, PictureFormat format,
                  QString* reason = nullptr);
// As a BMP.
bool save_picture(const QImage& image, const QString& path, QString* reason = nullptr);
// Writes `image` as a file of `format` to an open `device`, as save_picture does; false
// when the format refuses the picture or a write fails, with the reason.
bool write_picture(const QImage& image, QIODevice& device, PictureFormat format,
                   QString* reason = nullptr);
// As a BMP.
bool write_picture(const QImage& image, QIODevice& device, QString* reason = nullptr);

}  // namespace zorvek
