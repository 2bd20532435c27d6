// Pictures drawn through the stretch kernels (Surface::paint_picture and cls): mirrored
// stretches and per-pixel alpha against a plain per-pixel reference, on every SIMD tier
// this machine can run, over randomized cases with fixed seeds.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "platform/blit_kernels.h"
#include "platform/colour.h"
#include "platform/surface.h"

namespace zorvek {
namespace {

// The marker keeps pedantic builds from warning about a type outside standard C++.
__extension__ typedef __int128 Wide;

// The first four are the destination and the last four the source. A negative extent reaches left
// or up from its start, so x1 = 10 with w1 = -4 covers columns 6 to 9.
struct Call {
  int x1, y1, w1, h1, x2, y2, w2, h2;
};

// One axis of a picture stretch: the destination start and length, the source start and
// length, whether the two run in opposite directions.
struct Axis {
  std::int64_t d, dlen, s, slen;
  bool mirror;
};

// Turns signed extents into a low start and a positive length: d = 10, dlen = -4 becomes 6 and 4.
// Two negative extents cancel, so only differing signs mirror. Widening to 64 bits comes before
// the sum and the negation, because negating the smallest int would overflow an int.
Axis axis(int d, int dlen, int s, int slen) {
  return {dlen > 0 ? d : std::int64_t(d) + dlen, dlen > 0 ? dlen : -std::int64_t(dlen),
          slen > 0 ? s : std::int64_t(s) + slen, slen > 0 ? slen : -std::int64_t(slen),
          (dlen < 0) != (slen < 0)};
}

// Source index for destination index `v`, or nothing outside the destination.
bool source_of(const Axis& a, std::int64_t v, std::int64_t& out) {
  if (v < a.d || v >= a.d + a.dlen) return false;
  // Samples at the centre of the destination pixel and rounds down. With dlen = 9 and slen = 16,
  // offset 5 gives 11 * 16 / 18 = 9, or 15 - 9 = 6 when mirrored. The offset is below dlen, so j
  // stays within 0 to slen - 1; the 128-bit product cannot overflow for extents that came from
  // ints.
  std::int64_t j = std::int64_t((Wide(2 * (v - a.d) + 1) * a.slen) / (Wide(2) * a.dlen));
  if (a.mirror) j = a.slen - 1 - j;
  out = a.s + j;
  return true;
}

// Source-over with unmultiplied colour, rounded to nearest, giving an opaque pixel. For alpha 51,
// a channel of 200 over 0 becomes (200 * 51 + 127) / 255 = 40.
QRgb over(QRgb s, QRgb d) {
  const int a = qAlpha(s);
  auto mix = [a](int sc, int dc) { return (sc * a + dc * (255 - a) + 127) / 255; };
  return qRgb(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d)));
}

// What paint_picture makes of `image` inside `clip`.
QImage reference_paint(QImage image, const QRect& clip, const QImage& picture, const Call& c) {
  // A zero extent draws nothing. Without this return a zero source extent would still yield an
  // index for each destination pixel, and picture pixels could be painted.
  if (c.w1 == 0 || c.h1 == 0 || c.w2 == 0 || c.h2 == 0) return image;
  const Axis ax = axis(c.x1, c.w1, c.x2, c.w2), ay = axis(c.y1, c.h1, c.y2, c.h2);
  const bool alpha = picture.format() == QImage::Format_ARGB32;
  const QRect area = clip & image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      std::int64_t sx = 0, sy = 0;
      if (!source_of(ax, x, sx) || !source_of(ay, y, sy)) continue;
      // A source rectangle may reach beyond the picture. Such pixels leave the destination as it
      // was; they are not clamped to the picture's edge.
      if (sx < 0 || sy < 0 || sx >= picture.width() || sy >= picture.height()) continue;
      const QRgb p = picture.pixel(int(sx), int(sy));
      if (!alpha) {
        image.setPixel(x, y, p);
      } else if (qAlpha(p) != 0) {
        image.setPixel(x, y, over(p, image.pixel(x, y)));
      }
    }
  }
  return image;
}

// Alpha 0 and 255 often, other values less so; colours from a small palette beside
// random ones, in short runs.
QImage random_picture(std::mt19937& rng, int w, int h, bool alpha) {
  QImage p(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // The last entry is drawn once per picture, so a picture has at most one alpha value outside the
  // fixed ones.
  const int alphas[] = {0, 255, 255, 1, 254, 128, int(rng() % 256)};
  QRgb c = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // A new colour starts at each row and otherwise at about one pixel in three, so runs do not
      // carry over from one row to the next.
      if (rng() % 3 == 0 || x == 0) {
        c = (rng() & 0xFFFFFFu) | (alpha ? QRgb(alphas[rng() % 7]) << 24 : 0xFF000000u);
      }
      p.setPixel(x, y, c);
    }
  }
  return p;
}

// Noise under the drawing makes a pixel that was wrongly skipped or wrongly written stand out.
void scribble(QImage& image, std::mt19937& rng) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, 0xFF000000u | rng());
  }
}

// Returns an empty string when the images agree, which the tests compare against so that a failure
// prints the position and both values. It walks the size of got, so want must be at least as
// large.
std::string first_difference(const QImage& got, const QImage& want) {
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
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

// A signed extent: mostly around `size`, sometimes far beyond it, either sign.
int random_extent(std::mt19937& rng, int size) {
  // Never returns zero. For size 30 the usual range is 1 to 32, and one draw in five ranges from 1
  // to 128.
  const int magnitude = rng() % 5 == 0 ? 1 + int(rng() % unsigned(4 * size + 8))
                                       : 1 + int(rng() % unsigned(size + 2));
  return rng() % 3 == 0 ? -magnitude : magnitude;
}

class PictureOnEveryTier : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves a test early, so a tier forced inside a loop does not stay in
  // force for later tests.
  void TearDown() override { blit::force_tier(0); }
};

TEST_F(PictureOnEveryTier, PaintPictureMatchesTheReference) {
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    // Seeded anew for each tier, so every tier gets the same sequence and a case number means the
    // same input on each.
    std::mt19937 rng(4711);
    for (int n = 0; n < 1500; ++n) {
      // Narrow and wide surfaces and pictures, so that mirrored rows reach the vector
      // paths (lane shuffles, one and two loads, scalar groups) and their tails.
      const bool wide = n % 3 == 0;
      const int sw = 1 + int(rng() % (wide ? 150u : 30u)), sh = 1 + int(rng() % 6u);
      const int pw = 1 + int(rng() % (wide ? 120u : 25u)), ph = 1 + int(rng() % 7u);
      const QImage picture = random_picture(rng, pw, ph, rng() % 2 == 0);
      Surface s(QSize(sw, sh));
      scribble(s.image_for_write(), rng);
      if (rng() % 3 == 0) {
        // The clip may start one pixel outside the surface, reach past its far edge or be empty.
        s.set_clip(QRect(int(rng() % unsigned(sw)) - 1, int(rng() % unsigned(sh)) - 1,
                         int(rng() % unsigned(sw + 2)), int(rng() % unsigned(sh + 2))));
      }
      Call c;
      c.w1 = random_extent(rng, sw);
      c.h1 = random_extent(rng, sh);
      // A negative extent covers the pixels before its start, so the start is moved on by its
      // length: base 3 with w1 = -5 gives x1 = 8 and columns 3 to 7. The extents must therefore be
      // drawn before the starts.
      c.x1 = int(rng() % unsigned(sw + 4)) - 2 + (c.w1 < 0 ? -c.w1 : 0);
      c.y1 = int(rng() % unsigned(sh + 4)) - 2 + (c.h1 < 0 ? -c.h1 : 0);
      // One time in four the extent is the picture's full width, in either direction; otherwise it
      // is random and may overrun the picture.
      c.w2 = rng() % 4 == 0 ? (rng() % 2 ? pw : -pw) : random_extent(rng, pw);
      c.h2 = rng() % 4 == 0 ? (rng() % 2 ? ph : -ph) : random_extent(rng, ph);
      if (rng() % 3 == 0) c.w1 = c.w2 * (rng() % 2 ? 1 : -1);  // 1:1 columns, maybe mirrored
      c.x2 = int(rng() % unsigned(pw + 4)) - 2 + (c.w2 < 0 ? -c.w2 : 0);
      c.y2 = int(rng() % unsigned(ph + 4)) - 2 + (c.h2 < 0 ? -c.h2 : 0);
      // Worked out before the call below, since blending starts from the pixels the surface holds
      // now.
      const QImage want = reference_paint(s.image(), s.clip_rect(), picture, c);
      s.paint_picture(picture, c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2);
      ASSERT_EQ(first_difference(s.image(), want), "")
          << "case " << n << ": surface " << sw << "x" << sh << " picture " << pw << "x" << ph
          << (picture.hasAlphaChannel() ? " alpha" : "") << " into " << c.x1 << "," << c.y1
          << " " << c.w1 << "x" << c.h1 << " from " << c.x2 << "," << c.y2 << " " << c.w2
          << "x" << c.h2;
    }
  }
}

TEST_F(PictureOnEveryTier, ExtremeRectanglesStayExact) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  // The second call spans columns -1 to kMax - 1 against six source columns, mirrored: the offsets
  // on this canvas all scale to 0, so each column shows picture column 5. The third is 1:1 from
  // -3, so canvas columns 0 to 2 show picture columns 3 to 5 and the rest stay untouched.
  const Call calls[] = {
      {kMin, 0, kMax, 4, 0, 0, 6, 3},  {kMax, 0, kMin, 4, 0, 0, 6, 3},
      {-3, 0, kMax, 4, 0, 0, kMax, 3}, {20, 0, -kMax, 4, kMin, 0, kMax, 3},
      {0, 0, 20, 4, kMax, 0, kMin, 3}, {0, kMax, 20, kMin, 0, 0, 6, -kMax},
      {kMin, kMin, kMax, kMax, kMin, kMin, kMax, kMax},
  };
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    std::mt19937 rng(9);
    for (const Call& c : calls) {
      const QImage picture = random_picture(rng, 6, 3, true);
      Surface s(QSize(20, 4));
      scribble(s.image_for_write(), rng);
      const QImage want = reference_paint(s.image(), s.clip_rect(), picture, c);
      s.paint_picture(picture, c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2);
      EXPECT_EQ(first_difference(s.image(), want), "")
          << blit::tier_name() << " into " << c.x1 << "," << c.y1 << " " << c.w1 << "x"
          << c.h1 << " from " << c.x2 << "," << c.y2 << " " << c.w2 << "x" << c.h2;
    }
  }
}

TEST_F(PictureOnEveryTier, ClsDrawsThePictureOverTheBackColourInsideTheClip) {
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    SCOPED_TRACE(blit::tier_name());
    std::mt19937 rng(31);
    for (int n = 0; n < 200; ++n) {
      const int sw = 1 + int(rng() % 90u), sh = 1 + int(rng() % 5u);
      Surface s(QSize(sw, sh), BorderKind::none, rgb_colour(rng() % 256, 7, 200));
      const QImage picture =
          random_picture(rng, 1 + int(rng() % 100u), 1 + int(rng() % 6u), rng() % 2 == 0);
      s.set_picture(picture);
      // Scribbled after the picture is set, so that the surface holds noise when cls runs and any
      // pixel it fails to repaint shows.
      scribble(s.image_for_write(), rng);
      s.set_clip(QRect(int(rng() % unsigned(sw)), int(rng() % unsigned(sh)),
                       int(rng() % unsigned(sw + 1)), int(rng() % unsigned(sh + 1))));
      // Outside the clip the noise must survive, so the expected image starts as a copy and only
      // the clipped area is filled with the back colour.
      QImage want = s.image().copy();
      const QRect area = s.clip_rect();
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) want.setPixel(x, y, resolve(s.back_colour()));
      }
      const int pw = picture.width(), ph = picture.height();
      // Drawn at its own size from the top left corner: a smaller picture leaves back colour
      // around it, and a larger one is cut off by the clip.
      want = reference_paint(want, area, picture, {0, 0, pw, ph, 0, 0, pw, ph});
      s.cls();
      ASSERT_EQ(first_difference(s.image(), want), "") << "case " << n;
    }
  }
}

}  // namespace
}  // namespace zorvek
