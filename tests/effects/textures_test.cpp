// Texture passes: the pass count, one pass against the grid formula, and many passes
// through the pass map against the plain loop.
#include "effects/textures.h"

#include <gtest/gtest.h>
#include <random>

namespace zorvek {
namespace {

QRgb at(const Surface& s, int x, int y) { return s.image().pixel(x, y) & 0xFFFFFFu; }

Results random_results(unsigned seed) {
  Results r = make_results();
  std::mt19937 rng(seed);
  QImage& img = r[0].image_for_write();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFFu));
  build_reflections(r);
  return r;
}

TEST(TexturePassCount, LeadingWholeNumber) {
  struct Case {
    const char* text;
    std::int64_t passes;
  };
  const Case cases[] = {{"1", 1},   {"2.5", 2},  {"0", 0},   {"", 0},
                        {"-3", 0},  {"abc", 0},  {"0.9", 0}, {" 12x", 12},
                        {"1e3", 1}, {"99999999999999999999999", INT64_MAX}};
  for (const Case& c : cases) EXPECT_EQ(texture_pass_count(QString::fromLatin1(c.text)), c.passes) << c.text;
}

TEST(TexturePass, TexturZeroTilesResultZeroIntoTheFullFrame) {
  Results r = random_results(1);
  const Results before = r;
  QImage source;
  Surface preview(QSize(), BorderKind::flat, kWindowBackground);
  const Frame full{0, 0, kResultWidth, kResultHeight};
  texture_pass(r, source, preview, full, TextureKind::r0);
  ASSERT_EQ(source.size(), QSize(1005, 647));
  // The grid: result 0's first 502 columns, then all 503 again; rows 323 then 324.
  auto grid = [&](int gx, int gy) {
    return at(before[0], gx < 502 ? gx : gx - 502, gy < 323 ? gy : gy - 323);
  };
  // Result 0 samples the grid (with its two-pixel holder margin) nearest-neighbour.
  for (int y = 0; y < 324; y += 7)
    for (int x = 0; x < 503; x += 5) {
      const int gx = int((x + 0.5) * 1007 / 505), gy = int((y + 0.5) * 649 / 326);
      ASSERT_EQ(at(r[0], x, y), grid(gx, gy)) << x << "," << y;
    }
  // The preview shows four copies of the new result 0.
  EXPECT_EQ(preview.area(), QSize(1005, 647));
  EXPECT_EQ(at(preview, 502 + 40, 323 + 30), at(r[0], 40, 30));
}

TEST(TexturePass, BlankStaysBlank) {
  Results r = make_results();
  const QImage blank = r[0].image();
  QImage source;
  Surface preview(QSize(), BorderKind::flat, kWindowBackground);
  ASSERT_TRUE(run_texture_passes(r, source, preview, Frame{0, 0, 505, 326}, TextureKind::all, 3));
  for (const Surface& s : r) EXPECT_EQ(s.image(), blank);
}

// Counts 1 to 50 through run_texture_passes equal as many plain passes, for a frame that
// leaves part of result 0 as it was and for a mirrored tile.
TEST(RunTexturePasses, EqualsThePlainLoop) {
  struct Case {
    TextureKind kind;
    Frame frame;
  };
  const Case cases[] = {{TextureKind::r1, Frame{30.5f, 20, 300, 200}},
                        {TextureKind::all, Frame{-10, 5, 505, 326}}};
  for (const Case& c : cases) {
    const Results start = random_results(7);
    Results plain = start;
    QImage plain_source;
    Surface plain_preview(QSize(), BorderKind::flat, kWindowBackground);
    for (int n = 1; n <= 50; ++n) {
      texture_pass(plain, plain_source, plain_preview, c.frame, c.kind);
      Results fast = start;
      QImage source;
      Surface preview(QSize(), BorderKind::flat, kWindowBackground);
      ASSERT_TRUE(run_texture_passes(fast, source, preview, c.frame, c.kind, n));
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(fast[std::size_t(k)].image(), plain[std::size_t(k)].image()) << n << " result " << k;
      ASSERT_EQ(source, plain_source) << n;
      ASSERT_EQ(preview.image(), plain_preview.image()) << n;
    }
  }
}

TEST(RunTexturePasses, CancelLeavesEverythingAsItWas) {
  Results r = random_results(3);
  const Results before = r;
  QImage source;
  Surface preview(QSize(), BorderKind::flat, kWindowBackground);
  int calls = 0;
  EXPECT_FALSE(run_texture_passes(r, source, preview, Frame{0, 0, 505, 326}, TextureKind::r0,
                                  1000000, [&](int, int) { return ++calls < 3; }));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r[std::size_t(k)].image(), before[std::size_t(k)].image());
  EXPECT_TRUE(source.isNull());
}

}  // namespace
}  // namespace zorvek
