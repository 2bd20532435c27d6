// The canvas control's overlays: the brush outline shows exactly the pixels its stamp
// draws, the rubber band its own line, both inverted over the canvas in paint only; and a
// change repaints only the pixels it can affect.
#include "shell/canvas_view.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#include "platform/shapes.h"
#include "platform/surface.h"

namespace zorvek {
namespace {

// Draws a CanvasView's overlays and compares them pixel by pixel with reference images, which
// `stamped` makes by drawing in invert mode on a copy of the canvas. The view's side is read both
// from shown_image() and from a grab of the widget. The later tests look at pending_region(),
// which has to cover the pixels a change alters and yet stay small; they call show_at first, so
// that nothing is pending when they begin. Canvas pixel (x, y) is widget pixel (x + 1, y + 1)
// because of the view's border.
constexpr Colour kWhite = 0x00FFFFFF;

// Same size and pixels, or where the first difference lies.
::testing::AssertionResult same_pixels(const QImage& got, const QImage& want) {
  // Sizes come first: the loops below index both images by the size of `want`.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height()
                                         << " instead of " << want.width() << "x" << want.height();
  // The top byte is masked off, so only colour counts. `differ++` runs just for unequal pixels, so
  // `first` is set once, at the topmost and then leftmost difference.
  int differ = 0;
  QPoint first;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x)
      if ((got.pixel(x, y) & 0xFFFFFFu) != (want.pixel(x, y) & 0xFFFFFFu) && differ++ == 0) first = {x, y};
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels differ, first at (" << first.x() << ", "
                                       << first.y() << ")";
}

// `base` with the given stamps drawn on it in invert mode.
QImage stamped(const QImage& base, const std::function<void(Surface&)>& draw) {
  // The stamps go onto a separate Surface, so `base` keeps its pixels. The mode is set before
  // `draw` runs; a stamp chooses only its pen width and shape, and on white it leaves black.
  Surface s(base.size());
  s.image_for_write() = base.convertToFormat(QImage::Format_RGB32);
  s.pen.draw_mode = kDrawModeNot;
  draw(s);
  return s.image();
}

// The reference for a shape overlay: kind 0 is a box, any other kind an ellipse. The box takes its
// last pixel as the second corner, the ellipse one past it, hence the `- 1` in one call only. An
// empty rectangle draws nothing, and a border below 1 is drawn as 1.
void stamp_outline(Surface& s, int kind, const QRect& g, int border) {
  if (g.width() < 1 || g.height() < 1) return;
  s.pen.draw_width = std::max(1, border);
  if (kind == 0)
    s.box(QPointF(g.left(), g.top()), QPointF(g.left() + g.width() - 1, g.top() + g.height() - 1));
  else
    ellipse(s, g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void stamp_line(Surface& s, QPoint a, QPoint b) {
  // The width is set back to 1 because stamp_outline may have left a wide pen on the same Surface.
  s.pen.draw_width = 1;
  s.line(a, b);
}

long long area(const QRegion& r) {
  long long a = 0;
  // The rectangles of a QRegion do not overlap, so each pixel is counted once.
  for (const QRect& q : r) a += (long long)q.width() * q.height();
  return a;
}

// What the widget shows in its drawing area (inside the 1-pixel border).
QImage screen_area(const QImage& screen, QSize area) {
  return screen.copy(QRect(QPoint(1, 1), area)).convertToFormat(QImage::Format_RGB32);
}

// Canvas pixels that differ between two shown images, as widget pixels.
QRegion differing(const QImage& a, const QImage& b, int border) {
  // Shifted by `border`, the result can be subtracted from or compared with the view's pending
  // region, which is in widget pixels.
  QRegion r;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) r += QRect(x + border, y + border, 1, 1);
  return r;
}

// Paints what the view has pending into `screen` (widget pixels), as the next repaint
// would put it on the screen.
void paint_pending(CanvasView& view, QImage& screen) {
  const QRegion r = view.pending_region();
  // QWidget::render puts the top left of the source region at the given offset. Passing that same
  // corner keeps widget pixels at their own place in `screen`; the rest of `screen` stays as it
  // was.
  if (!r.isEmpty()) view.render(&screen, r.boundingRect().topLeft(), r, QWidget::RenderFlags());
}

// The view is given a pointer to the canvas, so the canvas is declared first: it is built before
// the view and destroyed after it. The line starts hidden, which leaves the outline tests with the
// shape alone.
class CanvasViewTest : public ::testing::Test {
 protected:
  CanvasViewTest() : canvas(QSize(80, 60), BorderKind::flat, kWhite), view(&canvas, nullptr) {
    view.line1()->set_visible(false);
  }
  QImage grabbed() { return screen_area(view.grab().toImage(), canvas.area()); }
  // Two pixels are added each way for the border on both sides. The final repaint_pending clears
  // what resizing and showing left behind, so a later pending_region reports only what the test
  // itself changed.
  void show_at(QSize area) {
    canvas.set_outer_size(area + QSize(2, 2));
    // The view's size is its window's business; here it shows the canvas 1:1, whole.
    view.resize(canvas.outer_size());
    view.refresh();
    view.show();
    QCoreApplication::processEvents();
    view.repaint_pending();
  }
  void set_shape(int kind, const QRect& g, int border) {
    view.shape1()->set_kind(kind);
    view.shape1()->set_border_width(border);
    view.shape1()->set_geometry(g);
    view.shape1()->set_visible(true);
  }
  Surface canvas;
  CanvasView view;
};

TEST_F(CanvasViewTest, OutlineShowsThePixelsItsStampDraws) {
  struct Case {
    const char* what;
    int kind;
    QRect geometry;
    int border;
    std::function<void(Surface&)> stamp;
  };
  // The geometries are given as QRect and the stamps in the coordinates of the drawing calls. The
  // box at x 12, 30 wide, ends on pixel 12 + 30 - 1 = 41; the oval at x 10, 44 wide, is drawn up
  // to 10 + 44 = 54. Stamps that set no width use the one a new Surface has.
  const Case cases[] = {
      // Radius 10 and pen 11 around (40, 30): a ring 31 across with a hole.
      {"circle tool at start values", 2, QRect(30, 20, 21, 21), 11,
       [](Surface& s) {
         s.pen.draw_width = 11;
         s.circle(QPointF(40, 30), 10);
       }},
      {"box tool at start values", 0, QRect(30, 20, 21, 21), 11,
       [](Surface& s) {
         s.pen.draw_width = 11;
         s.box(QPointF(30, 20), QPointF(50, 40));
       }},
      {"box of an even border", 0, QRect(12, 9, 30, 17), 4,
       [](Surface& s) {
         s.pen.draw_width = 4;
         s.box(QPointF(12, 9), QPointF(41, 25));
       }},
      {"pencil-size oval", 2, QRect(30, 20, 11, 11), 1,
       [](Surface& s) { ellipse(s, 30, 20, 41, 31); }},
      {"wide oval of an even border", 2, QRect(10, 15, 44, 25), 6,
       [](Surface& s) {
         s.pen.draw_width = 6;
         ellipse(s, 10, 15, 54, 40);
       }},
      {"oval leaving the canvas", 2, QRect(-8, 40, 21, 27), 5,
       [](Surface& s) {
         s.pen.draw_width = 5;
         ellipse(s, -8, 40, 13, 67);
       }},
      {"border 0 counts as 1", 2, QRect(30, 20, 11, 11), 0,
       [](Surface& s) { ellipse(s, 30, 20, 41, 31); }},
      {"negative border counts as 1", 0, QRect(20, 20, 15, 9), -3,
       [](Surface& s) { s.box(QPointF(20, 20), QPointF(34, 28)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_shape(c.kind, c.geometry, c.border);
    // The canvas itself is the base, since the overlays must appear on the view without being
    // drawn into the canvas.
    const QImage want = stamped(canvas.image(), c.stamp);
    EXPECT_TRUE(same_pixels(view.shown_image(), want));
    EXPECT_TRUE(same_pixels(grabbed(), want));
  }
  EXPECT_TRUE(same_pixels(canvas.image(), stamped(canvas.image(), [](Surface&) {})));
}

TEST_F(CanvasViewTest, RubberBandInvertsItsOwnPixels) {
  // With the shape hidden, the reference needs the line alone.
  view.shape1()->set_visible(false);
  view.line1()->set_visible(true);
  const std::pair<QPoint, QPoint> lines[] = {
      {{3, 4}, {70, 29}},   // shallow
      {{10, 55}, {14, 2}},  // steep, drawn upwards
      {{60, 10}, {5, 10}},  // level, drawn leftwards
      {{7, 7}, {7, 7}},     // a single pixel
      {{-20, 50}, {90, -3}},  // reaching beyond the canvas
  };
  for (const auto& [a, b] : lines) {
    SCOPED_TRACE(testing::Message() << a.x() << "," << a.y() << " - " << b.x() << "," << b.y());
    view.line1()->set_points(a, b);
    // The init-captures copy the two points, because a lambda could not capture structured
    // bindings by name before C++20.
    const QImage want =
        stamped(canvas.image(), [&, a = a, b = b](Surface& s) { stamp_line(s, a, b); });
    EXPECT_TRUE(same_pixels(view.shown_image(), want));
    EXPECT_TRUE(same_pixels(grabbed(), want));
  }
}

TEST_F(CanvasViewTest, CrossingOverlaysInvertTheirCommonPixelsTwice) {
  // The oval spans rows 10 to 40, so its leftmost point lies on row 25, the row of the line. Pixel
  // (20, 25) is therefore inverted by both: white to black and back to white.
  set_shape(2, QRect(20, 10, 31, 31), 3);
  view.line1()->set_visible(true);
  view.line1()->set_points(QPoint(0, 25), QPoint(79, 25));
  const QImage want = stamped(canvas.image(), [](Surface& s) {
    stamp_outline(s, 2, QRect(20, 10, 31, 31), 3);
    stamp_line(s, QPoint(0, 25), QPoint(79, 25));
  });
  EXPECT_EQ(want.pixel(20, 25), 0xFFFFFFFFu);  // on both: back to white
  EXPECT_TRUE(same_pixels(view.shown_image(), want));
  EXPECT_TRUE(same_pixels(grabbed(), want));
}

TEST_F(CanvasViewTest, OutlineChangesRepaintOnlyItsOldAndNewBounds) {
  show_at(QSize(400, 300));
  // The widget pixels an outline may touch. QRect's right and bottom are the last pixels inside,
  // which suits pen_bounds here; ellipse_bounds takes one past them, hence the + 1.
  auto bounds = [](int kind, const QRect& g, int border) {
    const int w = std::max(1, border);
    const QRect r = kind == 0 ? pen_bounds(g.topLeft(), g.bottomRight(), w)
                              : ellipse_bounds(g.left(), g.top(), g.right() + 1, g.bottom() + 1, w);
    return r.translated(1, 1);
  };
  struct Step {
    const char* what;
    std::function<void(ShapeOverlay&)> change;
  };
  // The steps build on one another: each starts from the shape the one before it left, so their
  // order matters. "move while hidden" needs the hide before it, and "show" then appears at the
  // place moved to.
  const Step steps[] = {
      {"move by a few pixels", [](ShapeOverlay& s) { s.move_to(103, 102); }},
      {"grow", [](ShapeOverlay& s) { s.set_size(41, 31); }},
      {"thinner border", [](ShapeOverlay& s) { s.set_border_width(3); }},
      {"rectangle", [](ShapeOverlay& s) { s.set_kind(0); }},
      {"hide", [](ShapeOverlay& s) { s.set_visible(false); }},
      {"move while hidden", [](ShapeOverlay& s) { s.move_to(200, 150); }},
      {"show", [](ShapeOverlay& s) { s.set_visible(true); }},
  };
  set_shape(2, QRect(100, 100, 21, 21), 11);
  view.repaint_pending();
  ShapeOverlay& shape = *view.shape1();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const QImage before = view.shown_image();
    // Old and new bounds are gathered around the change, each only if the shape is visible at that
    // moment. For the move while hidden neither is added, so nothing at all may be pending.
    QRegion allowed;
    if (shape.is_visible()) allowed += bounds(shape.kind(), shape.geometry(), shape.border_width());
    step.change(shape);
    if (shape.is_visible()) allowed += bounds(shape.kind(), shape.geometry(), shape.border_width());
    const QRegion pending = view.pending_region();
    // Two limits hold the pending region: it may not leave the allowed bounds, and it may not miss
    // a pixel whose shown colour changed.
    EXPECT_TRUE((pending - allowed).isEmpty());
    EXPECT_TRUE((differing(before, view.shown_image(), 1) - pending).isEmpty());
    view.repaint_pending();
    EXPECT_TRUE(view.pending_region().isEmpty());
  }
}

TEST_F(CanvasViewTest, RubberBandRepaintsABandAlongItselfNotItsBoundingBox) {
  show_at(QSize(3840, 2160));
  view.shape1()->set_visible(false);
  view.line1()->set_visible(true);
  struct Move {
    QPoint start, from, to;
  };
  const Move moves[] = {
      {{20, 20}, {3800, 2100}, {3806, 2104}},  // the canvas's diagonal
      {{100, 10}, {900, 2150}, {897, 2139}},   // steep
      {{3830, 2100}, {5, 1000}, {9, 990}},     // shallow, leftwards
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.to.x() << "," << m.to.y());
    view.line1()->set_points(m.start, m.from);
    view.repaint_pending();
    view.line1()->set_points(m.start, m.to);
    const QRegion pending = view.pending_region();
    // The box holds the start and both ends. For the first move it runs from (20, 20) to (3806,
    // 2104), 3787 x 2085 = 7895895 pixels, so fewer than a twentieth of that, at most 394794, may
    // be pending.
    const QRect box = QRect(m.start, m.from).normalized() | QRect(m.start, m.to).normalized();
    EXPECT_LT(area(pending) * 20, (long long)box.width() * box.height());
    // Both lines count: the old one has to be wiped off the screen and the new one drawn.
    for (QPoint end : {m.from, m.to}) {
      Coverage c(canvas.image().rect());
      mark_thin_line(c, m.start, end, 1);
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
          if (c.row(y)[x]) {
            // ASSERT ends the test at the first pixel missed; EXPECT could report thousands.
            ASSERT_TRUE(pending.contains(QPoint(x + 1, y + 1))) << x << "," << y;
          }
    }
  }
}

TEST_F(CanvasViewTest, RefreshOfARectangleRepaintsOnlyIt) {
  show_at(QSize(80, 60));
  // box_fill includes both corners: columns 10 to 14 and rows 12 to 17 make the 5 x 6 rectangle
  // refreshed next.
  canvas.box_fill(QPointF(10, 12), QPointF(14, 17), 0x0000FF);
  view.refresh(QRect(10, 12, 5, 6));
  EXPECT_EQ(view.pending_region(), QRegion(11, 13, 5, 6));  // inside the 1-pixel border
  view.repaint_pending();
  view.refresh();  // nothing changed since
  EXPECT_TRUE(view.pending_region().isEmpty());

  canvas.box_fill(QPointF(70, 50), QPointF(79, 59), 0x0000FF);
  // The rectangle asks for columns up to 99 and rows up to 79, but the drawing area ends at 79 and
  // 59, which leaves 10 x 10.
  view.refresh(QRect(70, 50, 30, 30));
  EXPECT_EQ(view.pending_region(), QRegion(71, 51, 10, 10));  // clipped to the drawing area
  view.repaint_pending();

  // A new canvas size repaints the whole view, which keeps its own size.
  canvas.set_outer_size(QSize(100, 70));
  // One pixel is named, yet the whole view must become pending, since the canvas's size no longer
  // matches what was shown.
  view.refresh(QRect(0, 0, 1, 1));
  EXPECT_EQ(view.size(), QSize(82, 62));
  EXPECT_EQ(view.pending_region(), QRegion(view.rect()));
}

TEST_F(CanvasViewTest, AnOverlayRepaintDoesNotHideUnrefreshedCanvasChanges) {
  show_at(QSize(80, 60));
  // The view is not told of this fill. The overlay's repaint that follows must not make it take
  // the canvas as already shown, or the refresh below would find nothing to do.
  canvas.box_fill(QPointF(50, 40), QPointF(60, 50), 0x0000FF);
  view.shape1()->move_to(5, 5);
  view.repaint_pending();
  view.refresh();
  // All the picture is shown again; the border and the scroll bars did not change.
  EXPECT_EQ(view.pending_region(), QRegion(view.viewport_rect()));
  EXPECT_EQ(view.viewport_rect(), view.rect().adjusted(1, 1, -1, -1));
}

TEST_F(CanvasViewTest, RepaintingWhatChangedShowsExactlyTheCurrentOverlays) {
  show_at(QSize(160, 120));
  // The one full picture taken of the view. From here on `screen` receives only pending regions,
  // so a pixel that a step fails to repaint stays stale and shows up in the comparison.
  QImage screen = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // A fixed seed gives the same numbers on each run, so a failing step can be found again.
  std::mt19937 rng(41);
  // Both ends are included: pick(-2, 16) has 16 + 2 + 1 = 19 outcomes.
  auto pick = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
  // Points reach 40 pixels beyond the 160 x 120 canvas on all sides, so lines and fills are often
  // cut by its edges.
  auto point = [&] { return QPoint(pick(-40, 200), pick(-40, 160)); };
  ShapeOverlay& shape = *view.shape1();
  LineOverlay& line = *view.line1();
  for (int step = 0; step < 400; ++step) {
    switch (pick(0, 9)) {
      case 0:
      case 1: shape.move_to(pick(-30, 170), pick(-30, 130)); break;
      case 2: shape.set_size(pick(1, 60), pick(1, 60)); break;
      case 3: shape.set_border_width(pick(-2, 16)); break;
      // Gives 0 or 2, the box and the oval.
      case 4: shape.set_kind(pick(0, 1) * 2); break;
      case 5: (pick(0, 3) == 0 ? line.set_visible(!line.is_visible()) : shape.set_visible(!shape.is_visible())); break;
      case 6: line.set_points(point(), point()); break;
      case 7:
      case 8: line.set_points(line.p1(), point()); break;
      case 9: {
        const QRect r = QRect(point(), point()).normalized();
        // The fill and the refresh use the same rectangle, so the view is told of all the pixels
        // that changed.
        canvas.box_fill(r.topLeft(), r.bottomRight(), Colour(rng() & 0xFFFFFF));
        view.refresh(r);
        break;
      }
    }
    paint_pending(view, screen);
    // The reference is built from the canvas and the overlays' current settings, not from earlier
    // steps. The order of the two stamps does not matter, as inverting twice cancels out.
    const QImage want = stamped(canvas.image(), [&](Surface& s) {
      if (shape.is_visible()) stamp_outline(s, shape.kind(), shape.geometry(), shape.border_width());
      if (line.is_visible()) stamp_line(s, line.p1(), line.p2());
    });
    ASSERT_TRUE(same_pixels(screen_area(screen, canvas.area()), want)) << "step " << step;
    ASSERT_TRUE(same_pixels(view.shown_image(), want)) << "step " << step;
  }
}

}  // namespace
}  // namespace zorvek
