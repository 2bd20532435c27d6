#pragma once
// Writing a picture as a GIF file, through giflib.
#include <QIODevice>
#include <QImage>
#include <QString>

namespace zorvek {

// Writes `image` to `device` as a GIF of one picture in at most 256 colours (see
// ColourReduction: its own colours when it has no more, else a palette chosen for it,
// with error diffusion). In a picture with alpha, pixels under half opacity become the
// GIF's transparent colour. False when the image is null or the device refuses a write;
// then `error` (if given) holds giflib's account of it.
bool write_gif(const QImage& image, QIODevice& device, QString* error = nullptr);

}  // namespace zorvek
