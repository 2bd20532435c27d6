// The compositor's fast kernels against a plain per-pixel reference, on every SIMD tier
// this machine can run, over randomized scenes with fixed seeds.
#include <gtest/gtest.h>

#include <QImage>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "platform/blit_kernels.h"
#include "platform/colour.h"
#include "model/compositor.h"
#include "model/layer_stack.h"

namespace zorvek {
namespace {

// ---- Reference: straightforward loops, written apart from the kernels. ----

int nearest_even(float v) {
  // The default floating-point rounding mode rounds halves to even.
  return int(std::nearbyint(double(v)));
}

// Source index for destination index i of a stretch of `from` pixels into `to` pixels.
std::int64_t sample(std::int64_t i, std::int64_t from, std::int64_t to) {
  return ((2 * i + 1) * from) / (2 * to);
}

QRgb blend_reference(QRgb s, QRgb d, int a) {
  QRgb r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int sc = int((s >> shift) & 0xFF), dc = int((d >> shift) & 0xFF);
    const int t = sc * a + dc * (255 - a);
    r |= QRgb((t + 127) / 255) << shift;
  }
  return r;
}

// What a full compose makes of `stack`, for every pixel of `clip` (canvas coordinates).
QImage reference_compose(const LayerStack& stack, const QRect& clip, QImage canvas) {
  const QRect area = clip & canvas.rect();
  const QRgb back = resolve(stack.canvas.back_colour());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) canvas.setPixel(x, y, back);
  }
  if (!stack.background.isNull()) {
    // Pixels with alpha are blended over the back colour by it.
    const bool alpha = stack.background.hasAlphaChannel();
    const QImage bg = stack.background.convertToFormat(alpha ? QImage::Format_ARGB32
                                                             : QImage::Format_RGB32);
    const int wc = stack.canvas.outer_size().width(), hc = stack.canvas.outer_size().height();
    const int wp = bg.width(), hp = bg.height();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const int i = x - 1, j = y - 1;
        if (i < 0 || j < 0 || i >= wc || j >= hc) continue;
        const std::int64_t sx = sample(i, wp + 2, wc), sy = sample(j, hp + 2, hc);
        if (sx >= wp || sy >= hp) continue;
        const QRgb p = bg.pixel(int(sx), int(sy));
        if (!alpha) {
          canvas.setPixel(x, y, p);
        } else {
          const QRgb mixed = blend_reference(p, back, qAlpha(p));
          canvas.setPixel(x, y, 0xFF000000u | mixed);
        }
      }
    }
  }
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const LayerSlot& slot = stack.slot(k);
    if (slot.preview != 1) continue;
    const int dx = nearest_even(slot.frame.left), dy = nearest_even(slot.frame.top);
    const int dw = nearest_even(slot.frame.width), dh = nearest_even(slot.frame.height);
    const QImage& bm = slot.bitmap.pixels();
    const int sw = bm.width(), sh = bm.height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) continue;
    const QRgb key = resolve(slot.key) & 0xFFFFFF;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (x < dx || y < dy || x >= dx + dw || y >= dy + dh) continue;
        const QRgb s = bm.pixel(int(sample(x - dx, sw, dw)), int(sample(y - dy, sh, dh)));
        if (slot.transparent != 0) {
          if ((s & 0xFFFFFF) != key) canvas.setPixel(x, y, s);
        } else {
          canvas.setPixel(x, y, blend_reference(s, canvas.pixel(x, y), slot.opacity));
        }
      }
    }
  }
  return canvas;
}

// ---- Random scenes. ----

QRgb random_colour(std::mt19937& rng, const std::vector<QRgb>& palette) {
  return palette[rng() % palette.size()];
}

void paint_random(QImage& image, std::mt19937& rng, const std::vector<QRgb>& palette) {
  // Blocks of one colour beside single pixels, so keys appear in runs and alone.
  const int block = 1 + int(rng() % 4);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const unsigned seed = unsigned((x / block) * 7919 + (y / block) * 104729);
      const QRgb c = (rng() % 4 == 0) ? random_colour(rng, palette)
                                       : palette[seed % palette.size()];
      image.setPixel(x, y, 0xFF000000u | c);
    }
  }
}

float random_coordinate(std::mt19937& rng, int span) {
  // Whole numbers, halves (to exercise rounding to even) and other fractions.
  const int whole = int(rng() % unsigned(3 * span)) - span;
  switch (rng() % 3) {
    case 0: return float(whole);
    case 1: return float(whole) + 0.5f;
    default: return float(whole) + float(rng() % 100) / 100.0f;
  }
}

float random_size(std::mt19937& rng, int canvas) {
  switch (rng() % 4) {
    case 0: return float(1 + rng() % 9);                 // 1 to 9 pixels
    case 1: return float(1 + rng() % unsigned(canvas));  // up to the canvas
    case 2: return float(canvas + int(rng() % unsigned(2 * canvas)));  // beyond it
    default: return float(rng() % unsigned(4 * canvas)) / 2.0f;  // halves, maybe 0
  }
}

void random_scene(LayerStack& stack, std::mt19937& rng) {
  const int cw = 3 + int(rng() % 70), ch = 2 + int(rng() % 12);
  stack.canvas.set_outer_size(QSize(cw + 2, ch + 2));
  const std::vector<QRgb> palette = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                     0x123456, 0xFEDCBA, 0x808080, 0x7F8081, QRgb(rng() & 0xFFFFFF)};
  stack.canvas.set_back_colour(rng() % 2 ? kWindowBackground : rgb_colour(10, 200, 30));
  stack.background = QImage();
  if (rng() % 2 == 0) {
    // Smaller and larger than the canvas, odd sizes among them; a third with an alpha
    // channel (0 and 255 often, anything between), one in a format that is converted.
    const int kinds = int(rng() % 6);
    QImage bg(1 + int(rng() % unsigned(2 * cw + 10)), 1 + int(rng() % unsigned(2 * ch + 6)),
              kinds < 2 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    paint_random(bg, rng, palette);
    if (kinds < 2) {
      const int alphas[] = {0, 255, 255, 1, 128, 254, int(rng() % 256)};
      for (int y = 0; y < bg.height(); ++y) {
        for (int x = 0; x < bg.width(); ++x) {
          const QRgb c = bg.pixel(x, y) & 0xFFFFFFu;
          bg.setPixel(x, y, c | QRgb(alphas[rng() % 7]) << 24);
        }
      }
      if (kinds == 1) bg = bg.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    stack.background = bg;
  }
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    LayerSlot& slot = stack.slot(k);
    // Bitmaps from 1 pixel to wider than the canvas (zoomed in and out).
    const int bw = 1 + int(rng() % unsigned(rng() % 2 ? 12 : 2 * cw + 20));
    const int bh = 1 + int(rng() % unsigned(rng() % 2 ? 6 : 2 * ch + 6));
    slot.bitmap.set_outer_size(QSize(bw + 4, bh + 4));
    paint_random(slot.bitmap.image_for_write(), rng, palette);
    if (rng() % 4 == 0) {
      // Frame over the whole canvas, as at start-up.
      slot.frame = {0, 0, float(cw + 2), float(ch + 2)};
    } else {
      slot.frame = {random_coordinate(rng, cw), random_coordinate(rng, ch),
                    random_size(rng, cw), random_size(rng, ch)};
    }
    const int flags[] = {0, 1, 1, 1, 2, -1};
    slot.preview = flags[rng() % 6];
    const int transparent[] = {0, 0, 1, 3};
    slot.transparent = transparent[rng() % 4];
    const Colour keys[] = {kCaptionText, from_qrgb(palette[rng() % palette.size()]),
                           rgb_colour(1, 2, 3)};
    slot.key = keys[rng() % 3];
    const int opacities[] = {0, 255, 128, 1, 254, int(rng() % 256)};
    slot.opacity = opacities[rng() % 6];
  }
}

std::string describe(const LayerStack& stack) {
  std::string text = "canvas " + std::to_string(stack.canvas.scale_width()) + "x" +
                     std::to_string(stack.canvas.scale_height());
  if (!stack.background.isNull()) {
    text += " background " + std::to_string(stack.background.width()) + "x" +
            std::to_string(stack.background.height()) +
            (stack.background.hasAlphaChannel() ? " with alpha" : "");
  }
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const LayerSlot& s = stack.slot(k);
    text += "\n slot " + std::to_string(k) + ": preview " + std::to_string(s.preview) +
            " transparent " + std::to_string(s.transparent) + " opacity " +
            std::to_string(s.opacity) + " bitmap " + std::to_string(s.bitmap.scale_width()) +
            "x" + std::to_string(s.bitmap.scale_height()) + " frame " +
            std::to_string(s.frame.left) + "," + std::to_string(s.frame.top) + " " +
            std::to_string(s.frame.width) + "x" + std::to_string(s.frame.height);
  }
  return text;
}

// First differing pixel inside `rect`, or an empty string.
std::string first_difference(const QImage& got, const QImage& want, const QRect& rect) {
  const QRect area = rect & got.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (got.pixel(x, y) != want.pixel(x, y)) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "at (%d, %d): got %08X, want %08X", x, y,
                      got.pixel(x, y), want.pixel(x, y));
        return buffer;
      }
    }
  }
  return {};
}

class EveryTier : public ::testing::Test {
 protected:
  void TearDown() override {
    blit::force_tier(0);
    blit::set_thread_count(0);
    blit::set_banded_pixels(-1);
    blit::set_streamed_pixels(-1);
  }
};

TEST_F(EveryTier, MoreThanTheBaselineIsCheckedWhereTheCpuHasIt) {
  const auto tiers = blit::available_tiers();
  ASSERT_FALSE(tiers.empty());
  EXPECT_EQ(tiers.back(), blit::baseline_tier());
  for (std::int64_t tier : tiers) {
    blit::force_tier(tier);
    EXPECT_STREQ(blit::tier_name(), blit::tier_name(tier));
  }
}

TEST_F(EveryTier, FullComposeMatchesTheReference) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    std::mt19937 rng(20240611);
    for (int scene = 0; scene < 600; ++scene) {
      LayerStack stack;
      random_scene(stack, rng);
      compose_canvas(stack);
      const QImage want = reference_compose(stack, stack.canvas.image().rect(),
                                            stack.canvas.image());
      const std::string diff =
          first_difference(stack.canvas.image(), want, stack.canvas.image().rect());
      ASSERT_EQ(diff, "") << "scene " << scene << "\n" << describe(stack);
    }
  }
}

TEST_F(EveryTier, ClippedComposeEqualsFullComposeInsideAndLeavesTheRest) {
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    std::mt19937 rng(77);
    for (int scene = 0; scene < 300; ++scene) {
      LayerStack stack;
      random_scene(stack, rng);
      compose_canvas(stack);
      const QImage full = stack.canvas.image().copy();
      // Scribble over the canvas, then recompose part of it.
      QImage& canvas = stack.canvas.image_for_write();
      for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) canvas.setPixel(x, y, 0xFF000000u | rng());
      }
      const QImage before = canvas.copy();
      const int w = canvas.width(), h = canvas.height();
      const QRect clip(int(rng() % unsigned(w + 4)) - 2, int(rng() % unsigned(h + 4)) - 2,
                       int(rng() % unsigned(w + 2)), int(rng() % unsigned(h + 2)));
      compose_canvas(stack, clip);
      EXPECT_EQ(stack.canvas.clip_rect(), stack.canvas.image().rect());
      const QImage& after = stack.canvas.image();
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const QRgb want = clip.contains(x, y) ? full.pixel(x, y) : before.pixel(x, y);
          ASSERT_EQ(after.pixel(x, y), want)
              << "scene " << scene << " at (" << x << ", " << y << ") clip " << clip.x() << ","
              << clip.y() << " " << clip.width() << "x" << clip.height() << "\n"
              << describe(stack);
        }
      }
    }
  }
}

TEST_F(EveryTier, ClipAlreadySetOnTheCanvasIsRestored) {
  LayerStack stack;
  stack.canvas.set_outer_size(QSize(12, 8));
  stack.canvas.set_clip(QRect(2, 1, 3, 3));
  compose_canvas(stack, QRect(0, 0, 5, 5));
  EXPECT_EQ(stack.canvas.clip_rect(), QRect(2, 1, 3, 3));
}

// Wide rows reach the vector paths of every tier: near 1:1 stretches (runs broken by a
// repeated or skipped column), mild and strong zoom out, zoom in, right-edge groups.
TEST_F(EveryTier, WideStretchesMatchTheReference) {
  struct Case {
    int canvas, bitmap;
    float left, width;
  };
  const Case cases[] = {
      {200, 196, 0, 202}, {200, 200, 0, 202}, {200, 205, 0, 202}, {200, 240, -3, 200},
      {200, 390, 0, 202}, {200, 500, 0, 202}, {200, 1000, 0, 202}, {200, 90, 0, 202},
      {200, 30, 0.5f, 201}, {200, 200, -7.5f, 150}, {200, 200, 100.5f, 400}, {64, 17, 3, 61},
  };
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    std::mt19937 rng(5);
    for (const Case& c : cases) {
      for (int keyed = 0; keyed < 2; ++keyed) {
        LayerStack stack;
        stack.canvas.set_outer_size(QSize(c.canvas + 2, 5));
        const std::vector<QRgb> palette = {0xFFFFFF, 0x102030, 0xA0B0C0, 0x00FF00};
        for (int k = 1; k <= 3; ++k) {
          LayerSlot& slot = stack.slot(k);
          slot.bitmap.set_outer_size(QSize(c.bitmap + 4, 3 + 4));
          paint_random(slot.bitmap.image_for_write(), rng, palette);
          slot.frame = {c.left + float(k - 1), 0, c.width - float(k - 1), 6};
          slot.preview = 1;
          slot.transparent = keyed;
          slot.key = kCaptionText;
          slot.opacity = k == 1 ? 255 : 100 * (k - 1);
        }
        compose_canvas(stack);
        const QImage want =
            reference_compose(stack, stack.canvas.image().rect(), stack.canvas.image());
        EXPECT_EQ(first_difference(stack.canvas.image(), want, stack.canvas.image().rect()), "")
            << "canvas " << c.canvas << " bitmap " << c.bitmap << " left " << c.left
            << " width " << c.width << " keyed " << keyed;
      }
    }
  }
}

// Slots that share one frame and bitmap size, as after opening pictures of one size, at
// display scales 2, 1.37, 1, 0.5 and others: the compositor draws such slots together in
// source columns and repeats rows that sample the same source rows. Each case also runs
// with slot 1 opaque (hiding the fill) and translucent, with a background under the
// slots, with a hidden slot among them and one of another size after them, and clipped.
TEST_F(EveryTier, SlotsSharingAFrameAtEveryScaleMatchTheReference) {
  struct Case {
    int bitmap_width, bitmap_height;
    Frame frame;
  };
  const Case cases[] = {
      {75, 9, {0, 0, 152, 20}},        // x 2 over the whole canvas
      {111, 14, {0, 0, 152, 20}},      // x 1.37
      {150, 18, {0, 0, 152, 20}},      // 1:1
      {304, 40, {0, 0, 152, 20}},      // x 0.5
      {60, 7, {-9.5f, 3, 137, 15}},    // x 2.28, partly outside, fill beside it
      {33, 20, {20, 1.5f, 90, 20}},    // x 2.7 across, 1:1 down
      {64, 5, {0, 0, 64, 21}},         // 1:1 across, x 4.2 down
  };
  const std::vector<QRgb> palette = {0xFFFFFF, 0x102030, 0xA0B0C0, 0x00FF00, 0x000000};
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    std::mt19937 rng(31);
    for (const Case& c : cases) {
      for (int variant = 0; variant < 16; ++variant) {
        const bool keyed = variant & 1, opaque_first = variant & 2, background = variant & 4,
                   extra = variant & 8;
        LayerStack stack;
        stack.canvas.set_outer_size(QSize(154, 22));
        if (background) {
          QImage bg(70, 9, QImage::Format_RGB32);
          paint_random(bg, rng, palette);
          stack.background = bg;
        }
        for (int k = 1; k <= LayerStack::kSlots; ++k) {
          LayerSlot& slot = stack.slot(k);
          const bool other = extra && k == LayerStack::kSlots;
          slot.bitmap.set_outer_size(other ? QSize(50, 8) : QSize(c.bitmap_width + 4,
                                                                  c.bitmap_height + 4));
          paint_random(slot.bitmap.image_for_write(), rng, palette);
          slot.frame = c.frame;
          slot.preview = extra && k == 3 ? 0 : 1;
          slot.transparent = keyed && k != 2 ? 1 : 0;
          slot.key = k % 2 ? kCaptionText : from_qrgb(0x102030);
          slot.opacity = k == 1 ? (opaque_first ? 255 : 200) : 40 * k;
        }
        compose_canvas(stack);
        const QImage want =
            reference_compose(stack, stack.canvas.image().rect(), stack.canvas.image());
        ASSERT_EQ(first_difference(stack.canvas.image(), want, stack.canvas.image().rect()),
                  "")
            << "bitmap " << c.bitmap_width << "x" << c.bitmap_height << " variant " << variant
            << "\n"
            << describe(stack);
        // Clipped to a band that starts mid-row and mid-column.
        QImage& canvas = stack.canvas.image_for_write();
        canvas.fill(0xFF334455u);
        const QRect clip(13, 5, 97, 9);
        compose_canvas(stack, clip);
        ASSERT_EQ(first_difference(stack.canvas.image(), want, clip), "")
            << "clipped, bitmap " << c.bitmap_width << "x" << c.bitmap_height << " variant "
            << variant;
      }
    }
  }
}

// Keyed slots (and opaque copies) sharing a frame and a bitmap size are drawn top down,
// reading a slot's pixels only where those above it leave some uncovered: keys in whole
// vectors and alone, a different key per slot, an opaque copy in the stack, a blended
// slot under it, at 1:1, nearly 1:1 and scaled, partly outside the canvas.
TEST_F(EveryTier, KeyedSlotsCoveringOneAnotherMatchTheReference) {
  struct Case {
    int bitmap_width, bitmap_height;
    Frame frame;
  };
  const Case cases[] = {
      {200, 24, {0, 0, 202, 26}},      // 1:1
      {196, 22, {0, 0, 202, 26}},      // nearly 1:1: runs broken by a repeated column
      {100, 12, {0, 0, 202, 26}},      // x 2
      {146, 18, {0, 0, 202, 26}},      // x 1.37
      {404, 52, {0, 0, 202, 26}},      // x 0.5
      {200, 24, {-13.5f, -3, 202, 26}},  // 1:1, partly outside, fill beside it
      {77, 9, {20, 4, 150, 17}},       // x 1.95 inside the canvas
  };
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    std::mt19937 rng(8);
    for (const Case& c : cases) {
      for (int variant = 0; variant < 8; ++variant) {
        const bool opaque_middle = variant & 1, blended_under = variant & 2,
                   background = variant & 4;
        LayerStack stack;
        stack.canvas.set_outer_size(QSize(202, 26));
        if (background) {
          QImage bg(50, 9, QImage::Format_RGB32);
          paint_random(bg, rng, {0x123456, 0x654321});
          stack.background = bg;
        }
        for (int k = 1; k <= LayerStack::kSlots; ++k) {
          LayerSlot& slot = stack.slot(k);
          slot.bitmap.set_outer_size(QSize(c.bitmap_width + 4, c.bitmap_height + 4));
          const QRgb key = k == 4 ? 0x102030 : 0xFFFFFF;
          // Runs of 1 to 40 pixels, a third of them the key, the rest colours.
          QImage& image = slot.bitmap.image_for_write();
          for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width();) {
              const int run = 1 + int(rng() % 40);
              const QRgb colour = rng() % 3 == 0 ? key : QRgb(rng() & 0xFFFFFF);
              for (int i = 0; i < run && x < image.width(); ++i, ++x)
                image.setPixel(x, y, 0xFF000000u | colour);
            }
          }
          slot.frame = c.frame;
          slot.preview = 1;
          slot.transparent = 1;
          slot.key = from_qrgb(0xFF000000u | key);
          slot.opacity = 77;
          if (k == 3 && opaque_middle) {
            slot.transparent = 0;
            slot.opacity = 255;
          }
          if (k == 1 && blended_under) {
            slot.transparent = 0;
            slot.opacity = 140;
          }
        }
        compose_canvas(stack);
        const QImage want =
            reference_compose(stack, stack.canvas.image().rect(), stack.canvas.image());
        ASSERT_EQ(first_difference(stack.canvas.image(), want, stack.canvas.image().rect()),
                  "")
            << "bitmap " << c.bitmap_width << "x" << c.bitmap_height << " variant " << variant
            << "\n"
            << describe(stack);
      }
    }
  }
}

// Every compose cut into bands of rows (one row each at most, on small canvases), on
// pools of 1, 2, 3 and 8 threads, its rows written in place or drawn aside and streamed
// out: the bands' seams must not show.
TEST_F(EveryTier, BandsOnAnyNumberOfThreadsMatchTheReference) {
  blit::set_banded_pixels(0);
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    for (int threads : {1, 2, 3, 8}) {
      for (bool streamed : {false, true}) {
        blit::set_thread_count(threads);
        blit::set_streamed_pixels(streamed ? 0 : -1);
        SCOPED_TRACE(threads);
        SCOPED_TRACE(streamed ? "streamed" : "in place");
        std::mt19937 rng(4242);
        for (int scene = 0; scene < 150; ++scene) {
          LayerStack stack;
          random_scene(stack, rng);
          compose_canvas(stack);
          const QImage want = reference_compose(stack, stack.canvas.image().rect(),
                                                stack.canvas.image());
          ASSERT_EQ(first_difference(stack.canvas.image(), want, stack.canvas.image().rect()),
                    "")
              << "scene " << scene << "\n"
              << describe(stack);
        }
      }
    }
  }
}

// A canvas above the banding size with the default threshold: slots at display scales 1,
// 2, 1.37 and 0.5 (sharing a frame, so drawn in source columns and with repeated rows)
// and one partly outside, over a background, keyed and blended, clipped and not. Every
// thread count gives the reference's pixels.
TEST_F(EveryTier, LargeComposeIsTheSameOnEveryNumberOfThreads) {
  constexpr int kWidth = 722, kHeight = 402;  // outer; drawing area 720 x 400
  ASSERT_GT(std::int64_t(kWidth - 2) * (kHeight - 2), blit::kBandedPixels);
  const std::vector<QRgb> palette = {0xFFFFFF, 0x102030, 0xA0B0C0, 0x00FF00, 0x000000};
  std::mt19937 rng(99);
  struct Scene {
    LayerStack stack;
    QImage want;
  };
  std::vector<std::unique_ptr<Scene>> scenes;
  for (int keyed = 0; keyed < 2; ++keyed) {
    auto scene = std::make_unique<Scene>();
    LayerStack& stack = scene->stack;
    stack.canvas.set_outer_size(QSize(kWidth, kHeight));
    QImage bg(300, 170, QImage::Format_RGB32);
    paint_random(bg, rng, palette);
    stack.background = bg;
    const QSize bitmaps[] = {{722, 402}, {365, 205}, {530, 296}, {1444, 804}, {200, 90}};
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      LayerSlot& slot = stack.slot(k);
      slot.bitmap.set_outer_size(bitmaps[k - 1] + QSize(4, 4));
      paint_random(slot.bitmap.image_for_write(), rng, palette);
      slot.frame = k == 5 ? Frame{-40.5f, 150, 500, 300}
                          : Frame{0, 0, float(kWidth), float(kHeight)};
      slot.preview = 1;
      slot.transparent = keyed && k != 2 ? 1 : 0;
      slot.key = kCaptionText;
      slot.opacity = k == 1 ? 255 : 50 * k;
    }
    scene->want = reference_compose(stack, stack.canvas.image().rect(), stack.canvas.image());
    scenes.push_back(std::move(scene));
  }
  const QRect clip(37, 3, 680, 396);  // above the banding size too
  ASSERT_GT(std::int64_t(clip.width()) * clip.height(), blit::kBandedPixels);
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    for (int threads : {1, 2, 3, 8}) {
      blit::set_thread_count(threads);
      for (auto& scene : scenes) {
        LayerStack& stack = scene->stack;
        stack.canvas.image_for_write().fill(0xFF334455u);
        compose_canvas(stack);
        ASSERT_EQ(first_difference(stack.canvas.image(), scene->want,
                                   stack.canvas.image().rect()),
                  "")
            << threads << " threads\n"
            << describe(stack);
        stack.canvas.image_for_write().fill(0xFF334455u);
        compose_canvas(stack, clip);
        ASSERT_EQ(first_difference(stack.canvas.image(), scene->want, clip), "")
            << threads << " threads, clipped";
        ASSERT_EQ(stack.canvas.image().pixel(36, 11), 0xFF334455u);
      }
    }
  }
}

}  // namespace
}  // namespace zorvek
