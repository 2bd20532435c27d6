// Rectangle copies between surfaces: clipping, sampling, blending and keying rules.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/blit.h"
#include "platform/blit_kernels.h"
#include "platform/colour.h"

namespace zorvek {
namespace {

// Runs the three rectangle copies, alpha_blend, transparent_blt and bit_blt, on small surfaces and
// compares the destination's pixels with values worked out by hand or by a plain formula. Sources
// come from numbered, whose colours tell which source pixel was sampled, or from plain, where
// sampling cannot affect the result. Refused calls are checked through the return value, and
// writes also through the destination's generation counter. The forced tier is state that outlives
// a call, so the tests that loop over tiers set it back to 0 at the end.
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

// A surface whose pixel (x, y) has a colour of its own: 0xFF, y, x, 7.
Surface numbered(int w, int h) {
  // The constant blue of 7 keeps even pixel (0, 0) apart from the black that most destinations
  // start with. Coordinates have to stay below 256, because qRgb keeps 8 bits per channel.
  Surface s(QSize(w, h));
  QImage& image = s.image_for_write();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(y, x, 7));
  }
  return s;
}

Surface plain(int w, int h, QRgb colour) {
  Surface s(QSize(w, h));
  s.image_for_write().fill(colour);
  return s;
}

// The limit 255 * 255 is the largest s * a + d * (255 - a) for 8-bit values. The rounding step
// shows at t = 127, where 255 * 257 >> 16 is 0, and t = 128, where 256 * 257 >> 16 is 1.
TEST(Blend, DivisionByMultiplyIsExactForEveryBlendSum) {
  for (unsigned t = 0; t <= 255u * 255u; ++t) {
    ASSERT_EQ((t + 127) / 255, ((t + 128) * 257) >> 16) << t;
  }
}

// The last check fills the other three bytes with noise, which the reader of the alpha must mask
// off.
TEST(Blend, WordHoldsTheAlphaInItsThirdByte) {
  EXPECT_EQ(blend_word(170), 170u * 65536u);
  EXPECT_EQ(blend_word_alpha(blend_word(255)), 255);
  EXPECT_EQ(blend_word_alpha(0x12AB3456u), 0xAB);
}

// At alpha 128 red is 16 * 128 + 240 * 127 = 32528, and (32528 + 127) / 255 gives 128, or 0x80. At
// alpha 1 green is 128 / 255, just over a half, so it must become 1 where truncation would give 0.
TEST(AlphaBlend, ConstantAlphaRoundsToNearest) {
  struct Case {
    int alpha;
    QRgb want;  // 0x10, 0x80, 0xF0 over 0xF0, 0x00, 0x10
  };
  const Case cases[] = {{255, 0xFF1080F0u}, {0, 0xFFF00010u}, {128, 0xFF804080u},
                        {1, 0xFFEF0111u}, {254, 0xFF117FEFu}};
  for (const Case& c : cases) {
    Surface src = plain(3, 2, 0xFF1080F0u);
    Surface dst = plain(3, 2, 0xFFF00010u);
    EXPECT_TRUE(alpha_blend(dst, QRect(0, 0, 3, 2), src, QRect(0, 0, 3, 2), blend_word(c.alpha)));
    EXPECT_EQ(dst.image().pixel(1, 1), c.want) << c.alpha;
  }
}

TEST(AlphaBlend, CopiesNothingUnlessTheSourceRectangleIsInsideAndBothHaveArea) {
  const QRect whole(0, 0, 4, 4);
  struct Case {
    QRect d, s;
  };
  // The first four source rectangles stick out of the 4 x 4 surface by one pixel, one on each
  // side; the others have a zero or negative extent in the source or the destination.
  const Case cases[] = {
      {whole, QRect(-1, 0, 4, 4)}, {whole, QRect(0, -1, 4, 4)}, {whole, QRect(1, 0, 4, 4)},
      {whole, QRect(0, 1, 4, 4)},  {whole, QRect(0, 0, 0, 4)},  {whole, QRect(0, 0, 4, 0)},
      {whole, QRect(0, 0, -2, 4)}, {whole, QRect(3, 3, 2, -2)}, {QRect(0, 0, 0, 4), whole},
      {QRect(0, 0, 4, -1), whole}, {QRect(4, 0, -4, 4), whole},
  };
  for (const Case& c : cases) {
    Surface src = plain(4, 4, kRed);
    Surface dst = plain(4, 4, 0xFF00FF00u);
    const auto generation = dst.generation();
    EXPECT_FALSE(alpha_blend(dst, c.d, src, c.s, blend_word(255)));
    EXPECT_EQ(dst.image(), plain(4, 4, 0xFF00FF00u).image());
    // A refused call must leave the counter alone as well as the pixels, so that it does not count
    // as a write.
    EXPECT_EQ(dst.generation(), generation);
  }
}

TEST(AlphaBlend, DestinationIsClippedToTheSurfaceAndItsClip) {
  Surface src = numbered(6, 6);
  Surface dst = plain(5, 5, 0xFF000000u);
  // The clip reaches past the right edge, so the columns that may change are 1 to 4, its overlap
  // with the surface, in rows 1 and 2.
  dst.set_clip(QRect(1, 1, 10, 2));
  EXPECT_TRUE(alpha_blend(dst, QRect(-1, -1, 6, 6), src, QRect(0, 0, 6, 6), blend_word(255)));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool inside = x >= 1 && y >= 1 && y <= 2;
      // Clipping must not shift the sampling: the destination starts at -1, so pixel (1, 1) still
      // shows source pixel (2, 2), not (0, 0).
      EXPECT_EQ(dst.image().pixel(x, y), inside ? qRgb(y + 1, x + 1, 7) : 0xFF000000u)
          << x << "," << y;
    }
  }
}

TEST(AlphaBlend, SamplesTheSourceColumnUnderEachPixelCentre) {
  struct Case {
    int from, to;
    std::vector<int> columns;
  };
  // The column is (2x + 1) * from / (2 * to), rounded down. For 5 into 3 that gives 5/6, 15/6 and
  // 25/6, hence 0, 2 and 4.
  const Case cases[] = {
      {3, 5, {0, 0, 1, 2, 2}}, {5, 3, {0, 2, 4}}, {2, 4, {0, 0, 1, 1}}, {4, 2, {1, 3}},
      {1, 3, {0, 0, 0}},       {7, 7, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Surface src = numbered(c.from, 1);
    Surface dst = plain(c.to, 1, 0xFF000000u);
    alpha_blend(dst, QRect(0, 0, c.to, 1), src, QRect(0, 0, c.from, 1), blend_word(255));
    for (int x = 0; x < c.to; ++x) {
      EXPECT_EQ(dst.image().pixel(x, 0), qRgb(0, c.columns[std::size_t(x)], 7))
          << c.from << " into " << c.to << " at " << x;
    }
  }
}

TEST(AlphaBlend, SurfaceOntoItselfReadsTheImageAsItWas) {
  Surface s = numbered(40, 2);
  alpha_blend(s, QRect(0, 0, 40, 2), s, QRect(0, 0, 20, 1), blend_word(255));
  // Row 0 is both source and destination. Were it read after being overwritten, pixel (20, 1)
  // would find column 5's colour in column 10 instead of column 10's own.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(s.image().pixel(x, 1), qRgb(0, x / 2, 7)) << x;
}

TEST(TransparentBlt, SystemColourKeyIsResolvedBeforeComparing) {
  Surface src = plain(2, 1, kWhite);
  src.image_for_write().setPixel(1, 0, 0xFF000000u);
  Surface dst = plain(2, 1, 0xFF123456u);
  EXPECT_TRUE(transparent_blt(dst, QRect(0, 0, 2, 1), src, QRect(0, 0, 2, 1), kCaptionText));
  // The white pixel is left out only if kCaptionText resolves to white; the black one beside it
  // shows that other colours still get through.
  EXPECT_EQ(dst.image().pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(dst.image().pixel(1, 0), 0xFF000000u);
}

TEST(TransparentBlt, SamplesOutsideTheSourceAreSkipped) {
  Surface src = plain(2, 2, kRed);
  Surface dst = plain(4, 4, 0xFF000000u);
  // Unlike alpha_blend, this call accepts a source rectangle that sticks out. At 1:1 from (-1,
  // -1), destination (x, y) samples (x - 1, y - 1), which lies in the 2 x 2 source for x and y of
  // 1 and 2.
  EXPECT_TRUE(transparent_blt(dst, QRect(0, 0, 4, 4), src, QRect(-1, -1, 4, 4), 0x00FFFFFFu));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(dst.image().pixel(x, y), inside ? kRed : 0xFF000000u) << x << "," << y;
    }
  }
}

// Row 0 of a 10-pixel-wide source is red, row 1 green: a sample past the right edge of
// row 0 that slipped through would show green (the first pixels of row 1).
TEST(TransparentBlt, ScaledSamplesPastTheRightEdgeAreSkippedOnEveryTier) {
  struct Case {
    int sx, sw, dw, dh;
  };
  const Case cases[] = {
      {0, 12, 12, 3},  {0, 11, 12, 1}, {0, 12, 24, 2}, {0, 13, 7, 1},  {-2, 14, 12, 1},
      {0, 24, 40, 1},  {3, 9, 61, 2},  {0, 11, 97, 1}, {0, 40, 33, 1}, {9, 2, 16, 1},
  };
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    for (const Case& c : cases) {
      Surface src = plain(10, 2, kRed);
      for (int x = 0; x < 10; ++x) src.image_for_write().setPixel(x, 1, 0xFF00FF00u);
      Surface dst = plain(c.dw, c.dh, 0xFF000000u);
      EXPECT_TRUE(transparent_blt(dst, QRect(0, 0, c.dw, c.dh), src, QRect(c.sx, 0, c.sw, 1),
                                  0x00FFFFFFu));
      std::string got, want;
      for (int x = 0; x < c.dw; ++x) {
        // The start is added after the division, whose operands are positive, so truncation rounds
        // down even when sx is negative. For 13 columns into 7, x = 4 gives 117 / 14 = 8, still
        // red, and x = 5 gives 143 / 14 = 10, past the edge.
        const std::int64_t col = c.sx + (std::int64_t(2 * x + 1) * c.sw) / (2 * c.dw);
        want += col >= 0 && col < 10 ? 'R' : '.';
        // Reading the last row also covers the rows that repeat the single source row when dh is
        // above 1.
        const QRgb p = dst.image().pixel(x, c.dh - 1);
        got += p == kRed ? 'R' : p == 0xFF000000u ? '.' : 'X';
      }
      EXPECT_EQ(got, want) << blit::tier_name() << " source " << c.sx << " + " << c.sw
                           << " into " << c.dw;
    }
  }
  blit::force_tier(0);
}

TEST(TransparentBlt, StretchesNearestNeighbourAndIgnoresAreaLessRectangles) {
  Surface src = numbered(2, 2);
  Surface dst = plain(4, 4, 0xFF000000u);
  EXPECT_TRUE(transparent_blt(dst, QRect(0, 0, 4, 4), src, QRect(0, 0, 2, 2), 0x00FFFFFFu));
  // Column 3 samples 7 * 2 / 8 = 1 and row 2 samples 5 * 2 / 8 = 1; in the next check column 1
  // samples 3 * 2 / 8 = 0.
  EXPECT_EQ(dst.image().pixel(3, 2), qRgb(1, 1, 7));
  EXPECT_EQ(dst.image().pixel(1, 0), qRgb(0, 0, 7));
  EXPECT_FALSE(transparent_blt(dst, QRect(0, 0, 0, 4), src, QRect(0, 0, 2, 2), 0));
  EXPECT_FALSE(transparent_blt(dst, QRect(0, 0, 4, 4), src, QRect(0, 0, 2, -2), 0));
}

TEST(TransparentBlt, AWideDestinationSamplesByTheCentreRuleFarBeyondInt) {
  // Three source columns stretched over 3 x 2^40 destination columns that start 2^40 - 5
  // left of the surface: its columns 0..4 sample column 0, 5 on column 1 (each source
  // column covers 2^40 destination columns). Rows likewise, from 2^40 - 3 above it.
  Surface src = numbered(3, 3);
  const std::int64_t k = std::int64_t(1) << 40;
  for (std::int64_t tier : blit::available_tiers()) {
    blit::force_tier(tier);
    Surface dst = plain(9, 6, 0xFF000000u);
    EXPECT_TRUE(transparent_blt(dst, WideRect{5 - k, 3 - k, 3 * k, 3 * k}, src,
                                QRect(0, 0, 3, 3), 0x00FFFFFFu));
    // The 9 x 6 surface straddles both seams. Column 4 is destination index 2^40 - 1, the last on
    // source column 0, and column 5 is index 2^40, the first on source column 1.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 9; ++x)
        ASSERT_EQ(dst.image().pixel(x, y), qRgb(y < 3 ? 0 : 1, x < 5 ? 0 : 1, 7))
            << blit::tier_name() << " " << x << "," << y;
  }
  blit::force_tier(0);
  // Where it fits in int it draws what the rectangle of int does.
  Surface a = plain(20, 20, 0xFF000000u), b = plain(20, 20, 0xFF000000u);
  transparent_blt(a, QRect(-3, 2, 17, 9), src, QRect(0, 0, 3, 3), 0x00FFFFFFu);
  transparent_blt(b, WideRect{-3, 2, 17, 9}, src, QRect(0, 0, 3, 3), 0x00FFFFFFu);
  EXPECT_EQ(a.image(), b.image());
  Surface none = plain(4, 4, 0xFF000000u);
  EXPECT_FALSE(transparent_blt(none, WideRect{0, 0, 0, 4}, src, QRect(0, 0, 3, 3), 0));
}

TEST(BitBlt, CopiesUnscaledAndClipsAtBothSurfaces) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    int x, y, w, h, sx, sy;
  };
  const Case cases[] = {
      {0, 0, 4, 3, 0, 0},   {3, -1, 4, 4, 1, 0},  {-2, 1, 9, 9, -1, -2}, {1, 1, 2, 2, 3, 2},
      {0, 0, 0, 3, 0, 0},   {6, 0, 3, 3, 0, 0},   {0, 0, 3, 3, 12, 0},
      // Extreme coordinates: offsets and far edges beyond int.
      {kMin, 0, 4, 3, 0, 0}, {0, 0, 4, 3, kMin, 0}, {0, 0, 4, 3, kMax, 0},
      {-5, 0, 20, 3, kMax, 0}, {5, 0, 20, 3, kMin, 0}, {kMax, 0, 4, 3, kMin, 0},
      {kMin, 0, kMax, 3, kMax, 0}, {1, 0, kMax, 3, 0, 0}, {-3, 0, kMax, 3, -3, 0},
      {0, -5, 6, 20, 0, kMax}, {0, kMax, 6, 3, 0, kMin}, {0, 1, 6, kMax, 0, 1},
      {kMax, kMax, kMax, kMax, kMax, kMax}, {kMin, kMin, kMax, kMax, kMin, kMin},
  };
  for (const Case& c : cases) {
    const Surface src = numbered(12, 3);
    Surface dst = plain(5, 5, 0xFF000000u);
    // Row 4 lies on the surface but outside the clip, so it must stay black in every case.
    dst.set_clip(QRect(0, 0, 5, 4));
    bit_blt(dst, c.x, c.y, c.w, c.h, src, c.sx, c.sy);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 5; ++x) {
        // The sums are made in 64 bits because x - c.x overflows int when c.x is kMin.
        const std::int64_t fx = std::int64_t(x) - c.x + c.sx, fy = std::int64_t(y) - c.y + c.sy;
        // The far edges need 64 bits too: for {1, 0, kMax, 3, 0, 0} the right edge is 2^31, which
        // would wrap to a negative int and make the expected copy empty, though columns 1 to 4
        // must be filled.
        const bool copied = x >= c.x && x < std::int64_t(c.x) + c.w && y >= c.y &&
                            y < std::int64_t(c.y) + c.h && fx >= 0 && fx < 12 && fy >= 0 &&
                            fy < 3 && y < 4;
        EXPECT_EQ(dst.image().pixel(x, y), copied ? qRgb(int(fy), int(fx), 7) : 0xFF000000u)
            << "case " << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx
            << "," << c.sy << " at " << x << "," << y;
      }
    }
  }
}

TEST(BitBlt, OverlappingCopyOntoItselfMovesTheOriginal) {
  Surface s = numbered(6, 6);
  // Copying in place from the top left would carry pixel (0, 0) down the whole diagonal, so (5, 5)
  // would not show (4, 4). The copy back is the mirror case, where starting from the bottom right
  // would smear.
  bit_blt(s, 1, 1, 5, 5, s, 0, 0);  // down and right
  EXPECT_EQ(s.image().pixel(5, 5), qRgb(4, 4, 7));
  EXPECT_EQ(s.image().pixel(1, 1), qRgb(0, 0, 7));
  bit_blt(s, 0, 0, 5, 5, s, 1, 1);  // back up and left
  EXPECT_EQ(s.image().pixel(0, 0), qRgb(0, 0, 7));
  EXPECT_EQ(s.image().pixel(4, 4), qRgb(4, 4, 7));
}

TEST(Blits, EachWriteBumpsTheDestinationGeneration) {
  const Surface src = numbered(3, 3);
  Surface dst = plain(3, 3, 0xFF000000u);
  auto g = dst.generation();
  bit_blt(dst, 0, 0, 3, 3, src, 0, 0);
  EXPECT_GT(dst.generation(), g);
  // The counter is read again before each call, so every kind of copy has to raise it by itself.
  g = dst.generation();
  alpha_blend(dst, QRect(0, 0, 3, 3), src, QRect(0, 0, 3, 3), blend_word(100));
  EXPECT_GT(dst.generation(), g);
  g = dst.generation();
  // No source pixel is black, since blue is 7 throughout, so a key of 0 leaves all nine to be
  // written.
  transparent_blt(dst, QRect(0, 0, 3, 3), src, QRect(0, 0, 3, 3), 0);
  EXPECT_GT(dst.generation(), g);
}

}  // namespace
}  // namespace zorvek
