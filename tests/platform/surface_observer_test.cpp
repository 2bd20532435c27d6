// Every writer of a surface tells its observer where it will write before it writes: at
// each announcement nothing outside the rectangles announced so far has changed, and
// after the write nothing outside them has. Replacing the image is announced as such.
#include <gtest/gtest.h>

#include <QRegion>
#include <functional>

#include "platform/blit.h"
#include "platform/surface.h"

namespace zorvek {
namespace {

// Pixels of `now` that differ from `then`, outside `allowed`; -1 when the sizes differ.
int changed_outside(const QImage& now, const QImage& then, const QRegion& allowed) {
  // Images of different sizes cannot be compared pixel by pixel. The negative result also fails
  // the callers that expect 0.
  if (now.size() != then.size()) return -1;
  int n = 0;
  for (int y = 0; y < now.height(); ++y)
    for (int x = 0; x < now.width(); ++x)
      if (now.pixel(x, y) != then.pixel(x, y) && !allowed.contains(QPoint(x, y))) ++n;
  return n;
}

// Set `before` to a copy of the image, then attach the watcher. Each announcement first checks
// that nothing outside the earlier rectangles has changed, then adds its own. A write that was
// never announced shows at the next announcement, or in the test's final comparison if it was the
// last.
struct Watcher : SurfaceObserver {
  QImage before;    // the image before the operation
  QRegion announced;
  int writes = 0;
  int replaces = 0;
  int early = 0;    // pixels found written before they were announced
  QImage replaced;  // the image announced as replaced, as it was then
  const Surface* seen = nullptr;

  void before_write(Surface& s, const QRect& rect) override {
    ++writes;
    seen = &s;
    // Writers must clip first: an empty rectangle, or one that reaches past the image, is an error
    // even if the pixels written are right.
    EXPECT_FALSE(rect.isEmpty());
    EXPECT_TRUE(s.image().rect().contains(rect));
    // Runs before `rect` joins the region, so a pixel inside `rect` that has already been written
    // counts as early.
    const int n = changed_outside(s.image(), before, announced);
    if (n != 0) early += n;
    announced += rect;
  }
  void before_replace(Surface& s) override {
    ++replaces;
    seen = &s;
    // QImage shares its pixel data on assignment, so this keeps the very buffer that was in place
    // at the announcement, and the tests can compare its address.
    replaced = s.image();
    EXPECT_EQ(changed_outside(s.image(), before, announced), 0);
  }
};

// The filled box gives the surface some content; on a blank one, cls would change nothing and its
// case could not show that it writes.
Surface drawn_surface() {
  Surface s(QSize(70, 50), BorderKind::sunken, 0x00FFFFFF);
  s.pen.draw_width = 3;
  s.box_fill(QPointF(10, 10), QPointF(30, 20), 0x000000FF);
  return s;
}

TEST(SurfaceObserver, EveryWriterAnnouncesWhereItWritesBeforeWriting) {
  Surface brush(QSize(20, 16), BorderKind::none, 0x0000FF00);
  // One pixel unlike the rest of the brush. The transparent_blt case passes the brush's background
  // value 0x0000FF00, and this is the pixel that differs from it.
  brush.pset(QPointF(5, 5), 0x00FF0000);
  QImage picture(25, 15, QImage::Format_ARGB32);
  picture.fill(QColor(10, 200, 30, 128));
  struct Case {
    const char* name;
    std::function<void(Surface&)> write;
  } cases[] = {
      {"cls", [](Surface& s) { s.cls(); }},
      {"line", [](Surface& s) { s.line(QPointF(-5, 3), QPointF(40, 45), 0x00123456); }},
      {"line_to xor", [](Surface& s) {
         s.pen.draw_mode = 7;
         s.pen.fore_colour = 0x00FF00FF;
         s.line_to(QPointF(60, 40));
       }},
      {"stroke", [](Surface& s) {
         // A stroke of several segments, the first of zero length. Each later announcement is
         // checked against the pixels that the earlier segments have already changed.
         s.begin_stroke();
         s.line(QPointF(5, 5), QPointF(5, 5));
         s.line_to(QPointF(50, 10));
         s.line_to(QPointF(20, 40));
         s.end_stroke();
       }},
      {"box", [](Surface& s) {
         s.pen.fill_style = 0;
         s.box(QPointF(3, 4), QPointF(50, 30));
       }},
      {"box_fill", [](Surface& s) { s.box_fill(QPointF(40, 30), QPointF(80, 60), 0x00ABCDEF); }},
      {"circle", [](Surface& s) { s.circle(QPointF(35, 25), 12); }},
      {"ellipse", [](Surface& s) {
         s.pen.fill_style = 0;
         s.pen.fill_colour = 0x00FF00FF;
         ellipse(s, 5, 5, 60, 30);
       }},
      {"pset", [](Surface& s) { s.pset(QPointF(66, 2)); }},
      {"paint_picture", [&](Surface& s) { s.paint_picture(picture, 10, 8, 40, 20, 0, 0, 25, 15); }},
      {"bit_blt", [&](Surface& s) { bit_blt(s, 30, 20, 15, 12, brush, 0, 0); }},
      {"bit_blt onto itself", [](Surface& s) { bit_blt(s, 12, 14, 20, 10, s, 8, 8); }},
      {"alpha_blend", [&](Surface& s) {
         alpha_blend(s, QRect(5, 6, 30, 20), brush, QRect(0, 0, 20, 16), blend_word(100));
       }},
      {"transparent_blt", [&](Surface& s) {
         transparent_blt(s, QRect(40, 10, 20, 16), brush, QRect(0, 0, 20, 16), 0x0000FF00);
       }},
      {"draw_text", [](Surface& s) {
         s.pen.fore_colour = 0x00000080;
         draw_text(s, QStringLiteral("Hi &there\nline"), QRect(2, 2, 60, 40), 1);
       }},
      {"stroke_path", [](Surface& s) {
         s.pen.draw_width = 2;
         s.pen.draw_mode = 10;
         begin_path(s);
         draw_text(s, QStringLiteral("Ow"), QRect(5, 5, 60, 40), 0);
         end_path(s);
         stroke_path(s);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new surface for each case, since several cases change the pen and would otherwise affect
    // those after them.
    Surface s = drawn_surface();
    Watcher w;
    // copy() gives the reference pixels of its own, so it neither follows the drawing nor keeps
    // the surface's image shared while the case writes.
    w.before = s.image().copy();
    s.set_observer(&w);
    c.write(s);
    EXPECT_GT(w.writes, 0);
    EXPECT_EQ(w.replaces, 0);
    EXPECT_EQ(w.seen, &s);
    EXPECT_EQ(w.early, 0);
    // Catches what was written after the last announcement, which no later call of before_write
    // would see.
    EXPECT_EQ(changed_outside(s.image(), w.before, w.announced), 0);
    EXPECT_NE(changed_outside(s.image(), w.before, QRegion()), 0);  // the case does write
  }
}

TEST(SurfaceObserver, ReplacingTheImageIsAnnouncedOnce) {
  struct Case {
    const char* name;
    std::function<void(Surface&)> replace;
    bool announced;
  } cases[] = {
      {"set_outer_size", [](Surface& s) { ASSERT_TRUE(s.set_outer_size(QSize(30, 90))); }, true},
      {"set_outer_size unchanged", [](Surface& s) { ASSERT_TRUE(s.set_outer_size(s.outer_size())); }, false},
      {"replace_image", [](Surface& s) { s.replace_image(QImage(5, 5, QImage::Format_ARGB32)); }, true},
      {"replace_image with itself", [](Surface& s) { s.replace_image(s.image()); }, false},
      {"assigned", [](Surface& s) { s = Surface(QSize(9, 9)); }, true},
      {"assigned a copy of itself", [](Surface& s) {
         // The copy has the same image and another pen width. Assigning it back changes the pen
         // only, so no replacement may be announced.
         Surface copy = s;
         copy.pen.draw_width = 7;
         s = copy;
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s = drawn_surface();
    // Shares the surface's buffer and keeps it alive. The address therefore cannot be reused by a
    // new image, which makes the constBits comparison below reliable.
    const QImage old = s.image();
    Watcher w;
    w.before = old.copy();
    s.set_observer(&w);
    c.replace(s);
    EXPECT_EQ(w.replaces, c.announced ? 1 : 0);
    EXPECT_EQ(w.writes, 0);
    EXPECT_EQ(s.observer(), &w);  // an assignment keeps the surface's observer
    if (c.announced) {
      // Equal addresses prove that the announcement came while the old image was still in place,
      // not after the swap.
      EXPECT_EQ(w.replaced.constBits(), old.constBits());
    }
    // Holds also for the case that passes in a 5 x 5 image in ARGB32: the surface keeps its own
    // format.
    EXPECT_EQ(s.image().format(), QImage::Format_RGB32);
  }
}

TEST(SurfaceObserver, ClsReplacingGivesWhatClsGivesInANewImage) {
  Surface s = drawn_surface();
  s.set_picture(QImage(9, 7, QImage::Format_RGB32));
  // Copied after set_picture, so both surfaces have the same picture when one is cleared by cls
  // and the other by cls_replacing.
  Surface expected = s;
  expected.cls();
  const QImage old = s.image();
  Watcher w;
  w.before = old.copy();
  s.set_observer(&w);
  ASSERT_TRUE(s.cls_replacing());
  EXPECT_EQ(w.replaces, 1);
  EXPECT_EQ(w.replaced.constBits(), old.constBits());
  EXPECT_EQ(s.image(), expected.image());
  // Same pixels as an ordinary cls, but in another buffer: whoever still holds the old image keeps
  // it unchanged.
  EXPECT_NE(s.image().constBits(), old.constBits());
}

TEST(SurfaceObserver, ACopyIsNotWatched) {
  Surface s = drawn_surface();
  Watcher w;
  w.before = s.image().copy();
  s.set_observer(&w);
  Surface copy = s;
  EXPECT_EQ(copy.observer(), nullptr);
  // If the copy had kept the observer, this cls would raise w.writes, which must still be 0 below.
  copy.cls();
  Surface moved = std::move(copy);
  EXPECT_EQ(moved.observer(), nullptr);
  EXPECT_EQ(w.writes, 0);
  // The picture under the drawing is no pixel write.
  s.set_picture(QImage(3, 3, QImage::Format_RGB32));
  s.clear_picture();
  EXPECT_EQ(w.writes + w.replaces, 0);
}

// The change sink hears of the same writes as the observer, with or without one, and of
// every replacement, also by assignment; copies hear nothing.
TEST(SurfaceObserver, TheChangeSinkIsToldOfEveryWriteBesideTheObserver) {
  // Only collects what it is told. The order of announcement and write is checked by Watcher
  // alone; here the union of the rectangles must cover all changed pixels.
  struct Sink : SurfaceChangeSink {
    QRegion changed;
    int replaced = 0;
    void changing(const Surface&, const QRect& rect) override { changed += rect; }
    void replacing(const Surface&) override { ++replaced; }
  };
  for (const bool observed : {false, true}) {
    SCOPED_TRACE(observed);
    Surface s = drawn_surface();
    Watcher w;
    w.before = s.image().copy();
    Sink sink;
    if (observed) s.set_observer(&w);
    s.set_change_sink(&sink);
    s.pen.draw_width = 3;
    s.line(QPointF(2, 2), QPointF(20, 9), 0x00FF0000);
    s.box_fill(QPointF(40, 30), QPointF(45, 33), 0x0000FF00);
    s.paint_picture(QImage(4, 4, QImage::Format_RGB32), 60, 40, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(changed_outside(s.image(), w.before, sink.changed), 0);
    if (observed) {
      // With both attached, the two must be told of exactly the same area, not merely areas that
      // each cover the changes.
      EXPECT_EQ(sink.changed, w.announced);
    }
    EXPECT_FALSE(sink.changed.isEmpty());
    s.set_observer(nullptr);  // the sink alone from here
    s.set_picture(QImage(3, 3, QImage::Format_RGB32));  // no pixel written
    const QRegion before = sink.changed;
    s.clear_picture();
    EXPECT_EQ(sink.changed, before);
    ASSERT_TRUE(s.cls_replacing());
    EXPECT_EQ(sink.replaced, 1);
    ASSERT_TRUE(s.set_outer_size(QSize(30, 30)));
    EXPECT_EQ(sink.replaced, 2);
    // The count goes 1 for cls_replacing, 2 for the new size and 3 for this assignment. The
    // surface assigned has no sink, yet `s` must keep its own.
    s = drawn_surface();
    EXPECT_EQ(sink.replaced, 3);
    EXPECT_EQ(s.change_sink(), &sink);
    Surface copy = s;
    EXPECT_EQ(copy.change_sink(), nullptr);
    // Clearing the copy must leave the count at 3, since the copy has no sink.
    copy.cls();
    EXPECT_EQ(sink.replaced, 3);
  }
}

}  // namespace
}  // namespace zorvek
