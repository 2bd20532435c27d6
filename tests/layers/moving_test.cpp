// The frame drag rules on plain numbers: moving keeps the size and seats the handle 10
// in, resizing follows the handle with the 20-pixel minimum and leaves it 9 in, all in
// single precision; and a drag recomposes only the frame's old and new rectangles.
#include "layers/moving.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/geometry.h"
#include "model/canvas_composer.h"
#include "model/compositor.h"
#include "support/frame_print.h"

namespace zorvek {
namespace {

struct Case {
  const char* what;
  Frame frame;
  Handle handle;
  float x, y, gx, gy;
  Frame frame_after;
  Handle handle_after;
};

TEST(MoveFrame, KeepsTheGrabUnderThePointerAndSeatsTheHandle) {
  const Case cases[] = {
      {"drag by (12, -5)", {50, 40, 200, 100}, {0, 0}, 17, 3, 5, 8,
       {62, 35, 200, 100}, {252, 125}},
      {"all 0 seats the handle only", {0, 0, 864, 550}, {0, 0}, 0, 0, 0, 0,
       {0, 0, 864, 550}, {854, 540}},
      {"after a resize the handle steps one pixel left", {50, 40, 109, 100}, {150, 130},
       0, 0, 0, 0, {50, 40, 109, 100}, {149, 130}},
      {"fractional grab", {10, 10, 100, 100}, {0, 0}, 5, 0, 1.0f / 3, 0,
       {14.666667f, 10, 100, 100}, {104.666667f, 100}},
      // 2^24 + 1 is not a single-precision number: a one-pixel drag is lost there.
      {"single precision", {16777216, 0, 10, 10}, {0, 0}, 1, 0, 0, 0,
       {16777216, 0, 10, 10}, {16777216, 0}},
      {"far off the canvas", {50, 40, 200, 100}, {0, 0}, -100000, 7, 0, 7,
       {-99950, 40, 200, 100}, {-99760, 130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f = c.frame;
    Handle h = c.handle;
    move_frame(c.x, c.y, c.gx, c.gy, f, h);
    EXPECT_EQ(f, c.frame_after);
    EXPECT_EQ(h, c.handle_after);
  }
}

TEST(ResizeFrame, FollowsTheHandleWithAMinimumOfTwenty) {
  // A frame at left 50, top 40 whose handle sits at (140, 130); the pointer grabbed it at
  // (4, 4) and is moved so the handle lands where each case says.
  const Frame f0{50, 40, 100, 100};
  const Handle h0{140, 130};
  auto to = [](float left, float top) { return std::pair{4 + left - 140, 4 + top - 130}; };
  const struct {
    const char* what;
    float handle_left, handle_top;
    Frame frame_after;
    Handle handle_after;
  } cases[] = {
      {"to left 55: narrowest", 55, 130, {50, 40, 20, 100}, {61, 130}},
      {"to left 62, not beyond left + 12", 62, 130, {50, 40, 20, 100}, {61, 130}},
      {"to left 63", 63, 130, {50, 40, 22, 100}, {63, 130}},
      {"left of the frame", -300, 130, {50, 40, 20, 100}, {61, 130}},
      {"above the top edge", 140, 30, {50, 40, 99, 20}, {140, 50}},
      {"to top 52", 140, 52, {50, 40, 99, 20}, {140, 50}},
      {"to top 53", 140, 53, {50, 40, 99, 23}, {140, 53}},
      {"larger, 9 in from the right", 300, 250, {50, 40, 259, 220}, {300, 250}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f = f0;
    Handle h = h0;
    const auto [x, y] = to(c.handle_left, c.handle_top);
    resize_frame(x, y, 4, 4, f, h);
    EXPECT_EQ(f, c.frame_after);
    EXPECT_EQ(h, c.handle_after);
  }
}

TEST(ResizeFrame, ComparesAndMeasuresInSinglePrecision) {
  // 0.3 + 12 rounds up to the handle's 12.3 in single precision, so the handle is not
  // beyond left + 12 (in double it would be, giving a width of 21.0000002).
  Frame f{0.3f, 0.3f, 100, 100};
  Handle h{12.3f, 12.3f};
  resize_frame(0, 0, 0, 0, f, h);
  EXPECT_EQ(f, (Frame{0.3f, 0.3f, 20, 20}));
  EXPECT_EQ(h, (Handle{11.2999992f, 10.2999992f}));
}

TEST(ResizeFrame, WholePixelSizesAreTwentyOrAtLeastTwentyTwoByTwentyThree) {
  for (int d = -40; d <= 40; ++d) {
    SCOPED_TRACE(d);
    Frame f{50, 40, 100, 100};
    Handle h{140, 130};
    // Drag the handle so its corner lands d pixels right of and below the frame's.
    resize_frame(float(50 + d), float(40 + d), 140, 130, f, h);
    EXPECT_EQ(f.left, 50);
    EXPECT_EQ(f.top, 40);
    EXPECT_TRUE(f.width == 20 || f.width >= 22) << f.width;
    EXPECT_TRUE(f.height == 20 || f.height >= 23) << f.height;
    EXPECT_EQ(f.width == 20, d <= 12);
    EXPECT_EQ(f.height == 20, d <= 12);
  }
}

TEST(BringBackFrame, MovesOnlyAFrameOutOfReachByTheLeastWholePixelsThatSeatItsHandleInside) {
  const QSize canvas(862, 548);  // the start-up canvas's drawing area
  const struct {
    const char* what;
    QSize area;
    Frame frame;
    Handle handle;
    Frame frame_after;
    Handle handle_after;
  } cases[] = {
      // One column of it on the canvas: reachable, left as it is, its handle too.
      {"reaching in by a pixel", canvas, {-399, 50, 400, 300}, {5, 700},
       {-399, 50, 400, 300}, {5, 700}},
      {"off the left", canvas, {-500, 50, 400, 300}, {0, 0}, {-390, 50, 400, 300}, {0, 340}},
      {"off the bottom right", canvas, {900, 600, 400, 300}, {0, 0},
       {463, 249, 400, 300}, {853, 539}},
      // A handle left far from its frame (a new picture does not re-seat it) is seated.
      {"its handle inside but not at the frame", canvas, {-500, 50, 400, 300}, {100, 100},
       {-390, 50, 400, 300}, {0, 340}},
      // 99 pixels back would seat the handle at 91.5, which rounds to 92: one more.
      {"a half rounding the other way", {100, 100}, {150.5f, 10, 50, 50}, {0, 0},
       {50.5f, 10, 50, 50}, {90.5f, 50}},
      // Single precision holds -1e9 + 390 only to 64 pixels: the shift is settled again.
      {"far off", canvas, {-1e9f, 20, 400, 300}, {0, 0}, {-390, 20, 400, 300}, {0, 310}},
      {"very far off", canvas, {3e30f, -3e30f, 20, 20}, {0, 0}, {843, -10, 20, 20}, {853, 0}},
      // Single precision steps this frame's left edge by 16 pixels: its handle cannot
      // land on the places 0 to 2 that an 11-pixel-wide canvas leaves it, so it comes
      // back as near as it can with the frame reaching in (found by the soak run).
      {"a frame too large to seat exactly", {11, 770}, {-137942288, -13486, 137942288, 14257},
       {0, 0}, {-137942272, -13486, 137942288, 14257}, {6, 761}},
      // Labels are placed at most 2^30 pixels out (geometry.h): this frame, 5e9 high
      // from 5e9 above the canvas, shows as ending at its top, and no place of its
      // handle helps. It comes down until its label reaches in (single precision steps
      // its top by 64 pixels there); across it already reaches and stays.
      {"a frame beyond the labels' range", {942, 58}, {-1063304448, -5e9f, 1063305408, 5e9f + 300},
       {0, 0}, {-1063304448, -1073741760, 1063305408, 5000000512}, {950, 3926258688}},
      // A 3 x 3 canvas (the smallest new picture): the handle against its right and
      // bottom edges, the frame reaching over the whole canvas.
      {"a canvas smaller than the handle", {3, 3}, {30.5f, 40, 5, 5}, {0, 0},
       {-1.5f, -1, 5, 5}, {-6.5f, -6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f = c.frame;
    Handle h = c.handle;
    EXPECT_EQ(bring_back_frame(c.area, f, h), !(c.frame == c.frame_after));
    EXPECT_EQ(f, c.frame_after);
    EXPECT_EQ(h, c.handle_after);
    EXPECT_TRUE(pixel_rect(f.left, f.top, f.width, f.height).intersects(QRect(QPoint(), c.area)));
  }
  // Nothing can be done with a frame that is not a number.
  Frame f{std::nanf(""), 0, 100, 100};
  Handle h{1, 2};
  EXPECT_FALSE(bring_back_frame(canvas, f, h));
  EXPECT_EQ(h, (Handle{1, 2}));
}

TEST(FrameDrag, RecomposesTheOldAndNewFrameRectanglesOnly) {
  LayerStack stack;
  stack.canvas.set_outer_size(QSize(402, 302));
  for (auto& s : stack.layer_slots) {
    s.bitmap.set_outer_size(QSize(402, 302));
    s.frame = {0, 0, 402, 302};
  }
  stack.slot(2).preview = 1;
  LayerSlot& slot = stack.slot(1);
  slot.bitmap.box_fill(QPointF(0, 0), QPointF(200, 100), 0x000000FF);
  slot.frame = {50.5f, 40, 100, 80};
  CanvasComposer composer;
  composer.compose(stack);

  const struct {
    const char* what;
    bool resize;
    float x, y;
    QRect redrawn;
  } steps[] = {
      // Old 50.5 rounds to 50, new 57.5 to 58.
      {"drag by (7, 5)", false, 9, 6, QRect(50, 40, 108, 85)},
      {"resize larger", true, 40, 30, QRect(58, 45, 137, 109)},
      // -44.5 rounds to -44; what lies off the canvas is not redrawn.
      {"drag partly off the canvas", false, -100, -100, QRect(0, 0, 195, 154)},
      {"drag wholly off", false, -1000, 0, QRect(0, 0, 93, 53)},
      {"and back", false, 1004, 2, QRect(0, 0, 93, 53)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    const QRect old = pixel_rect(slot.frame.left, slot.frame.top, slot.frame.width,
                                 slot.frame.height);
    if (s.resize)
      resize_frame(s.x, s.y, 2, 1, slot.frame, slot.handle);
    else
      move_frame(s.x, s.y, 2, 1, slot.frame, slot.handle);
    const QRect now = pixel_rect(slot.frame.left, slot.frame.top, slot.frame.width,
                                 slot.frame.height);
    const QRect redrawn = composer.compose(stack);
    EXPECT_EQ(redrawn, (old | now) & stack.canvas.image().rect());
    EXPECT_EQ(redrawn, s.redrawn);
    LayerStack full = stack;
    compose_canvas(full);
    EXPECT_TRUE(stack.canvas.image() == full.canvas.image());
  }
  EXPECT_EQ(slot.frame, (Frame{-44.5f, -56, 137, 109}));  // where it was before leaving
}

}  // namespace
}  // namespace zorvek
