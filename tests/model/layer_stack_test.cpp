/*
 * Checks how a stack's five layers are numbered and how a layer behaves while it is plain, that
 * is, has a colour but no image. Reads are tested by running the same operation on two stacks that
 * differ only in whether layer 2 is plain or a filled image, then comparing the pictures that come
 * out. Writes are tested by following one layer from plain, through reserved memory, to its first
 * painted pixel and back to plain. Each test resizes its stack before using the bitmaps, since
 * that sets their area.
 */
#include "model/layer_stack.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>

#include "copy/copy_picture.h"
#include "model/compositor.h"
#include "model/picture_size.h"
#include "platform/blit.h"

namespace zorvek {
namespace {

TEST(LayerStack, SlotsAreNumberedOneToFive) {
  LayerStack stack;
  const LayerStack& view = stack;
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    // Comparing addresses shows that slot() refers to the stored element, not a copy: slot(1) is
    // layer_slots[0] and slot(5) is layer_slots[4].
    EXPECT_EQ(&stack.slot(k), &stack.layer_slots[std::size_t(k - 1)]);
    EXPECT_EQ(&view.slot(k), &stack.layer_slots[std::size_t(k - 1)]);
  }
}

TEST(LayerStack, SlotOutsideOneToFiveThrows) {
  LayerStack stack;
  const LayerStack& view = stack;
  // 0 and 6 sit just outside the range. INT_MIN needs the range check to come before the
  // subtraction, because k - 1 would overflow there.
  for (int k : {0, 6, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(k);
    EXPECT_THROW(stack.slot(k), std::out_of_range);
    EXPECT_THROW(view.slot(k), std::out_of_range);
  }
}

TEST(LayerStack, LayersStartPlainAndStayPlainWhenResized) {
  LayerStack stack;
  ASSERT_TRUE(resize_picture(stack, QSize(300, 200)));
  // A layer's area is 4 less than the picture each way, so 4000 by 3000 gives 3996 by 2996.
  ASSERT_TRUE(resize_picture(stack, QSize(4000, 3000)));
  for (const LayerSlot& slot : stack.layer_slots) {
    EXPECT_TRUE(slot.bitmap.plain());
    EXPECT_TRUE(slot.bitmap.image().isNull());
    EXPECT_EQ(slot.bitmap.area(), QSize(3996, 2996));
  }
  // The size asked about need not be the current one. An image for a single layer would take 4996
  // * 4996 * 4 = 99,840,064 more bytes, so counting even one would fail this.
  EXPECT_EQ(picture_bytes(stack, QSize(5000, 5000)), 4998LL * 4998 * 4);  // the canvas only
}

// Every reader of a layer sees a plain layer as an image of its colour: the same picture
// with layer 2 plain and with layer 2 an image of that colour, read alike.
TEST(LayerStack, APlainLayerReadsAsAnImageOfItsColour) {
  LayerStack plain;
  // Layers become 70 by 50 and the canvas 72 by 52; the rectangles and points below are chosen
  // against those edges.
  ASSERT_TRUE(resize_picture(plain, QSize(74, 54)));
  LayerSlot& p1 = plain.slot(1);
  p1.bitmap.box_fill(QPointF(3, 4), QPointF(30, 20), 0x00204080);
  LayerSlot& p2 = plain.slot(2);
  p2.bitmap.set_back_colour(0x00336699);
  p2.bitmap.make_plain();
  ASSERT_TRUE(p2.bitmap.plain());
  LayerStack held = plain;
  QImage filled(p2.bitmap.area(), QImage::Format_RGB32);
  filled.fill(resolve(Colour(0x00336699)));
  held.slot(2).bitmap.replace_image(filled);
  // Without this the comparisons could pass by reading two plain layers.
  ASSERT_FALSE(held.slot(2).bitmap.plain());

  struct Case {
    const char* name;
    std::function<QImage(LayerStack&)> read;
  };
  // The canvas composed with layer 2 shown in `frame`, at `opacity` or keyed by `key`.
  const auto composed = [](Frame frame, int opacity, std::optional<Colour> key) {
    // Captured by value, because the reader runs after composed has returned and its parameters
    // are gone.
    return [=](LayerStack& s) {
      LayerSlot& slot = s.slot(2);
      slot.preview = 1;
      slot.frame = frame;
      slot.opacity = opacity;
      slot.transparent = key ? 1 : 0;
      if (key) slot.key = *key;
      compose_canvas(s);
      return s.canvas.image().copy();
    };
  };
  const auto surface_of = [](QSize size) { return Surface(size, BorderKind::none, 0x00010203); };
  const Case cases[] = {
      {"composed over the canvas", composed({0, 0, 72, 52}, 255, {})},
      {"composed stretched, half off the canvas", composed({-13.5f, 7, 31, 90}, 120, {})},
      {"composed shrunk", composed({20, 10, 3, 2}, 200, {})},
      {"composed with a negative width", composed({40, 10, -20, 30}, 255, {})},
      {"keyed by its colour", composed({5, 5, 60, 40}, 255, Colour(0x00336699))},
      {"keyed by another colour", composed({5, 5, 60, 40}, 255, Colour(0x00FFFFFF))},
      {"thumbnail",
       [&](LayerStack& s) {
         Surface thumb = surface_of(QSize(49, 41));
         alpha_blend(thumb, thumb.area_rect(), s.slot(2).bitmap, s.slot(2).bitmap.area_rect(),
                     blend_word(255));
         return thumb.image();
       }},
      {"half-blended part",
       [&](LayerStack& s) {
         Surface out = surface_of(QSize(30, 30));
         // The 7 by 40 source is widened to 25 and squeezed to 17 rows, and its last row, 49, is
         // the layer's last.
         alpha_blend(out, QRect(2, 3, 25, 17), s.slot(2).bitmap, QRect(10, 10, 7, 40),
                     blend_word(128));
         return out.image();
       }},
      {"unscaled copy reaching past it",
       [&](LayerStack& s) {
         Surface out = surface_of(QSize(40, 40));
         // From (50, 20) the layer has only 20 columns and 30 rows left of the 60 by 60 asked for,
         // and the target's first five columns fall off its left edge.
         bit_blt(out, -5, 3, 60, 60, s.slot(2).bitmap, 50, 20);
         return out.image();
       }},
      {"keyed copy reaching past it",
       [&](LayerStack& s) {
         Surface out = surface_of(QSize(40, 40));
         transparent_blt(out, QRect(0, 0, 40, 40), s.slot(2).bitmap, QRect(60, 30, 40, 40),
                         0x00000000);
         return out.image();
       }},
      {"copy frame region",
       [&](LayerStack& s) { return frame_region(s.slot(2).bitmap, {60, 40, 30, 30}); }},
      {"copied into the holder",
       [&](LayerStack& s) {
         CopyHolder holder;
         copy_region(s.slot(2).bitmap, {10, 10, 20, 15}, holder);
         return holder.image.image();
       }},
      {"pixels", [&](LayerStack& s) { return s.slot(2).bitmap.pixels(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh copies for every case, since the composing readers change the slot's frame, opacity
    // and key.
    LayerStack a = plain, b = held;
    const QImage from_plain = c.read(a);
    const QImage from_image = c.read(b);
    // Two null images compare equal, so a reader that returned nothing would otherwise pass.
    ASSERT_FALSE(from_image.isNull());
    EXPECT_EQ(from_plain, from_image);
    EXPECT_TRUE(a.slot(2).bitmap.plain());  // reading gave it no image
  }
  // (69, 49) is the last pixel inside; (70, 10) and (-1, 3) lie just outside, where both forms
  // must still agree.
  for (const QPoint p : {QPoint(0, 0), QPoint(69, 49), QPoint(70, 10), QPoint(-1, 3)})
    EXPECT_EQ(p2.bitmap.pixel(p), held.slot(2).bitmap.pixel(p)) << p.x() << "," << p.y();
}

// The first write gives a plain bitmap its image, of its colour, before the write; a
// replacement before any write lets a held image go unused.
TEST(LayerStack, APlainLayerTakesItsImageAtItsFirstWrite) {
  LayerStack stack;
  ASSERT_TRUE(resize_picture(stack, QSize(64, 44)));
  Surface& b = stack.slot(3).bitmap;
  b.pen.draw_width = 1;
  b.line(QPointF(-20, -20), QPointF(-10, -10));  // nothing inside: still plain
  EXPECT_TRUE(b.plain());
  b.cls();
  EXPECT_TRUE(b.plain());
  // Holding reserves the memory only: image() stays null until pset writes.
  ASSERT_TRUE(hold_pixels(b));
  EXPECT_TRUE(b.plain());
  EXPECT_TRUE(b.image().isNull());
  b.pset(QPointF(5, 6), 0x000000FF);
  EXPECT_FALSE(b.plain());
  QImage expected(b.area(), QImage::Format_RGB32);
  expected.fill(resolve(kCaptionText));
  expected.setPixel(5, 6, resolve(Colour(0x000000FF)));
  EXPECT_EQ(b.image(), expected);

  b.cls_replacing();
  EXPECT_TRUE(b.plain());
  // A refusal makes hold_pixels return false and leaves nothing reserved, so the next call has to
  // ask again.
  EXPECT_FALSE(hold_pixels(b, [](std::int64_t) { return false; }));
  EXPECT_FALSE(b.holds_pixels());
  std::int64_t asked = 0;
  EXPECT_TRUE(hold_pixels(b, [&](std::int64_t bytes) {
    asked = bytes;
    return true;
  }));
  EXPECT_EQ(asked, 60 * 40 * 4);
  EXPECT_TRUE(hold_pixels(b, [](std::int64_t) { return false; }));  // held: nothing asked
}

}  // namespace
}  // namespace zorvek
