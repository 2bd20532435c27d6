// The mirrors of result 0 with their offsets, the save layouts and what each composes.
#include "effects/reflections.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

constexpr int kAreaW = kResultWidth - 2;   // 503
constexpr int kAreaH = kResultHeight - 2;  // 324

QRgb at(const Surface& s, int x, int y) { return s.image().pixel(x, y) & 0xFFFFFFu; }

// Every pixel of every result a different colour: result, column and row in the bits.
void fill_distinct(Results& r) {
  for (int k = 0; k < 4; ++k) {
    QImage& img = r[std::size_t(k)].image_for_write();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, 0xFF000000u | (k << 22) | (y << 11) | x);
  }
}
int result_of(QRgb v) { return int((v >> 22) & 3); }
int col_of(QRgb v) { return int(v & 0x7FF); }
int row_of(QRgb v) { return int((v >> 11) & 0x7FF); }

// The mapping the strip copies make: flipped about one pixel left of the centre, with
// columns 1 and 2 repeated at the far edge.
int mirrored(int d, int area) { return d <= area - 3 ? area - 3 - d : d - (area - 3); }

TEST(BuildReflections, MirrorsWithTheStripOffsets) {
  Results r = make_results();
  fill_distinct(r);
  build_reflections(r);
  for (int y = 0; y < kAreaH; ++y)
    for (int x = 0; x < kAreaW; ++x) {
      const QRgb p2 = at(r[1], x, y), p4 = at(r[2], x, y), p3 = at(r[3], x, y);
      ASSERT_EQ(result_of(p2), 0);
      ASSERT_EQ(col_of(p2), mirrored(x, kAreaW)) << x;
      ASSERT_EQ(row_of(p2), y);
      ASSERT_EQ(result_of(p4), 0);
      ASSERT_EQ(col_of(p4), x);
      ASSERT_EQ(row_of(p4), mirrored(y, kAreaH)) << y;
      ASSERT_EQ(col_of(p3), mirrored(x, kAreaW));
      ASSERT_EQ(row_of(p3), mirrored(y, kAreaH));
    }
  // The named points: column 0 of result 1 is result 0's column 500, 501 and 502 are 1, 2.
  EXPECT_EQ(col_of(at(r[1], 0, 0)), 500);
  EXPECT_EQ(col_of(at(r[1], 501, 0)), 1);
  EXPECT_EQ(col_of(at(r[1], 502, 0)), 2);
  EXPECT_EQ(row_of(at(r[2], 0, 322)), 1);
}

TEST(BuildReflections, LeftRedRightBlue) {
  Results r = make_results();
  r[0].box_fill(QPointF(0, 0), QPointF(250, 323), 0x000000FFu);
  r[0].box_fill(QPointF(252, 0), QPointF(502, 323), 0x00FF0000u);
  build_reflections(r);
  const Results once = r;
  build_reflections(r);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(r[std::size_t(k)].image(), once[std::size_t(k)].image());
  constexpr QRgb red = 0xFF0000u, blue = 0x0000FFu;
  EXPECT_EQ(at(r[1], 10, 10), blue);
  EXPECT_EQ(at(r[1], 400, 10), red);
  EXPECT_EQ(at(r[2], 10, 300), red);  // upside down: still red left
  EXPECT_EQ(at(r[2], 400, 300), blue);
  EXPECT_EQ(at(r[3], 10, 300), blue);
}

TEST(ComposePreview, SaveLayouts) {
  struct Case {
    SaveVariant v;
    QSize area;
    // Preview pixel -> (result, column, row) it must come from.
    std::vector<std::array<int, 5>> probes;
  };
  const Case cases[] = {
      {SaveVariant::r0, {500, 321}, {{0, 0, 0, 0, 0}, {499, 320, 0, 499, 320}}},
      {SaveVariant::r3, {500, 321}, {{10, 20, 3, 10, 20}}},
      {SaveVariant::r01, {1005, 321}, {{501, 0, 0, 501, 0}, {502, 0, 1, 0, 0}, {1004, 5, 1, 502, 5}}},
      {SaveVariant::r02, {500, 647}, {{0, 322, 0, 0, 322}, {0, 323, 2, 0, 0}, {7, 646, 2, 7, 323}}},
      {SaveVariant::r13, {500, 647}, {{3, 3, 1, 3, 3}, {3, 323, 3, 3, 0}}},
      {SaveVariant::r23, {1005, 321}, {{0, 0, 2, 0, 0}, {502, 0, 3, 0, 0}}},
      {SaveVariant::all, {1005, 647},
       {{501, 322, 0, 501, 322}, {502, 0, 1, 0, 0}, {0, 323, 2, 0, 0}, {502, 323, 3, 0, 0},
        {1004, 646, 3, 502, 323}}},
  };
  Results r = make_results();
  fill_distinct(r);
  Surface preview(QSize(), BorderKind::flat, kWindowBackground);
  for (const Case& c : cases) {
    ASSERT_TRUE(compose_preview(preview, r, save_layout(c.v)));
    EXPECT_EQ(preview.area(), c.area) << int(c.v);
    EXPECT_EQ(preview.outer_size(), c.area + QSize(2, 2));
    for (const auto& p : c.probes) {
      const QRgb v = at(preview, p[0], p[1]);
      EXPECT_EQ(result_of(v), p[2]) << int(c.v) << " at " << p[0] << "," << p[1];
      EXPECT_EQ(col_of(v), p[3]) << int(c.v) << " at " << p[0] << "," << p[1];
      EXPECT_EQ(row_of(v), p[4]) << int(c.v) << " at " << p[0] << "," << p[1];
    }
  }
}

TEST(ComposePreview, SaveZeroCutsTheLastColumns) {
  Results r = make_results();
  r[0].box_fill(QPointF(502, 0), QPointF(502, 323), 0);  // a line along the right edge
  Surface preview(QSize(), BorderKind::flat, kWindowBackground);
  compose_preview(preview, r, save_layout(SaveVariant::r0));
  const QImage blank = make_results()[0].image().copy(0, 0, 500, 321);
  EXPECT_EQ(preview.image(), blank);
}

TEST(PaintSource, StretchesIntoTheFrameCountingTheHolderBorder) {
  Results r = make_results();
  QImage source(8, 8, QImage::Format_RGB32);
  source.fill(0xFF00FF00u);
  paint_source(r[0], source, Frame{10, 10, 100, 50});
  // 10 source columns (the picture and its holder's border) over 100: the last 20 of the
  // frame lie past the picture and keep what was there.
  EXPECT_EQ(at(r[0], 10, 10), 0x00FF00u);
  EXPECT_EQ(at(r[0], 89, 10), 0x00FF00u);
  EXPECT_EQ(at(r[0], 91, 10), at(r[0], 0, 0));
  EXPECT_EQ(at(r[0], 9, 10), at(r[0], 0, 0));
}

}  // namespace
}  // namespace zorvek
