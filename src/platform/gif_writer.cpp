/*
 * Reduces the image to a palette and streams it through giflib into the caller's device. The
 * format fixes the order: screen descriptor with the colour table, transparency extension if
 * needed, image descriptor, rows, trailer. After a failure the ok flag skips the remaining output
 * steps, while the colour map and the giflib handle are still released.
 */
#include "platform/gif_writer.h"

#include <gif_lib.h>

#include <vector>

#include "platform/colour_reduction.h"

namespace zorvek {

namespace {

// giflib calls this for its output; a short count, or -1 from the device, becomes 0, which giflib
// takes as a failed write.
int write_to_device(GifFileType* gif, const GifByteType* data, int size) {
  auto* device = static_cast<QIODevice*>(gif->UserData);
  const qint64 n = device->write(reinterpret_cast<const char*>(data), size);
  return n == size ? size : 0;
}

QString gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

}  // namespace

bool write_gif(const QImage& image, QIODevice& device, QString* error) {
  if (image.isNull()) return false;
  ColourReduction colours(image);
  const std::vector<QRgb>& palette = colours.palette();

  // A GIF colour table has a power of two entries, at least 2.
  int size = 2;
  while (size < int(palette.size())) size *= 2;
  // Five colours give size 8, and the last three entries stay black.
  std::vector<GifColorType> table(std::size_t(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i)
    table[i] = GifColorType{GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])),
                            GifByteType(qBlue(palette[i]))};

  int code = 0;
  GifFileType* gif = EGifOpen(&device, write_to_device, &code);
  if (!gif) {
    if (error) *error = gif_error(code);
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(size, table.data());
  bool ok = map != nullptr;
  // The version goes out in the header together with the screen descriptor, so it must be set
  // first.
  if (colours.transparent_index() >= 0) EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK;
  if (ok && colours.transparent_index() >= 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.DelayTime = 0;
    control.TransparentColor = colours.transparent_index();
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(std::size_t(image.width()));
  for (int y = 0; ok && y < image.height(); ++y) {
    colours.map_next_row(row.data());
    ok = EGifPutLine(gif, row.data(), image.width()) == GIF_OK;
  }
  // Read before the close below, which frees gif; a failed colour map leaves Error at 0, hence the
  // memory code.
  if (!ok) code = gif->Error != 0 ? gif->Error : E_GIF_ERR_NOT_ENOUGH_MEM;
  GifFreeMapObject(map);
  // Writes the trailer, and frees the file whatever happens.
  int close_code = 0;
  if (EGifCloseFile(gif, &close_code) != GIF_OK && ok) {
    ok = false;
    code = close_code;
  }
  if (!ok && error) *error = gif_error(code);
  return ok;
}

}  // namespace zorvek
