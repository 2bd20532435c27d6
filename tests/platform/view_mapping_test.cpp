// The canvas view's arithmetic: view pixels to canvas pixels at every zoom, the rectangles
// a repaint and an overlay's label need, zoom steps about a point and the fit.
#include <gtest/gtest.h>

#include "platform/view_mapping.h"

namespace zorvek {
namespace {

int index_of(ZoomLevel z) {
  for (int i = 0; i < kZoomLevelCount; ++i)
    if (kZoomLevels[std::size_t(i)] == z) return i;
  return -1;
}

ViewMapping mapping(ZoomLevel z, QPoint scroll, QSize picture = {4000, 3000},
                    QSize viewport = {800, 600}) {
  ViewMapping m;
  m.set_picture(picture);
  m.set_viewport(viewport);
  m.set_zoom(index_of(z), QPoint());
  m.set_scroll(scroll);
  return m;
}

struct PointCase {
  ZoomLevel zoom;
  QPoint scroll;
  QPoint view;
  QPoint canvas;
};

TEST(ViewMapping, ViewPixelsLandOnTheCanvasPixelsTheyShow) {
  const PointCase cases[] = {
      {{1, 1}, {0, 0}, {0, 0}, {0, 0}},
      {{1, 1}, {30, 7}, {5, 5}, {35, 12}},
      {{2, 1}, {0, 0}, {3, 4}, {1, 2}},
      {{2, 1}, {11, 0}, {0, 0}, {5, 0}},      // scroll of an odd count of screen pixels
      {{3, 1}, {0, 0}, {8, 9}, {2, 3}},
      {{3, 2}, {0, 0}, {1, 2}, {0, 1}},       // squares of 2, 1, 2, 1 ... screen pixels
      {{3, 2}, {0, 0}, {3, 4}, {2, 2}},
      {{16, 1}, {160, 0}, {15, 16}, {10, 1}},
      {{1, 2}, {0, 0}, {3, 3}, {6, 6}},       // below 1: the first pixel covered
      {{2, 3}, {0, 0}, {1, 3}, {1, 4}},
      {{1, 3}, {10, 0}, {0, 0}, {30, 0}},
      {{2, 1}, {0, 0}, {-1, -3}, {-1, -2}},   // before the picture: floor, not truncation
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom.num << "/" << c.zoom.den << " " << c.view.x()
                                    << "," << c.view.y());
    EXPECT_EQ(mapping(c.zoom, c.scroll).to_canvas(c.view), c.canvas);
  }
}

TEST(ViewMapping, ShownRectanglesHoldExactlyThePixelsThatShowTheCanvasRectangle) {
  // Checked against the pixel rule itself for every level, a scroll and a few rectangles.
  const QRect rects[] = {{0, 0, 1, 1}, {5, 3, 7, 2}, {17, 40, 33, 1}, {100, 100, 64, 64}};
  for (int i = 0; i < kZoomLevelCount; ++i) {
    const ZoomLevel z = kZoomLevels[std::size_t(i)];
    ViewMapping m = mapping(z, QPoint(3, 5));
    for (const QRect& r : rects) {
      SCOPED_TRACE(testing::Message() << z.num << "/" << z.den << " " << r.x() << "," << r.y());
      const QRect shown = m.shown_rect(r);
      ASSERT_FALSE(shown.isEmpty());
      for (int vx = shown.left() - 2; vx <= shown.right() + 2; ++vx) {
        // Pixels covered by view column vx: one at 1 and above, a run below 1.
        const QRect covered = m.canvas_rect(QRect(vx, shown.top(), 1, 1));
        const bool touches = covered.left() <= r.right() && covered.right() >= r.left();
        EXPECT_EQ(touches, vx >= shown.left() && vx <= shown.right()) << vx;
      }
      for (int vy = shown.top() - 2; vy <= shown.bottom() + 2; ++vy) {
        const QRect covered = m.canvas_rect(QRect(shown.left(), vy, 1, 1));
        const bool touches = covered.top() <= r.bottom() && covered.bottom() >= r.top();
        EXPECT_EQ(touches, vy >= shown.top() && vy <= shown.bottom()) << vy;
      }
    }
  }
}

struct RectCase {
  ZoomLevel zoom;
  QPoint scroll;
  QRect canvas;
  QRect view;  // the label's place
};

TEST(ViewMapping, LabelsArePlacedWhereTheirCanvasPixelsShow) {
  const RectCase cases[] = {
      {{1, 1}, {0, 0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {{2, 1}, {0, 0}, {10, 20, 30, 40}, {20, 40, 60, 80}},
      {{2, 1}, {8, 6}, {10, 20, 30, 40}, {12, 34, 60, 80}},
      {{3, 2}, {0, 0}, {1, 1, 2, 2}, {2, 2, 3, 3}},
      {{1, 2}, {0, 0}, {10, 20, 31, 40}, {5, 10, 16, 20}},
      {{1, 16}, {0, 0}, {0, 0, 4000, 3000}, {0, 0, 250, 188}},
      {{16, 1}, {0, 0}, {-1, -2, 3, 4}, {-16, -32, 48, 64}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom.num << "/" << c.zoom.den);
    EXPECT_EQ(mapping(c.zoom, c.scroll).view_rect(c.canvas), c.view);
  }
}

TEST(ViewMapping, ScrollStaysWithinTheScaledPicture) {
  struct Case {
    ZoomLevel zoom;
    QPoint asked;
    QPoint kept;
  };
  const Case cases[] = {
      {{1, 1}, {-5, -5}, {0, 0}},
      {{1, 1}, {99999, 99999}, {3200, 2400}},
      {{2, 1}, {99999, 1}, {7200, 1}},
      {{1, 4}, {500, 50}, {200, 50}},   // 1000 x 750 in 800 x 600
      {{1, 8}, {50, 50}, {0, 0}},       // 500 x 375: nothing to scroll
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom.num << "/" << c.zoom.den);
    EXPECT_EQ(mapping(c.zoom, c.asked).scroll(), c.kept);
  }
}

TEST(ViewMapping, ZoomingKeepsTheCanvasPointUnderTheAnchor) {
  // Every step in and out from every level, about a few view pixels, with the picture
  // scrolled to its middle: the canvas point at the middle of the anchor's view pixel
  // moves by at most half a view pixel of the new level, so the pixel under the pointer
  // stays under it.
  const QPoint anchors[] = {{0, 0}, {399, 300}, {123, 457}, {799, 599}};
  auto middle = [](const ViewMapping& m, QPoint a) {
    const ZoomLevel z = m.zoom();
    return QPointF((a.x() + m.scroll().x() + 0.5) * z.den / z.num,
                   (a.y() + m.scroll().y() + 0.5) * z.den / z.num);
  };
  for (int i = 0; i < kZoomLevelCount; ++i) {
    for (int step : {-1, 1}) {
      if (i + step < 0 || i + step >= kZoomLevelCount) continue;
      for (QPoint a : anchors) {
        SCOPED_TRACE(testing::Message() << i << " " << step << " " << a.x() << "," << a.y());
        ViewMapping m;
        m.set_picture(QSize(16384, 16384));
        m.set_viewport(QSize(800, 600));
        m.set_zoom(i, QPoint());
        m.set_scroll(m.max_scroll() / 2);
        const QPointF before = middle(m, a);
        m.step(step, a);
        ASSERT_EQ(m.zoom_index(), i + step);
        const QPointF after = middle(m, a);
        const double half = 0.5 * m.zoom().den / m.zoom().num;
        EXPECT_LE(std::abs(after.x() - before.x()), half);
        EXPECT_LE(std::abs(after.y() - before.y()), half);
      }
    }
  }
}

TEST(ViewMapping, StepsStopAtTheEndsAndFitPicksTheLargestLevelThatHoldsThePicture) {
  ViewMapping m;
  m.set_picture(QSize(100, 100));
  m.set_viewport(QSize(100, 100));
  m.set_zoom(kZoomLevelCount - 1, QPoint());
  m.step(1, QPoint());
  EXPECT_EQ(m.zoom(), (ZoomLevel{16, 1}));
  m.set_zoom(0, QPoint());
  m.step(-1, QPoint());
  EXPECT_EQ(m.zoom(), (ZoomLevel{1, 16}));

  struct Case {
    QSize picture;
    QSize viewport;
    ZoomLevel fit;
  };
  const Case cases[] = {
      {{862, 548}, {862, 548}, {1, 1}},
      {{16384, 16384}, {1920, 1080}, {1, 16}},
      {{3840, 2160}, {1920, 1080}, {1, 2}},
      {{3840, 2160}, {1919, 1080}, {1, 3}},
      {{4000, 3000}, {634, 470}, {1, 8}},
      {{100, 50}, {862, 548}, {8, 1}},
      {{16384, 16384}, {100, 100}, {1, 16}},  // the smallest level even when it is too big
      {{3, 3}, {862, 548}, {16, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kZoomLevels[std::size_t(ViewMapping::fit_index(c.picture, c.viewport))], c.fit)
        << c.picture.width() << " in " << c.viewport.width();
}

TEST(ViewMapping, ZoomTexts) {
  const std::pair<ZoomLevel, const char*> cases[] = {
      {{1, 16}, "6.25%"}, {{1, 12}, "8.33%"}, {{1, 3}, "33.3%"}, {{2, 3}, "66.7%"},
      {{1, 1}, "100%"},   {{3, 2}, "150%"},   {{12, 1}, "1200%"}, {{16, 1}, "1600%"},
  };
  for (const auto& [z, text] : cases) EXPECT_EQ(zoom_text(z), QString::fromLatin1(text));
}

}  // namespace
}  // namespace zorvek
