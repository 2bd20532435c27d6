// The compositor's named cases on small canvases.
#include <gtest/gtest.h>

#include <QImage>
#include <limits>

#include "platform/colour.h"
#include "model/compositor.h"
#include "model/layer_stack.h"

namespace zorvek {
namespace {

// The alpha byte is 0xFF in each constant because pixel() gives back opaque colours from an RGB32
// image, so a value with zero alpha would not compare equal.
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kPicture = 0xFF336699u;

// The start-up state at a small size: bitmaps and frames as large as the canvas, slot 1
// shown at full opacity.
void start_up(LayerStack& stack, int outer_width, int outer_height) {
  stack.canvas.set_outer_size(QSize(outer_width, outer_height));
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    // The same outer size gives images of different sizes: 20 x 12 makes an 18 x 10 canvas but a
    // 16 x 8 bitmap, so a start-up bitmap is slightly stretched over its frame.
    slot.bitmap.set_outer_size(QSize(outer_width, outer_height));
    slot.frame = {0, 0, float(outer_width), float(outer_height)};
  }
  stack.slot(1).preview = 1;
}

// QImage treats images of different size or format as unequal, so whole-canvas comparisons need
// this to be RGB32 like the canvas. A new QImage holds undefined pixels until fill sets them.
QImage uniform(QSize size, QRgb colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

void fill(Surface& s, QRgb colour) { s.image_for_write().fill(colour); }

// The tests' own reference for blending s over d at opacity a, 0 to 255, one channel at a time.
// Adding 127 before the division rounds to nearest: 0xFF over 0x33 at 170 gives 43350 + 4335 =
// 47685, which over 255 is 187, or 0xBB. The result is opaque whatever alpha s and d carry.
QRgb mix(QRgb s, QRgb d, int a) {
  QRgb r = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int t = int((s >> shift) & 0xFF) * a + int((d >> shift) & 0xFF) * (255 - a);
    r |= QRgb((t + 127) / 255) << shift;
  }
  return r;
}

TEST(Compositor, BlankStartUpStackIsUniformlyWhite) {
  LayerStack stack;
  start_up(stack, 20, 12);
  compose_canvas(stack);
  EXPECT_EQ(stack.canvas.image(), uniform(QSize(18, 10), kWhite));
}

TEST(Compositor, BackgroundShowsThroughSlotOneAtOpacity170) {
  LayerStack stack;
  start_up(stack, 20, 12);
  stack.background = uniform(QSize(18, 10), kPicture);
  stack.slot(1).opacity = 170;
  compose_canvas(stack);
  const QImage& c = stack.canvas.image();
  // White at two thirds over 0x33, 0x66, 0x99.
  EXPECT_EQ(c.pixel(5, 5), 0xFFBBCCDDu);
  EXPECT_EQ(c.pixel(1, 1), 0xFFBBCCDDu);
  EXPECT_EQ(c.pixel(17, 9), 0xFFBBCCDDu);
  // Column 0 and row 0 keep the back colour under slot 1.
  EXPECT_EQ(c.pixel(0, 5), kWhite);
  EXPECT_EQ(c.pixel(5, 0), kWhite);
}

// A keyed slot ignores its opacity: pixels equal to the key let the background through, and the
// others are drawn solid, even at opacity 0.
TEST(Compositor, KeyedSlotShowsTheBackgroundWhereItIsStillWhite) {
  for (int opacity : {0, 128, 255}) {
    LayerStack stack;
    start_up(stack, 20, 12);
    stack.background = uniform(QSize(18, 10), kPicture);
    stack.slot(1).preview = 0;
    LayerSlot& two = stack.slot(2);
    two.preview = 1;
    two.transparent = 1;
    two.key = 0x00FFFFFFu;
    two.opacity = opacity;
    QImage& bitmap = two.bitmap.image_for_write();  // 16 x 8, still white
    for (int y = 2; y <= 4; ++y) {
      for (int x = 2; x <= 4; ++x) bitmap.setPixel(x, y, kRed);
    }
    compose_canvas(stack);
    const QImage& c = stack.canvas.image();
    // The 16 x 8 bitmap is stretched over a 20 x 12 frame, so canvas (3, 4) samples inside the red
    // square, while the two points below sample bitmap pixels that are still white.
    EXPECT_EQ(c.pixel(3, 4), kRed) << "opacity " << opacity;
    EXPECT_EQ(c.pixel(10, 8), kPicture) << "opacity " << opacity;
    EXPECT_EQ(c.pixel(16, 2), kPicture) << "opacity " << opacity;
  }
}

TEST(Compositor, SystemColourKeyMatchesWhite) {
  LayerStack stack;
  start_up(stack, 20, 12);
  stack.background = uniform(QSize(18, 10), kPicture);
  // The key has to be resolved to a real colour before it is compared. Taken as a plain number it
  // would equal no white pixel, and the slot would cover the picture.
  stack.slot(1).transparent = 1;  // key still the system colour 0x80000009
  compose_canvas(stack);
  EXPECT_EQ(stack.canvas.image().pixel(8, 5), kPicture);
}

TEST(Compositor, FrameAtHalfWidthShowsTheWholeBitmapSqueezed) {
  LayerStack stack;
  start_up(stack, 18, 6);  // canvas 16 x 4, bitmap 14 x 2
  LayerSlot& one = stack.slot(1);
  one.bitmap.set_outer_size(QSize(20, 8));  // 16 x 4
  QImage& bitmap = one.bitmap.image_for_write();
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) bitmap.setPixel(x, y, qRgb(x * 10, 0, 0));
  }
  one.frame.width = 9;
  compose_canvas(stack);
  // Bitmap column for each frame column, x * 15 / 8 rounded to nearest, so both end columns are
  // shown: 1 gives 1.875 and so 2, 8 gives 15. Scaling by 16 / 9 and truncating would stop at
  // column 14.
  const int columns[] = {0, 2, 4, 6, 8, 9, 11, 13, 15};
  const QImage& c = stack.canvas.image();
  for (int x = 0; x < 9; ++x) EXPECT_EQ(c.pixel(x, 0), qRgb(columns[x] * 10, 0, 0)) << x;
  for (int x = 9; x < 16; ++x) EXPECT_EQ(c.pixel(x, 0), kWhite) << x;
}

TEST(Compositor, FramePositionsRoundHalfToEven) {
  struct Case {
    float left;
    int x;
  };
  // The ties tell the rounding rules apart: half-up would put 10.5 at 11 and 12.5 at 13, while
  // truncation would put 11.5 at 11. The values 10.49 and 10.51 check that only exact halves go to
  // the even side.
  const Case cases[] = {{10.5f, 10}, {11.5f, 12}, {9.5f, 10}, {12.5f, 12}, {10.49f, 10},
                        {10.51f, 11}, {-0.5f, 0}};
  for (const Case& c : cases) {
    LayerStack stack;
    start_up(stack, 22, 4);
    LayerSlot& one = stack.slot(1);
    one.bitmap.set_outer_size(QSize(5, 5));  // 1 x 1
    fill(one.bitmap, kRed);
    one.frame = {c.left, 0.5f, 1, 1};  // top 0.5 goes to row 0
    compose_canvas(stack);
    const QImage& image = stack.canvas.image();
    for (int x = 0; x < image.width(); ++x) {
      EXPECT_EQ(image.pixel(x, 0), x == c.x ? kRed : kWhite) << "left " << c.left << " x " << x;
    }
    // The canvas is two rows high, so this catches a top of 0.5 rounded up to row 1.
    EXPECT_EQ(image.pixel(c.x, 1), kWhite);
  }
}

TEST(Compositor, OnlySlotsWithPreviewOneAreDrawnInOrder) {
  LayerStack stack;
  start_up(stack, 8, 6);
  const QRgb colours[] = {0xFF102030u, 0xFFF0E0D0u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF00FFu};
  const int previews[] = {1, 0, 1, 0, 1};
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    fill(slot.bitmap, colours[k - 1]);
    slot.preview = previews[k - 1];
    slot.opacity = 128;
  }
  compose_canvas(stack);
  // Slot 1 is blended first and slot 5 last, each over the result so far. The red channel goes
  // from 255 to 135, 67 and then 161.
  const QRgb want = mix(colours[4], mix(colours[2], mix(colours[0], kWhite, 128), 128), 128);
  EXPECT_EQ(stack.canvas.image().pixel(3, 2), want);
  // Confirms that the colours chosen depend on the order; drawn in reverse, red would end at 71
  // instead of 161.
  EXPECT_NE(want, mix(colours[0], mix(colours[2], mix(colours[4], kWhite, 128), 128), 128));
}

// Preview is compared with exactly 1, so other nonzero values do not count as shown.
TEST(Compositor, PreviewOtherThanOneIsNotShown) {
  for (int preview : {0, 2, -1}) {
    LayerStack stack;
    start_up(stack, 8, 6);
    fill(stack.slot(1).bitmap, kRed);
    stack.slot(1).preview = preview;
    compose_canvas(stack);
    EXPECT_EQ(stack.canvas.image(), uniform(QSize(6, 4), kWhite)) << preview;
  }
}

TEST(Compositor, NoSlotShownLeavesTheBackgroundOnTheBackColour) {
  LayerStack stack;
  start_up(stack, 104, 12);  // canvas 102 x 10
  stack.slot(1).preview = 0;
  stack.canvas.set_back_colour(rgb_colour(0, 0, 255));
  stack.background = uniform(QSize(100, 10), kPicture);
  compose_canvas(stack);
  const QImage& c = stack.canvas.image();
  // The picture covers x from 1 to 1 + 100 * 104 / 102 and y from 1 to 1 + 10 * 12 / 12.
  EXPECT_EQ(c.pixel(0, 3), 0xFF0000FFu);
  EXPECT_EQ(c.pixel(3, 0), 0xFF0000FFu);
  EXPECT_EQ(c.pixel(1, 1), kPicture);
  // Column 101 is reached only through the stretch: unscaled, a picture 100 wide starting at 1
  // would end after column 100.
  EXPECT_EQ(c.pixel(101, 9), kPicture);
}

TEST(Compositor, FramesOffTheCanvasAreClipped) {
  LayerStack stack;
  start_up(stack, 10, 10);
  LayerSlot& one = stack.slot(1);
  fill(one.bitmap, kRed);
  // On the 8 x 8 canvas the first two frames lie wholly outside. The third runs from -3 up to but
  // not including 2, leaving a 2 x 2 red corner.
  for (const Frame f : {Frame{-100, 0, 50, 8}, Frame{20, 20, 5, 5}, Frame{-3, -3, 5, 5}}) {
    one.frame = f;
    compose_canvas(stack);
    const QImage& c = stack.canvas.image();
    for (int y = 0; y < c.height(); ++y) {
      for (int x = 0; x < c.width(); ++x) {
        const bool inside = x >= f.left && x < f.left + f.width && y >= f.top && y < f.top + f.height;
        EXPECT_EQ(c.pixel(x, y), inside ? kRed : kWhite) << x << "," << y;
      }
    }
  }
}

TEST(Compositor, FramesBeyondIntOrNotANumberDrawNothingOfTheirSlot) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Some edges overflow an int only once summed, as 2e9 + 2e9 does, and -inf + inf is not a
  // number. An infinite width from 0 is dropped as well, not clipped to the canvas.
  const Frame frames[] = {
      {2e9f, 0, 2e9f, 10}, {0, 2e9f, 10, 2e9f}, {-2e9f, -2e9f, 2e9f, 2e9f},
      {nan, 0, 10, 10},    {0, nan, 10, 10},    {0, 0, nan, 10},
      {0, 0, 10, nan},     {-inf, 0, inf, 10},  {0, 0, inf, 10},
  };
  for (const Frame& f : frames) {
    LayerStack stack;
    start_up(stack, 12, 8);
    // Slot 1 is hidden so that the white expected below can only be the canvas's back colour, with
    // no white bitmap in the way.
    stack.slot(1).preview = 0;
    LayerSlot& two = stack.slot(2);
    fill(two.bitmap, kRed);
    two.preview = 1;
    two.frame = f;
    compose_canvas(stack);
    EXPECT_EQ(stack.canvas.image(), uniform(QSize(10, 6), kWhite))
        << f.left << "," << f.top << " " << f.width << "x" << f.height;
  }
}

TEST(Compositor, BackgroundWithAlphaIsBlendedOverTheBackColour) {
  LayerStack stack;
  start_up(stack, 8, 4);  // canvas 6 x 2, outer 8 x 4
  stack.slot(1).preview = 0;
  stack.canvas.set_back_colour(rgb_colour(0, 0, 255));
  QImage picture(6, 2, QImage::Format_ARGB32);  // holder 8 x 4: one pixel per pixel
  // Straight, not premultiplied, colours with alphas at and near both ends of the range, where a
  // rounding slip or a shortcut for 0 or 255 would show.
  const QRgb row[] = {qRgba(255, 255, 255, 0), qRgba(200, 100, 50, 255),
                      qRgba(200, 100, 51, 51), qRgba(0, 255, 0, 128),
                      qRgba(10, 20, 30, 1),    qRgba(90, 80, 70, 254)};
  for (int x = 0; x < 6; ++x) {
    picture.setPixel(x, 0, row[x]);
    picture.setPixel(x, 1, row[x]);
  }
  stack.background = picture;
  compose_canvas(stack);
  const QImage& c = stack.canvas.image();
  const QRgb back = 0xFF0000FFu;
  EXPECT_EQ(c.pixel(0, 1), back);  // column 0 keeps the back colour
  EXPECT_EQ(c.pixel(3, 0), back);  // and so does row 0
  for (int x = 1; x < 6; ++x) {
    // The picture starts at canvas column 1, so canvas column x shows picture column x - 1. Both
    // picture rows are alike, so the row offset does not matter here.
    const QRgb p = row[x - 1];
    EXPECT_EQ(c.pixel(x, 1), mix(p, back, qAlpha(p))) << x;
  }
  // A literal check that does not rely on mix: red 200 * 51 / 255 is 40, green is 20, and blue is
  // (51 * 51 + 255 * 204 + 127) / 255, which truncates to 214.
  EXPECT_EQ(c.pixel(3, 1), qRgb(40, 20, 214));  // (c * 51 + b * 204 + 127) / 255
}

TEST(Compositor, ComposeBumpsTheCanvasGeneration) {
  LayerStack stack;
  start_up(stack, 10, 10);
  const auto before = stack.canvas.generation();
  compose_canvas(stack);
  // Only an increase is required, not a step of one, so a compose may advance the counter more
  // than once.
  EXPECT_GT(stack.canvas.generation(), before);
}

}  // namespace
}  // namespace zorvek
