/*
 * Fills the copy holder and paints from it. copy_region takes pixels from a surface and
 * hold_picture takes a given image, made opaque first; on success both replace the holder's image
 * and set holds_copy, without which paste_region refuses. transfer then derives holder.picture
 * from that image, and it is this picture that paste_region and paint_copy_preview draw.
 */
#include "copy/copy_picture.h"

#include <algorithm>

#include "layers/moving.h"
#include "layers/picture_commands.h"
#include "platform/blit.h"
#include "platform/geometry.h"
#include "platform/picture_file.h"

namespace zorvek {

namespace {

// The scratch transfer from the holder to itself.
void transfer(CopyHolder& holder) {
  holder.picture = transfer_picture(holder.image.image());
  // Taken together with the picture, because CopyFrame::preview compares this number to decide
  // whether to redraw.
  holder.picture_generation = holder.image.generation();
}

}  // namespace

void move_copy_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle) {
  move_frame(x, y, gx, gy, frame, handle);
}

void resize_copy_frame(float x, float y, float gx, float gy, Frame& frame, Handle& handle) {
  resize_frame(x, y, gx, gy, frame, handle);
}

bool copy_region(const Surface& surface, const Frame& frame, CopyHolder& holder) {
  const QRect source = pixel_rect(frame.left, frame.top, frame.width, frame.height);
  // The region at its own size: a plain copy, into an image had before the holder's goes.
  Surface region(source.size(), BorderKind::sunken, kWindowBackground);
  // The null test comes first, so no blend is tried into a region that could not be allocated.
  const bool copied = !region.image().isNull() &&
                      alpha_blend(region, region.image().rect(), surface, source, blend_word(255));
  if (copied) {
    holder.image.replace_image(region.image());
    holder.holds_copy = true;
  }
  // Runs after a failed copy too: the holder's image is then unchanged, and the picture is made
  // from it again.
  transfer(holder);
  return copied;
}

bool hold_picture(CopyHolder& holder, QImage picture) {
  // Each refusal in this function comes before replace_image, so the holder keeps what it had.
  if (picture.isNull() || picture.width() > kMaxPictureSide ||
      picture.height() > kMaxPictureSide)
    return false;
  if (picture.hasAlphaChannel()) {
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) return false;
    // Over white, with the compositor's constant-alpha rounding.
    for (int y = 0; y < picture.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb c = row[x];
        const unsigned a = unsigned(qAlpha(c));
        const auto over_white = [a](int v) {
          // Adding 127 before dividing by 255 rounds to the nearest value. With v = 0 and a = 128
          // this is (0 + 32385 + 127) / 255 = 127; with a = 0 any v gives 255, plain white.
          return int((unsigned(v) * a + 255u * (255u - a) + 127u) / 255u);
        };
        row[x] = qRgb(over_white(qRed(c)), over_white(qGreen(c)), over_white(qBlue(c)));
      }
    }
    // qRgb has set every alpha byte to 255, so the pixels are already valid RGB32 and only the
    // format label changes.
    picture.reinterpretAsFormat(QImage::Format_RGB32);
  } else if (picture.format() != QImage::Format_RGB32) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return false;
  }
  holder.image.replace_image(std::move(picture));
  holder.holds_copy = true;
  transfer(holder);
  return true;
}

QImage frame_region(const Surface& surface, const Frame& frame) {
  return surface.copy_pixels(pixel_rect(frame.left, frame.top, frame.width, frame.height));
}

Frame frame_for_picture(const Frame& place, QSize picture, QSize bounds) {
  const int width = std::clamp(picture.width(), 0, std::max(0, bounds.width()));
  const int height = std::clamp(picture.height(), 0, std::max(0, bounds.height()));
  // Moves the frame back inside the bounds instead of cutting it: with bounds 800 wide and a
  // picture 300 wide, a left of 700 becomes 500. The size was clamped first, so the upper limit
  // fits it.
  const int left = std::clamp(pixel_coord(place.left), 0, std::max(0, bounds.width() - width));
  const int top = std::clamp(pixel_coord(place.top), 0, std::max(0, bounds.height() - height));
  return Frame{float(left), float(top), float(width), float(height)};
}

bool paste_region(Surface& surface, const Frame& frame, CopyHolder& holder) {
  // Without this the first paste would fill the frame's rectangle with the blank holder.
  if (!holder.holds_copy) return false;
  transfer(holder);
  surface.paint_picture(holder.picture, frame.left, frame.top, frame.width, frame.height, 0, 0,
                        holder.image.scale_width(), holder.image.scale_height());
  return true;
}

void paint_copy_preview(const CopyHolder& holder, Surface& frame_bitmap, QSize frame_area) {
  if (holder.picture.isNull()) return;
  const QSize area = holder.image.area();
  // The whole held picture is the source, so it is stretched to the frame's area whatever its
  // proportions.
  frame_bitmap.paint_picture(holder.picture, 1.0 / 15, 1.0 / 15, frame_area.width() + 4.0 / 3,
                             frame_area.height() + 4.0 / 3, 0, 0, area.width(), area.height());
}

}  // namespace zorvek
