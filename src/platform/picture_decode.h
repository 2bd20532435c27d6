#pragma once
// Turning the content of a picture file into the program's picture, within bounds of
// memory and of what is read. The picture reader process runs this on every file the
// program opens; the load fuzz target runs it in its own process.
#include <QIODevice>
#include <QImage>

namespace zorvek {

// The most memory one decode may hold at once: the decoder's picture, its working
// memory and the converted copy. The largest picture (1 GiB) fits with room for a
// decoder's tables, not for a second whole-picture buffer.
constexpr qint64 kDecodeLimitBytes = qint64(3) << 29;  // 1.5 GiB

struct DecodeBudget {
  qint64 decode_bytes = kDecodeLimitBytes;
  // What the system can give now, or -1 when unknown (then not checked). A picture
  // whose decode, together with `receiver_bytes_per_pixel` for each of its pixels (the
  // copy the program then holds), needs more is refused.
  qint64 available_bytes = -1;
  qint64 receiver_bytes_per_pixel = 0;
};

// The first picture in `file` (read from its start; its current position is lost), in
// ARGB32 when it has alpha, else RGB32; a null image when it is refused. The format is
// decided by the content. Refused are:
// - files that no reader takes, and formats whose readers here can run without end or
//   hand back memory they never wrote: MNG and JNG animations, Apple icon files;
// - pictures larger than 16384 pixels a side, or that do not say their size before
//   they are decoded;
// - pictures whose decode would need more than the budget (a progressive JPEG keeps
//   every coefficient of the picture until its last scan), and JPEGs whose scans would
//   make the decoder walk the whole picture more than a few dozen times;
// - files that end before the picture they announce (BMP, JPEG, GIF), where "end"
//   is also the most a picture of the announced size can take: 32 MiB of headers and
//   16 bytes a pixel. Nothing past that is read, however long the file is or grows,
//   and before the size is known nothing past the headers' 32 MiB (but in a TIFF,
//   whose directory may come last);
// - pictures whose pixels depend on what the memory held before (checked by decoding
//   twice with different allocator fills where the reader does not draw into a
//   picture made here).
// Pixels a complete file leaves undefined (BMP run-length skips) are black, or the
// first palette colour. An icon file gives its largest picture: the most pixels, then
// the most bits a pixel.
QImage decode_picture(QIODevice& file, const DecodeBudget& budget);

// The memory the system can give now (MemAvailable), -1 when it does not say.
qint64 available_memory();

// The picture reader's answer, in the file the program gives it as descriptor 3: the
// four bytes "ZPIC", then the width, the height and the QImage format (RGB32 or ARGB32)
// as 32-bit little-endian numbers, zeros to byte 64, then the rows from the top, 4
// bytes a pixel. Nothing at all, and exit code 1, for a refusal.
constexpr char kPictureStreamMagic[] = "ZPIC";
constexpr int kPictureStreamHeaderBytes = 64;
constexpr int kPictureAnswerFd = 3;

}  // namespace zorvek
