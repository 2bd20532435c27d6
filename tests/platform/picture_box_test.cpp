/*
 * Checks a widget that displays a Surface: its size, the pixels it paints, when it repaints and
 * when it reports a click. Each test builds a Surface, hands its address to a box and then looks
 * at the box from outside, through a grab, a paint counter or a signal spy. The Surface is
 * declared before the box, so it is destroyed after the box that points to it.
 */
#include "platform/picture_box.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace zorvek {
namespace {

constexpr QRgb kFill = 0xFF2050A0u;

Surface filled(QSize area, BorderKind border) {
  Surface s(area, border);
  s.image_for_write().fill(kFill);
  return s;
}

// RGB32 pixels read back with alpha 0xFF, so they compare directly with the 0xFF... colours in the
// tests.
QImage shown(PictureBox& box) { return box.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(PictureBox, SizeIsTheSurfaceOuterSize) {
  struct Case {
    BorderKind border;
    QSize outer;
  };
  const Case cases[] = {
      {BorderKind::none, {10, 6}},
      {BorderKind::flat, {12, 8}},
      {BorderKind::sunken, {14, 10}},
  };
  for (const Case& c : cases) {
    Surface s = filled({10, 6}, c.border);
    PictureBox box(QStringLiteral("layer_back1"), &s);
    EXPECT_EQ(box.objectName(), QStringLiteral("layer_back1"));
    // The outer size adds the border on both sides: a 10 x 6 area with a sunken border of 2 gives
    // 14 x 10.
    EXPECT_EQ(box.size(), c.outer);
  }
}

TEST(PictureBox, PaintsBorderAndImageUnscaled) {
  struct Case {
    BorderKind border;
    QPoint at;
    QRgb colour;
  };
  const Case cases[] = {
      {BorderKind::none, {0, 0}, kFill},
      {BorderKind::none, {9, 5}, kFill},
      {BorderKind::flat, {0, 0}, 0xFF000000u},
      {BorderKind::flat, {11, 7}, 0xFF000000u},
      {BorderKind::flat, {1, 1}, kFill},
      {BorderKind::flat, {10, 6}, kFill},
      {BorderKind::sunken, {0, 0}, 0xFF808080u},   // outer top-left: dark grey
      {BorderKind::sunken, {12, 0}, 0xFF808080u},
      {BorderKind::sunken, {1, 1}, 0xFF000000u},   // inner top-left: black
      {BorderKind::sunken, {13, 9}, 0xFFFFFFFFu},  // outer bottom-right: white
      {BorderKind::sunken, {13, 0}, 0xFFFFFFFFu},
      {BorderKind::sunken, {12, 8}, 0xFFC0C0C0u},  // inner bottom-right: light grey
      {BorderKind::sunken, {2, 2}, kFill},
      {BorderKind::sunken, {11, 7}, kFill},
  };
  for (const Case& c : cases) {
    Surface s = filled({10, 6}, c.border);
    s.image_for_write().setPixel(0, 0, 0xFFFF0000u);  // marks the image's origin
    PictureBox box(QStringLiteral("p"), &s);
    const QImage img = shown(box);
    const int b = border_thickness(c.border);
    EXPECT_EQ(img.pixel(b, b), 0xFFFF0000u);
    // The image's origin was just painted red, so a row that probes that very point, such as flat
    // at (1, 1), is covered by the check above and can't expect kFill.
    if (c.at != QPoint(b, b)) {
      EXPECT_EQ(img.pixel(c.at), c.colour) << int(c.border) << " " << c.at.x() << "," << c.at.y();
    }
  }
}

class CountingBox : public PictureBox {
 public:
  using PictureBox::PictureBox;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* e) override {
    ++paints;
    PictureBox::paintEvent(e);
  }
};

TEST(PictureBox, RefreshFollowsSizeAndRepaintsOnlyChanges) {
  Surface s = filled({20, 10}, BorderKind::flat);
  CountingBox box(QStringLiteral("p"), &s);
  box.show();
  QCoreApplication::processEvents();
  // Showing the box causes paints of its own. They are flushed out before the base count is taken,
  // so later differences come from refresh().
  box.repaint();
  const int base = box.paints;

  box.refresh();
  box.refresh();
  QCoreApplication::processEvents();
  // Two refreshes of an unchanged surface add no paint, even after the event loop has delivered
  // whatever was queued.
  EXPECT_EQ(box.paints, base);

  s.touch();
  box.refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(box.paints, base + 1);

  s.set_outer_size({30, 12});
  box.refresh();
  // The new size is visible straight after refresh(), without running the event loop.
  EXPECT_EQ(box.size(), QSize(30, 12));
}

// A subclass paints a changed copy of the image through the same routine.
class InvertingBox : public PictureBox {
 public:
  using PictureBox::PictureBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    // The QImage shares its pixels with the surface until invertPixels() detaches it, so the
    // surface's own image keeps its colours.
    QImage copy = surface()->image();
    copy.invertPixels();
    QPainter p(this);
    paint_surface(p, copy);
  }
};

TEST(PictureBox, SubclassesPaintACopy) {
  Surface s = filled({4, 4}, BorderKind::sunken);
  InvertingBox box(QStringLiteral("paint_bord"), &s);
  const QImage img = shown(box);
  // Inverting 0x2050A0 gives 0xDFAF5F with the alpha kept at 0xFF. The border at (0, 0) keeps its
  // usual grey, because just the image was inverted.
  EXPECT_EQ(img.pixel(2, 2), 0xFF000000u | (~kFill & 0xFFFFFFu));
  EXPECT_EQ(img.pixel(0, 0), 0xFF808080u);
  EXPECT_EQ(s.image().pixel(0, 0), kFill);
}

TEST(PictureBox, ClickedOnLeftReleaseInside) {
  Surface s = filled({10, 10}, BorderKind::none);
  PictureBox box(QStringLiteral("p"), &s);
  QSignalSpy clicked(&box, &PictureBox::clicked);
  auto release = [&](QPointF at, Qt::MouseButton button) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, at, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &e);
  };
  // The position has to be tested as fractions: rounded to whole pixels 9.5 would become 10 and
  // fall outside, while truncation would turn -0.5 into 0 and let it in. The right edge, 10, is
  // already outside.
  release({9.5, 0}, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
  release({5, 5}, Qt::RightButton);
  release({10, 5}, Qt::LeftButton);
  release({-0.5, 5}, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
}  // namespace zorvek
