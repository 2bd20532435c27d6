// The copy and paste routines on plain surfaces: a copy takes the frame's rectangle into
// the holder at its own size and a paste stretches it back, so a paste at the place and
// size of the copy gives back the very pixels; a frame that leaves the layer copies
// nothing and the earlier copy stays; a paste with nothing copied leaves the layer alone;
// a picture from outside is held at its own size, flattened over white; the preview
// covers the copy frame's drawing area.
#include "copy/copy_picture.h"

#include <gtest/gtest.h>

#include "layers/picture_commands.h"
#include "platform/geometry.h"
#include "platform/picture_file.h"
#include "support/frame_print.h"

namespace zorvek {
namespace {

constexpr QSize kLayerArea(860, 546);  // a layer of the start-up canvas's size

// A layer whose every pixel tells where it is.
Surface patterned_layer() {
  Surface s(kLayerArea, BorderKind::sunken, 0x00FFFFFF);
  QImage& image = s.image_for_write();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      row[x] = 0xFF000000u | ((std::uint32_t(x) * 7919u + std::uint32_t(y) * 104729u) & 0xFFFFFFu);
  }
  s.take_changed();
  return s;
}

QImage region(const Surface& s, const Frame& f) {
  return s.image().copy(pixel_rect(f.left, f.top, f.width, f.height));
}

TEST(CopyHolder, IsBlankAtItsStartSizeUntilTheFirstCopy) {
  const CopyHolder holder;
  EXPECT_EQ(holder.image.area(), QSize(1028, 733));
  EXPECT_EQ(holder.image.outer_size(), QSize(1032, 737));
  EXPECT_TRUE(holder.picture.isNull());
  EXPECT_FALSE(holder.holds_copy);
  QImage blank(holder.image.area(), QImage::Format_RGB32);
  blank.fill(resolve(kWindowBackground));
  EXPECT_EQ(holder.image.image(), blank);
}

TEST(CopyRegion, PasteAtThePlaceAndSizeOfTheCopyGivesBackThePixels) {
  const Frame frames[] = {
      kCopyFrameStart,              // the frame at start
      {0, 0, 860, 546},             // the whole layer
      {840, 526, 20, 20},           // the smallest frame, in the far corner
      {300, 10, 20, 500},           // tall and thin
      {128.5f, 104.5f, 257.4f, 224.6f},  // fractions, rounded half to even
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(::testing::PrintToString(f));
    Surface layer = patterned_layer();
    const QImage before = layer.image().copy();
    CopyHolder holder;
    ASSERT_TRUE(copy_region(layer, f, holder));
    EXPECT_TRUE(holder.holds_copy);
    // The region itself, at its own size.
    EXPECT_EQ(holder.image.image(), region(layer, f));
    EXPECT_EQ(holder.picture, holder.image.image());
    layer.image_for_write().fill(0xFF123456u);  // the paste must bring the region back
    ASSERT_TRUE(paste_region(layer, f, holder));
    EXPECT_EQ(region(layer, f), before.copy(pixel_rect(f.left, f.top, f.width, f.height)));
  }
}

TEST(CopyRegion, PasteAfterAMoveDrawsTheRegionThereExactly) {
  Surface layer = patterned_layer();
  const QImage before = layer.image().copy();
  Frame f = kCopyFrameStart;
  Handle h = kCopyHandleStart;
  CopyHolder holder;
  ASSERT_TRUE(copy_region(layer, f, holder));
  // Grabbed at (30, 40) and dragged to (30 + 311, 40 + 157).
  move_copy_frame(341, 197, 30, 40, f, h);
  EXPECT_EQ(f, (Frame{439, 261, 257, 225}));
  ASSERT_TRUE(paste_region(layer, f, holder));
  const QRect from = pixel_rect(128, 104, 257, 225);
  const QRect to = pixel_rect(f.left, f.top, f.width, f.height);
  EXPECT_EQ(layer.image().copy(to), before.copy(from));
  // Nothing else changed: the layer outside the pasted rectangle is as it was.
  QImage outside = layer.image().copy();
  QImage expected = before.copy();
  for (QImage* image : {&outside, &expected}) {
    for (int y = to.top(); y <= to.bottom(); ++y)
      for (int x = to.left(); x <= to.right(); ++x) image->setPixel(x, y, 0xFF000000u);
  }
  EXPECT_EQ(outside, expected);
}

TEST(CopyRegion, PasteIntoHalfTheWidthSqueezesTheRegion) {
  // Columns come in equal pairs, so each pasted column must be one of its pair.
  Surface layer(kLayerArea, BorderKind::sunken, 0x00FFFFFF);
  QImage& image = layer.image_for_write();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, 0xFF000000u | std::uint32_t((x / 2) * 251 + y * 65536));
  const Frame copied{100, 50, 200, 120};
  CopyHolder holder;
  ASSERT_TRUE(copy_region(layer, copied, holder));
  const QImage before = layer.image().copy();
  const Frame squeezed{500, 300, 100, 120};
  ASSERT_TRUE(paste_region(layer, squeezed, holder));
  for (int y = 0; y < 120; ++y)
    for (int j = 0; j < 100; ++j)
      ASSERT_EQ(layer.image().pixel(500 + j, 300 + y), before.pixel(100 + 2 * j, 50 + y))
          << j << "," << y;
}

TEST(CopyRegion, AFrameThatLeavesTheLayerCopiesNothingAndTheEarlierCopyStays) {
  const Frame earlier{200, 150, 120, 90};
  const struct {
    const char* what;
    Frame frame;
  } cases[] = {
      {"off the left", {-1, 150, 120, 90}},
      {"off the top", {200, -10, 120, 90}},
      {"off the right", {741, 150, 120, 90}},
      {"off the bottom", {200, 457, 120, 90}},
      {"wholly outside", {2000, 2000, 120, 90}},
      {"larger than the layer", {0, 0, 861, 546}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Surface layer = patterned_layer();
    const QImage before = layer.image().copy();
    CopyHolder holder;
    ASSERT_TRUE(copy_region(layer, earlier, holder));
    const QImage held = holder.image.image().copy();
    EXPECT_FALSE(copy_region(layer, c.frame, holder));
    EXPECT_EQ(holder.image.area(), QSize(120, 90));
    EXPECT_EQ(holder.image.image(), held);
    EXPECT_EQ(holder.picture, held);
    // The earlier region is what a paste gives.
    const Frame there{10, 10, 120, 90};
    ASSERT_TRUE(paste_region(layer, there, holder));
    EXPECT_EQ(region(layer, there), before.copy(pixel_rect(200, 150, 120, 90)));
  }
}

TEST(CopyRegion, ThePictureIsTheRecordOfTheScratchFile) {
  Surface layer = patterned_layer();
  CopyHolder holder;
  ASSERT_TRUE(copy_region(layer, kCopyFrameStart, holder));
  const QString path = scratch_picture_path();
  if (path.isEmpty()) GTEST_SKIP() << "no cache folder";
  EXPECT_EQ(load_picture(path).convertToFormat(QImage::Format_RGB32), holder.picture);
}

TEST(PasteRegion, WithNothingCopiedLeavesTheLayerAlone) {
  // Before any copy, and after a first copy that copied nothing.
  for (const bool failed_copy_first : {false, true}) {
    SCOPED_TRACE(failed_copy_first ? "after a failed copy" : "before any copy");
    Surface layer = patterned_layer();
    const QImage before = layer.image().copy();
    CopyHolder holder;
    if (failed_copy_first) {
      EXPECT_FALSE(copy_region(layer, {-5, 0, 100, 100}, holder));
    }
    const std::uint64_t generation = layer.generation();
    EXPECT_FALSE(paste_region(layer, kCopyFrameStart, holder));
    EXPECT_EQ(layer.image(), before);
    EXPECT_EQ(layer.generation(), generation);
    EXPECT_TRUE(layer.changed().isEmpty());
  }
}

TEST(CopyPreview, CoversTheFramesDrawingArea) {
  Surface layer(kLayerArea, BorderKind::sunken, 0x000000FF);  // red
  const QSize area(253, 221);  // the frame at start less its two-pixel border
  Surface bitmap(area, BorderKind::sunken, kWindowBackground);
  CopyHolder holder;
  paint_copy_preview(holder, bitmap, area);  // nothing held: nothing drawn
  EXPECT_EQ(bitmap.pixels().pixel(100, 100), resolve(kWindowBackground));

  ASSERT_TRUE(copy_region(layer, kCopyFrameStart, holder));
  paint_copy_preview(holder, bitmap, area);
  QImage red(area, QImage::Format_RGB32);
  red.fill(resolve(0x000000FF));
  EXPECT_EQ(bitmap.pixels(), red);
}

TEST(CopyPreview, StretchesTheHeldPictureOverTheDrawingArea) {
  // The left half of the holder blue, the right half green: the preview splits where the
  // drawing area plus 4/3 pixel puts the middle, and the picture reaches the last column
  // and row, whatever size the holder has.
  Surface layer(kLayerArea, BorderKind::sunken, 0x00FF0000);
  QImage& image = layer.image_for_write();
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) image.setPixel(x, y, resolve(0x0000FF00));
  for (const Frame copied : {Frame{0, 0, 200, 100}, Frame{80, 0, 40, 20}}) {
    SCOPED_TRACE(::testing::PrintToString(copied));
    CopyHolder holder;
    ASSERT_TRUE(copy_region(layer, copied, holder));
    const QSize area(400, 60);
    Surface bitmap(area, BorderKind::sunken, kWindowBackground);
    paint_copy_preview(holder, bitmap, area);
    // Column x samples picture column floor((x + 1/2) * width / 401).
    int first_green = -1;
    for (int x = 0; x < area.width(); ++x)
      if (bitmap.pixels().pixel(x, 30) == resolve(0x0000FF00)) {
        first_green = x;
        break;
      }
    EXPECT_EQ(first_green, 200);
    EXPECT_EQ(bitmap.pixels().pixel(0, 0), resolve(0x00FF0000));
    EXPECT_EQ(bitmap.pixels().pixel(399, 59), resolve(0x0000FF00));
  }
}

TEST(HoldPicture, HoldsThePictureAtItsOwnSizeOverWhite) {
  QImage opaque(300, 2, QImage::Format_RGB32);
  for (int x = 0; x < 300; ++x) {
    opaque.setPixel(x, 0, qRgb(x % 256, 7, 200));
    opaque.setPixel(x, 1, qRgb(1, x % 256, 3));
  }
  QImage alpha(3, 1, QImage::Format_ARGB32);
  alpha.setPixel(0, 0, qRgba(10, 20, 30, 255));  // opaque: kept
  alpha.setPixel(1, 0, qRgba(0, 0, 0, 0));        // clear: white
  alpha.setPixel(2, 0, qRgba(0, 100, 255, 128));  // half: (v * 128 + 255 * 127 + 127) / 255
  QImage flat_alpha(3, 1, QImage::Format_RGB32);
  flat_alpha.setPixel(0, 0, qRgb(10, 20, 30));
  flat_alpha.setPixel(1, 0, qRgb(255, 255, 255));
  flat_alpha.setPixel(2, 0, qRgb(127, 177, 255));
  QImage indexed(2, 2, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(1, 2, 3), qRgb(250, 0, 5)});
  indexed.fill(0);
  indexed.setPixel(1, 1, 1);
  QImage flat_indexed(2, 2, QImage::Format_RGB32);
  flat_indexed.fill(qRgb(1, 2, 3));
  flat_indexed.setPixel(1, 1, qRgb(250, 0, 5));
  const struct {
    const char* what;
    QImage picture;
    QImage held;
  } cases[] = {
      {"opaque", opaque, opaque},
      {"with alpha", alpha, flat_alpha},
      {"premultiplied", alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied), flat_alpha},
      {"indexed", indexed, flat_indexed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CopyHolder holder;
    ASSERT_TRUE(hold_picture(holder, c.picture));
    EXPECT_TRUE(holder.holds_copy);
    EXPECT_EQ(holder.image.image(), c.held);
    EXPECT_EQ(holder.picture, c.held);
    EXPECT_EQ(holder.picture_generation, holder.image.generation());
    // A paste at the picture's size puts it down pixel for pixel.
    Surface layer = patterned_layer();
    const Frame f{5, 6, float(c.held.width()), float(c.held.height())};
    ASSERT_TRUE(paste_region(layer, f, holder));
    EXPECT_EQ(region(layer, f), c.held);
  }
}

TEST(HoldPicture, ARefusedPictureLeavesTheHolderAsItWas) {
  const struct {
    const char* what;
    QImage picture;
  } cases[] = {
      {"null", QImage()},
      {"too wide", QImage(16385, 1, QImage::Format_RGB32)},
      {"too high", QImage(1, 16385, QImage::Format_ARGB32)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool copied_first : {false, true}) {
      CopyHolder holder;
      if (copied_first) {
        ASSERT_TRUE(copy_region(patterned_layer(), {10, 10, 30, 40}, holder));
      }
      const QImage image = holder.image.image().copy();
      const QImage picture = holder.picture;
      const std::uint64_t generation = holder.image.generation();
      EXPECT_FALSE(hold_picture(holder, c.picture));
      EXPECT_EQ(holder.image.image(), image);
      EXPECT_EQ(holder.picture, picture);
      EXPECT_EQ(holder.image.generation(), generation);
      EXPECT_EQ(holder.holds_copy, copied_first);
    }
  }
}

TEST(FrameRegion, IsThePartOfTheFramesRectangleOnTheLayer) {
  const Surface layer = patterned_layer();
  const struct {
    Frame frame;
    QRect part;  // empty: none
  } cases[] = {
      {kCopyFrameStart, {128, 104, 257, 225}},
      {{128.5f, 104.5f, 257.4f, 224.6f}, {128, 104, 257, 225}},
      {{-10, -20, 50, 60}, {0, 0, 40, 40}},
      {{800, 500, 100, 100}, {800, 500, 60, 46}},
      {{-100, 0, 2000, 2000}, {0, 0, 860, 546}},
      {{860, 0, 10, 10}, {}},
      {{-30, 5, 30, 10}, {}},
      {{10, 10, 0, 10}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.frame));
    const QImage part = frame_region(layer, c.frame);
    if (c.part.isEmpty()) {
      EXPECT_TRUE(part.isNull());
    } else {
      EXPECT_EQ(part, layer.image().copy(c.part));
    }
  }
}

TEST(FrameForPicture, TakesThePicturesSizeWhereTheFrameIsMovedInAsFarAsItMust) {
  const QSize bounds(860, 546);
  const struct {
    const char* what;
    Frame place;
    QSize picture;
    Frame frame;
  } cases[] = {
      {"fits where it is", kCopyFrameStart, {300, 200}, {128, 104, 300, 200}},
      {"smaller than the frame", kCopyFrameStart, {7, 3}, {128, 104, 7, 3}},
      {"fractions rounded", {128.5f, 103.5f, 10, 10}, {50, 50}, {128, 104, 50, 50}},
      {"past the right and bottom", {700, 500, 20, 20}, {300, 200}, {560, 346, 300, 200}},
      {"off the left and top", {-50, -3, 257, 225}, {100, 100}, {0, 0, 100, 100}},
      {"wider than the canvas", {128, 104, 20, 20}, {2000, 100}, {0, 104, 860, 100}},
      {"larger both ways", {128, 104, 20, 20}, {16384, 9000}, {0, 0, 860, 546}},
      {"the canvas's size", {1, 1, 20, 20}, {860, 546}, {0, 0, 860, 546}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frame_for_picture(c.place, c.picture, bounds), c.frame);
  }
}

}  // namespace
}  // namespace zorvek
