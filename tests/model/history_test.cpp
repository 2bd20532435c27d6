// Undo and redo of the layer stack: random steps of every kind (strokes and shapes through
// the surface's drawing calls, text, blits, clears, whole images handed in, sources and
// the background, layer settings, a new picture of another size), undone to the start and
// redone to the end bit for bit, in random interleavings with new steps; the budget, the
// saved marker, cancel and going on without undo.
#include "model/history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "model/canvas_composer.h"
#include "model/compositor.h"
#include "model/picture_size.h"
#include "platform/blit.h"
#include "support/same_image.h"

namespace zorvek {
namespace {

using testing::same_image;

// Everything the history gives back, copied.
struct SlotShot {
  // These are deep copies, not shared QImage handles, so later drawing into a layer can't reach a
  // shot taken earlier.
  QImage bitmap, source, picture;
  Colour back = 0;
  Frame frame;
  Handle handle;
  int preview = 0, transparent = 0, opacity = 0;
  Colour key = 0;
};
// The canvas pixels are left out on purpose: they are derived from the rest, and expect_composed()
// checks them separately. Slots count from 1 in LayerStack but from 0 in `layers`, so slot k sits
// at index k - 1.
struct Shot {
  QSize canvas;
  Colour canvas_back = 0;
  QImage background;
  std::array<SlotShot, LayerStack::kSlots> layers;
};

// Reads the bitmap through pixels() rather than image(), because a layer never drawn on holds no
// image and must still compare by what it shows.
Shot shot(const LayerStack& stack) {
  Shot s;
  s.canvas = stack.canvas.area();
  s.canvas_back = stack.canvas.back_colour();
  s.background = stack.background.copy();
  for (int k = 1; k <= LayerStack::kSlots; ++k) {
    const LayerSlot& slot = stack.slot(k);
    SlotShot& o = s.layers[std::size_t(k - 1)];
    o.bitmap = slot.bitmap.pixels().copy();
    o.source = slot.source.copy();
    o.picture = slot.bitmap.picture().copy();
    o.back = slot.bitmap.back_colour();
    o.frame = slot.frame;
    o.handle = slot.handle;
    o.preview = slot.preview;
    o.transparent = slot.transparent;
    o.opacity = slot.opacity;
    o.key = slot.key;
  }
  return s;
}

::testing::AssertionResult same(const Shot& a, const LayerStack& stack) {
  // Takes a fresh shot and stops at the first difference, so a failure names one thing. Layer
  // numbers in the messages count from 1, as slot() does: index 2 is reported as layer 3.
  const Shot b = shot(stack);
  if (a.canvas != b.canvas) return ::testing::AssertionFailure() << "canvas size";
  if (a.canvas_back != b.canvas_back) return ::testing::AssertionFailure() << "canvas colour";
  if (!same_image(a.background, b.background)) return ::testing::AssertionFailure() << "background";
  for (std::size_t i = 0; i < a.layers.size(); ++i) {
    const SlotShot &x = a.layers[i], &y = b.layers[i];
    const int k = int(i + 1);
    if (!same_image(x.bitmap, y.bitmap)) return ::testing::AssertionFailure() << "bitmap " << k;
    if (!same_image(x.source, y.source)) return ::testing::AssertionFailure() << "source " << k;
    if (!same_image(x.picture, y.picture)) return ::testing::AssertionFailure() << "picture " << k;
    // The settings are compared exactly, floats in the frame and handle included: undo has to put
    // back the stored values, not recompute them.
    if (x.back != y.back || !(x.frame == y.frame) || !(x.handle == y.handle) ||
        x.preview != y.preview || x.transparent != y.transparent || x.opacity != y.opacity ||
        x.key != y.key)
      return ::testing::AssertionFailure() << "settings " << k;
  }
  return ::testing::AssertionSuccess();
}

// Paints six patches of up to 13 x 9 pixels over a flat opaque colour, clipped at the edges: in a
// picture 20 wide, a patch at x = 15 fills columns 15 to 19. `size` must not be empty, since both
// sides are used as divisors. With `alpha` the patches get random alpha too; without it alpha is
// forced to 255.
QImage random_picture(std::mt19937& rng, QSize size, bool alpha) {
  QImage p(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  p.fill(QColor::fromRgb(rng() & 0xFFFFFF));
  for (int i = 0; i < 6; ++i) {
    const int x = int(rng() % unsigned(size.width())), y = int(rng() % unsigned(size.height()));
    const QRgb c = alpha ? QRgb(rng()) : (QRgb(rng()) | 0xFF000000u);
    for (int yy = y; yy < std::min(size.height(), y + 9); ++yy)
      for (int xx = x; xx < std::min(size.width(), x + 13); ++xx) p.setPixel(xx, yy, c);
  }
  return p;
}

// Holds one small layer stack, the composer that keeps its canvas current and a seeded generator.
// Each test builds its own History over `stack` after SetUp(), so the drawing done there is the
// starting state and not a step.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resize_picture(stack, QSize(150, 100)));
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      LayerSlot& slot = stack.slot(k);
      slot.frame = {0, 0, 150, 100};
      slot.handle = {140, 90};
      // Layers 1 to 3 are shown, 4 and 5 hidden, so undo is tried both on layers that reach the
      // canvas and on layers that don't.
      slot.preview = k <= 3 ? 1 : 0;
      slot.bitmap.cls();
      slot.bitmap.pen.draw_width = 3;
      // Tests below rely on this: layer 5 has to stay plain() for them to show that a blank layer
      // costs the history nothing.
      if (k == 5) continue;  // left blank
      // Each layer gets its own box and colour. For k = 4 the box runs from (33, 16) to (76, 50)
      // in colour 0x004080C0; the "same colour" case further down draws inside exactly that box.
      slot.bitmap.box_fill(QPointF(5 + 7 * k, 4 * k), QPointF(40 + 9 * k, 30 + 5 * k),
                           Colour(0x00102030u * unsigned(k)));
    }
    stack.slot(2).transparent = 1;
    stack.slot(2).key = 0x00FFFFFF;
    stack.slot(3).opacity = 120;
    composer.compose(stack);
  }

  // Gives 0 to n - 1; n must be above zero.
  int pick(int n) { return int(rng() % unsigned(n)); }
  // Points reach about 10 units past every edge, so drawing that is clipped or misses the bitmap
  // is covered as well. The x value also gets a fraction of 0, 0.25, 0.5 or 0.75.
  QPointF point(const Surface& s) {
    return QPointF(pick(s.scale_width() + 20) - 10 + pick(4) / 4.0,
                   pick(s.scale_height() + 20) - 10);
  }
  LayerSlot& some_slot() { return stack.slot(1 + pick(LayerStack::kSlots)); }

  // A stroke that surely changes `b`: a colour no other drawing uses.
  void mark(Surface& b) {
    b.pen.draw_width = 2;
    b.pen.draw_mode = kDrawModeCopy;
    // The counter makes the colour new on every call: 0x00F00001, then 0x00F00002 and so on.
    // Marking the same spot twice therefore still changes it.
    b.line(point(b), point(b), Colour(0x00F00000u + unsigned(++marks)));
    // The line's random ends can both fall outside the bitmap; this fixed point is what guarantees
    // a changed pixel. It takes the same colour as the line, so `marks` is not raised again.
    b.pset(QPointF(10, 10), Colour(0x00F00000u + unsigned(marks)));
  }

  void stroke(Surface& b) {
    b.pen.draw_width = 1 + pick(12);
    // The mode is drawn from all 16, and one of them is the mode that leaves pixels alone, so a
    // whole stroke may change nothing. step() allows for that.
    b.pen.draw_mode = 1 + pick(16);
    b.pen.fore_colour = Colour(rng() & 0xFFFFFF);
    b.begin_stroke();
    const QPointF at = point(b);
    // A line of no length puts down the first dot and sets the position from which the first
    // line_to() goes on.
    b.line(at, at);
    for (int i = 0, n = 2 + pick(8); i < n; ++i) b.line_to(point(b));
    b.end_stroke();
  }

  // One change of a random kind, as one of the program's commands makes it.
  void random_change() {
    // The layer is picked before the kind of change, though the background and new picture cases
    // act on the whole stack. Strokes have two of the twelve numbers and so come up twice as often
    // as any other kind.
    LayerSlot& slot = some_slot();
    Surface& b = slot.bitmap;
    switch (pick(12)) {
      case 0:
      case 1:
        stroke(b);
        break;
      case 2:  // stamps
        b.pen.draw_width = 1 + pick(5);
        b.pen.draw_mode = kDrawModeCopy;
        b.pen.fill_style = pick(2);
        b.pen.fill_colour = Colour(rng() & 0xFFFFFF);
        b.circle(point(b), pick(30), Colour(rng() & 0xFFFFFF));
        b.box(point(b), point(b), Colour(rng() & 0xFFFFFF));
        b.box_fill(point(b), point(b), Colour(rng() & 0xFFFFFF));
        ellipse(b, pick(150), pick(100), pick(150), pick(100));
        b.pset(point(b));
        break;
      case 3:  // text
        b.pen.fore_colour = Colour(rng() & 0xFFFFFF);
        draw_text(b, QStringLiteral("Ab&c\r\nxy"), QRect(pick(100), pick(60), 80, 40), pick(3));
        break;
      case 4:  // a layer's clean
        // A clean can wipe the pixels in place or swap the image for a fresh one. The history
        // keeps the old content differently for each, so both have to come up. A layer with an
        // opened picture then gets it painted again.
        if (pick(2))
          b.cls();
        else
          ASSERT_TRUE(b.cls_replacing());
        if (!slot.source.isNull())
          b.paint_picture(slot.source, 0, 0, b.scale_width(), b.scale_height(), 0, 0,
                          slot.source.width(), slot.source.height());
        break;
      case 5: {  // a whole-layer fill handed in as a new image
        QImage fresh(b.area(), QImage::Format_RGB32);
        fresh.fill(QColor::fromRgb(rng() & 0xFFFFFF));
        b.replace_image(std::move(fresh));
        break;
      }
      case 6: {  // open a picture into the layer
        // Changes the source, the bitmap and perhaps the opacity within one step, so a single undo
        // must bring back all three. The source is 20 to 109 pixels a side and is stretched over
        // the whole layer.
        slot.source = random_picture(rng, QSize(20 + pick(90), 20 + pick(90)), pick(2) == 0);
        b.paint_picture(slot.source, 0, 0, b.scale_width(), b.scale_height(), 0, 0,
                        slot.source.width(), slot.source.height());
        slot.opacity = 255;
        break;
      }
      case 7:  // the background
        // One time in four the background is removed, so undo also has to restore a picture from
        // none and none from a picture.
        stack.background = pick(4) == 0 ? QImage() : random_picture(rng, QSize(30 + pick(50), 30), false);
        stack.slot(1).opacity = 170;
        break;
      case 8:  // layer settings
        slot.preview = pick(2);
        slot.transparent = pick(2);
        slot.key = pick(2) ? kCaptionText : Colour(rng() & 0xFFFFFF);
        slot.opacity = pick(256);
        slot.frame = {float(pick(60) - 20) + 0.25f, float(pick(40) - 10), float(20 + pick(150)),
                      float(10 + pick(120)) + 0.5f};
        // The handle sits 10 units in from the frame's bottom right corner, as in SetUp(): a frame
        // of 150 x 100 at the origin puts it at (140, 90).
        slot.handle = {slot.frame.left + slot.frame.width - 10, slot.frame.top + slot.frame.height - 10};
        break;
      case 9: {  // a new picture: clean, then another size and colour
        // Chosen once for all five layers, so one step doesn't mix the two ways of clearing.
        const bool whole = pick(2);
        for (LayerSlot& s : stack.layer_slots) {
          if (whole)
            ASSERT_TRUE(s.bitmap.cls_replacing());
          else
            s.bitmap.cls();
        }
        stack.canvas.set_back_colour(Colour(rng() & 0xFFFFFF));
        const QSize outer(40 + pick(200), 30 + pick(140));
        ASSERT_TRUE(resize_picture(stack, outer));
        for (LayerSlot& s : stack.layer_slots) {
          s.frame = {0, 0, float(outer.width()), float(outer.height())};
          s.handle = {float(outer.width() - 10), float(outer.height() - 10)};
        }
        stack.canvas.cls();
        break;
      }
      case 10: {  // apply from another surface, and a brush stamp
        // This surface is outside the stack, so drawing on it is no part of the step; only what is
        // then blended into `b` has to be undone.
        Surface other(QSize(40 + pick(40), 30 + pick(40)), BorderKind::sunken, Colour(rng() & 0xFFFFFF));
        other.pen.draw_width = 4;
        stroke(other);
        alpha_blend(b, QRect(0, 0, b.scale_width(), b.scale_height()), other,
                    QRect(QPoint(0, 0), other.area()), blend_word(255));
        // The 20 x 20 source is stretched to 30 x 20, and pixels in the other surface's back
        // colour are left out.
        transparent_blt(b, QRect(pick(100), pick(60), 30, 20), other, QRect(0, 0, 20, 20),
                        other.back_colour());
        break;
      }
      case 11:  // a copy of part of one layer onto another, as a paste does
        // The copy matters when the layer picked is layer 1 itself: the source must not change
        // while it is being painted onto its own bitmap.
        b.paint_picture(stack.slot(1).bitmap.pixels().copy(), pick(50), pick(40), 60, 40, 0, 0, 30, 20);
        bit_blt(b, pick(40), pick(30), 30, 20, stack.slot(2).bitmap, 0, 0);
        break;
    }
  }

  // The canvas kept up to date equals a full compose of the same stack.
  void expect_composed() {
    // The incremental compose runs first, on the live stack, and only then is the copy composed in
    // full. If undo or redo changed something without reporting it, the live canvas would keep
    // stale pixels and differ from the copy.
    composer.compose(stack);
    LayerStack copy = stack;
    compose_canvas(copy);
    ASSERT_TRUE(same_image(stack.canvas.image(), copy.canvas.image()));
  }

  // One step of a random change; the state after it (the same one when it records
  // nothing).
  bool step(History& h) {
    // A recorded step adds one to the undo count, even when it also ends a redo branch. That holds
    // only while the budget drops nothing: one step added and one dropped would leave the count
    // equal. Tests that call this therefore use a budget of 4 GiB.
    const int before = h.undo_count();
    h.begin_step(QStringLiteral("step"));
    random_change();
    composer.compose(stack);  // the program composes while a step is open
    h.end_step();
    return h.undo_count() != before;
  }

  // The seed is fixed and the fixture is built anew for each test, so every test starts from the
  // same sequence and a failure can be repeated.
  std::mt19937 rng{15};
  int marks = 0;
  LayerStack stack;
  // One composer serves the whole test, because it redraws only what changed since its own last
  // compose.
  CanvasComposer composer;
};

TEST_F(HistoryTest, UndoToTheStartAndRedoToTheEndBitForBit) {
  History h(stack, std::int64_t(1) << 32);
  // states[0] is the start, and each recorded step adds one state, so the undo count is always one
  // less than the size.
  std::vector<Shot> states{shot(stack)};
  for (int i = 0; i < 120; ++i) {
    if (step(h)) states.push_back(shot(stack));
    // Covers both outcomes: a recorded step has just pushed its state, and a step that recorded
    // nothing must have left the previous one untouched.
    ASSERT_TRUE(same(states.back(), stack)) << "after step " << i;
  }
  // At least 100 of the 120 steps must have recorded something; otherwise the walk back and forth
  // would prove little.
  ASSERT_GT(states.size(), 100u);
  ASSERT_EQ(h.undo_count(), int(states.size()) - 1);
  // Starts at the last state but one, since the last is where the stack already stands. With 111
  // states the first undo has to give states[109].
  for (int i = int(states.size()) - 2; i >= 0; --i) {
    ASSERT_TRUE(h.undo());
    ASSERT_TRUE(same(states[std::size_t(i)], stack)) << "undone to state " << i;
    expect_composed();
  }
  EXPECT_FALSE(h.can_undo());
  // An undo with nothing left returns an empty optional and is not an error; the redo at the far
  // end does the same.
  EXPECT_FALSE(h.undo());
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(h.redo());
    ASSERT_TRUE(same(states[i], stack)) << "redone to state " << i;
    expect_composed();
  }
  EXPECT_FALSE(h.can_redo());
  EXPECT_FALSE(h.redo());
}

TEST_F(HistoryTest, RandomInterleavingsOfStepsUndoAndRedo) {
  History h(stack, std::int64_t(1) << 32);
  std::vector<Shot> states{shot(stack)};  // states[0 .. position] done, the rest redoable
  // A plain list and an index model what the history should hold; after every action the two are
  // compared in counts and content.
  std::size_t position = 0;
  for (int i = 0; i < 300; ++i) {
    // Steps get four chances in ten, undo three and redo three, so the position wanders and redo
    // branches are often cut.
    const int action = pick(10);
    if (action < 4) {
      if (step(h)) {
        // With 6 states and position 2, a new step cuts the list to 3 and adds one: 4 states,
        // position 3. A step that records nothing skips this, so the redo branch must survive it.
        states.resize(position + 1);  // a new step ends the redo branch
        states.push_back(shot(stack));
        ++position;
        EXPECT_FALSE(h.can_redo());
      }
    } else if (action < 7) {
      // Undo has to succeed exactly when the model has something before the position, and come
      // back empty at the start.
      ASSERT_EQ(bool(h.undo()), position > 0);
      if (position > 0) --position;
    } else {
      ASSERT_EQ(bool(h.redo()), position + 1 < states.size());
      if (position + 1 < states.size()) ++position;
    }
    ASSERT_EQ(h.undo_count(), int(position));
    ASSERT_EQ(h.step_count(), int(states.size()) - 1);
    ASSERT_TRUE(same(states[position], stack)) << "action " << i;
    expect_composed();
  }
}

TEST_F(HistoryTest, ANewStepAfterAnUndoDropsTheRedoBranch) {
  History h(stack);
  for (int i = 0; i < 3; ++i) {
    h.begin_step(QStringLiteral("stroke"));
    mark(stack.slot(1).bitmap);
    h.end_step();
  }
  ASSERT_EQ(h.step_count(), 3);
  h.undo();
  h.undo();
  const Shot middle = shot(stack);
  EXPECT_TRUE(h.can_redo());
  h.begin_step(QStringLiteral("fill"));
  stack.slot(2).bitmap.replace_image(QImage(stack.slot(2).bitmap.area(), QImage::Format_RGB32));
  h.end_step();
  // Three strokes less the two undone, plus the fill.
  EXPECT_EQ(h.step_count(), 2);
  EXPECT_FALSE(h.can_redo());
  EXPECT_EQ(h.undo_name(), QStringLiteral("fill"));
  h.undo();
  EXPECT_TRUE(same(middle, stack));
  EXPECT_EQ(h.redo_name(), QStringLiteral("fill"));
}

TEST_F(HistoryTest, AStepThatChangesNothingRecordsNothing) {
  History h(stack);
  const Shot start = shot(stack);
  // All cases share one History, so each has to leave the counts at zero for the next. What
  // decides is the state at the end of the step compared with its start, not whether anything was
  // called in between.
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"empty", [] {}},
      {"nop mode", [&] {
         Surface& b = stack.slot(1).bitmap;
         b.pen.draw_mode = kDrawModeNop;
         b.line(QPointF(0, 0), QPointF(140, 90));
       }},
      {"same colour", [&] {
         Surface& b = stack.slot(4).bitmap;  // inside the box drawn there
         b.pen.draw_mode = kDrawModeCopy;
         b.pen.draw_width = 1;
         // The box lies within layer 4's box from (33, 16) to (76, 50) and has its colour, so
         // pixels are written but none differ.
         b.box_fill(QPointF(45, 25), QPointF(60, 40), Colour(0x00102030u * 4));
       }},
      {"clean of a blank layer", [&] { stack.slot(5).bitmap.cls(); }},
      {"equal image", [&] { stack.slot(1).bitmap.replace_image(stack.slot(1).bitmap.pixels().copy()); }},
      {"setting and back", [&] {
         stack.slot(1).opacity = 3;
         stack.slot(1).opacity = 255;
       }},
      {"same size", [&] { ASSERT_TRUE(resize_picture(stack, stack.canvas.outer_size())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.begin_step(QString::fromLatin1(c.name));
    c.change();
    h.end_step();
    EXPECT_EQ(h.step_count(), 0);
    EXPECT_FALSE(h.can_undo());
    EXPECT_TRUE(h.at_saved());
    EXPECT_TRUE(same(start, stack));
  }
  // Whatever was set aside while the steps were open has been let go too.
  EXPECT_EQ(h.bytes(), 0);
}

TEST_F(HistoryTest, UndoAndRedoTouchOnlyWhatTheyGiveBack) {
  History h(stack);
  composer.compose(stack);
  h.begin_step(QStringLiteral("stroke"));
  Surface& b = stack.slot(1).bitmap;
  b.pen.draw_width = 3;
  // Even with a pen 3 wide, this short line stays inside the tile that starts at (64, 64), so
  // exactly one tile should be kept.
  b.line(QPointF(70, 70), QPointF(75, 72));
  h.end_step();
  // Composing here uses up the stroke's own changes, so the compose after the undo shows what the
  // undo alone caused.
  composer.compose(stack);
  const std::uint64_t others = stack.slot(2).bitmap.generation();
  const std::optional<HistoryChange> c = h.undo();
  ASSERT_TRUE(c);
  // One tile: 64 wide, cut at the bitmap's bottom edge.
  EXPECT_EQ(c->bitmaps[0], QRect(64, 64, 64, b.scale_height() - 64));
  for (int i = 1; i < LayerStack::kSlots; ++i) EXPECT_TRUE(c->bitmaps[std::size_t(i)].isEmpty());
  EXPECT_FALSE(c->settings || c->background || c->canvas_size || c->canvas_colour || c->bitmap_sizes);
  EXPECT_EQ(stack.slot(2).bitmap.generation(), others);
  // The surface itself reports the restored area as changed; the composer needs that to redraw
  // just this part.
  EXPECT_EQ(b.changed(), c->bitmaps[0]);
  const QRect redrawn = composer.compose(stack);
  EXPECT_FALSE(redrawn.isEmpty());
  EXPECT_NE(redrawn, stack.canvas.image().rect());  // not a full compose
  expect_composed();
}

TEST_F(HistoryTest, ReportsWhatChanged) {
  History h(stack);
  h.begin_step(QStringLiteral("new picture"));
  stack.canvas.set_back_colour(0x00123456);
  ASSERT_TRUE(resize_picture(stack, QSize(90, 70)));
  stack.background = random_picture(rng, QSize(10, 10), false);
  stack.slot(3).source = random_picture(rng, QSize(10, 10), false);
  stack.slot(4).key = 0x00010203;
  h.end_step();
  const std::optional<HistoryChange> c = h.undo();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->canvas_size && c->canvas_colour && c->bitmap_sizes && c->background && c->settings);
  // Index 2 is layer 3, the one layer whose source was set.
  EXPECT_EQ(c->sources, (std::array<bool, 5>{false, false, true, false, false}));
  // The rectangles are compared after the undo, so they must cover the bitmaps at the old size,
  // not at the smaller one the step had set.
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    EXPECT_EQ(c->bitmaps[std::size_t(k - 1)], stack.slot(k).bitmap.pixels().rect());
  expect_composed();
}

TEST_F(HistoryTest, AWholeImageHandedInIsMovedNotCopied) {
  History h(stack);
  Surface& b = stack.slot(1).bitmap;
  // Read through constBits(), because asking for writable pixels could detach the image and move
  // it, and the address is what this test compares.
  const uchar* old_pixels = b.image().constBits();
  h.begin_step(QStringLiteral("fill"));
  QImage fresh(b.area(), QImage::Format_RGB32);
  fresh.fill(Qt::red);
  const uchar* new_pixels = fresh.constBits();
  b.replace_image(std::move(fresh));
  b.pen.draw_width = 5;
  b.line(QPointF(0, 0), QPointF(100, 50));  // written over the new image, not kept
  h.end_step();
  // If the history had held a share of the new image while the step was open, the line drawn over
  // it would have forced a copy and changed this address.
  EXPECT_EQ(b.image().constBits(), new_pixels);
  EXPECT_LE(h.bytes(), History::image_bytes(b.area()) + 4096);
  h.undo();
  EXPECT_EQ(b.image().constBits(), old_pixels);  // the very image, never copied
  h.redo();
  EXPECT_EQ(b.image().constBits(), new_pixels);
}

TEST_F(HistoryTest, ANewPictureKeepsTheOldImagesThemselves) {
  History h(stack);
  std::array<const uchar*, LayerStack::kSlots> old{};
  for (int k = 1; k <= LayerStack::kSlots; ++k) old[std::size_t(k - 1)] = stack.slot(k).bitmap.image().constBits();
  const Shot before = shot(stack);
  // Asked before the change: it is an estimate of what a step replacing the whole picture would
  // keep. The canvas area counts as well as the four drawn layers.
  const std::int64_t whole = History::whole_picture_bytes(stack);
  // Layer 5 was never drawn on: it holds no image, so the step keeps none of it.
  ASSERT_TRUE(stack.slot(5).bitmap.plain());
  EXPECT_EQ(whole, 4 * History::image_bytes(stack.slot(1).bitmap.area()) +
                       History::image_bytes(stack.canvas.area()));
  h.begin_step(QStringLiteral("new picture"));
  // Replacing rather than wiping lets the old image pass to the history as it is, instead of being
  // copied piece by piece.
  for (LayerSlot& s : stack.layer_slots) ASSERT_TRUE(s.bitmap.cls_replacing());
  ASSERT_TRUE(resize_picture(stack, QSize(400, 300)));
  h.end_step();
  EXPECT_LE(h.bytes(), whole + 4096);
  h.undo();
  EXPECT_TRUE(same(before, stack));
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    EXPECT_EQ(stack.slot(k).bitmap.image().constBits(), old[std::size_t(k - 1)]);
}

// The first stroke on a layer never drawn on keeps what it wrote over, as tiles of the
// blank colour, not a blank image; a new picture makes the layer plain again, and both
// undo and redo to exactly what was shown.
TEST_F(HistoryTest, APlainLayerKeepsNoBlankImage) {
  LayerStack big;
  // A full image at this size takes about 12 million bytes, so the 64 KiB limit below can't be met
  // if a blank one is kept.
  ASSERT_TRUE(resize_picture(big, QSize(2004, 1504)));
  Surface& b = big.slot(4).bitmap;
  ASSERT_TRUE(b.plain());
  const Shot blank = shot(big);
  History h(big, std::int64_t(1) << 32);
  h.begin_step(QStringLiteral("stroke"));
  b.pen.draw_width = 5;
  // The line crosses about 30 tiles of 64 x 64. At 4 bytes a pixel that is nearly half a million
  // bytes raw, so the limit also needs the blank tiles to be compressed.
  b.line(QPointF(10, 10), QPointF(1900, 40), 0x000000FF);
  h.end_step();
  EXPECT_FALSE(b.plain());
  EXPECT_LT(h.bytes(), 64 * 1024);
  const Shot drawn = shot(big);

  h.begin_step(QStringLiteral("new picture"));
  for (LayerSlot& slot : big.layer_slots) ASSERT_TRUE(slot.bitmap.cls_replacing());
  h.end_step();
  EXPECT_TRUE(b.plain());
  EXPECT_LT(h.bytes(), History::image_bytes(b.area()) + 64 * 1024);  // layer 4's image alone
  EXPECT_TRUE(same(blank, big));

  ASSERT_TRUE(h.undo());
  // Undoing the new picture gives layer 4 its image back, so it is no longer plain; redoing it at
  // the end makes it plain again.
  EXPECT_FALSE(b.plain());
  EXPECT_TRUE(same(drawn, big));
  ASSERT_TRUE(h.undo());
  EXPECT_TRUE(same(blank, big));
  ASSERT_TRUE(h.redo());
  EXPECT_TRUE(same(drawn, big));
  ASSERT_TRUE(h.redo());
  EXPECT_TRUE(b.plain());
  EXPECT_TRUE(same(blank, big));
}

TEST_F(HistoryTest, ATileWithAThinLineCompressesTwentyTimes) {
  LayerStack wide;
  ASSERT_TRUE(resize_picture(wide, QSize(64 * 16 + 4, 64 + 4)));
  Surface& b = wide.slot(1).bitmap;
  b.cls();
  b.pen.draw_width = 11;
  // Drawn before the History exists, so the tiles kept later hold a line over the back colour
  // instead of one flat colour. It runs past the right edge and so crosses every tile.
  b.line(QPointF(0, 20), QPointF(2000, 20));
  History h(wide);
  h.begin_step(QStringLiteral("stroke"));
  b.line(QPointF(0, 40), QPointF(2000, 40));
  h.end_step();
  ASSERT_EQ(h.step_count(), 1);
  // Sixteen tiles of 64 x 64 pixels at 4 bytes are 262144 bytes; a twentieth of that is 13107.
  EXPECT_LE(h.bytes(), 16 * 64 * 64 * 4 / 20);
  h.undo();
  EXPECT_EQ(b.pixel(QPoint(500, 40)), b.back_colour());
  EXPECT_EQ(b.pixel(QPoint(500, 20)), 0u);
}

TEST_F(HistoryTest, TilesCoveringTheWholeImageCostNoMoreThanTheImage) {
  Surface& b = stack.slot(1).bitmap;
  // Random pixels hardly compress, which makes this the worst case for tiles: every one is touched
  // and none shrinks.
  QImage noise(b.area(), QImage::Format_RGB32);
  std::mt19937 n(3);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, QRgb(n()) | 0xFF000000u);
  b.replace_image(noise);
  const Shot start = shot(stack);
  History h(stack);
  h.begin_step(QStringLiteral("clean"));
  b.cls();
  h.end_step();
  EXPECT_LE(h.bytes(), History::image_bytes(b.area()) + 1024);
  h.undo();
  EXPECT_TRUE(same(start, stack));
}

TEST_F(HistoryTest, TheBudgetDropsTheOldestStepsFirst) {
  History h(stack, 0);
  const std::int64_t one = History::image_bytes(stack.slot(1).bitmap.area());
  // Room for three whole images with 4096 bytes each for the rest of a step. A fourth step must
  // push out the first.
  h.set_budget(3 * one + 3 * 4096);
  std::vector<Shot> states{shot(stack)};
  for (int i = 0; i < 6; ++i) {
    h.begin_step(QStringLiteral("fill %1").arg(i));
    // Layers that were drawn on: each step keeps a whole image (layer 5 holds none).
    Surface& b = stack.slot(1 + i % 4).bitmap;
    QImage fresh(b.area(), QImage::Format_RGB32);
    fresh.fill(QColor::fromRgb(QRgb(0x111111u * unsigned(i + 1))));
    b.replace_image(std::move(fresh));
    h.end_step();
    states.push_back(shot(stack));
    EXPECT_LE(h.bytes(), h.budget());
  }
  EXPECT_EQ(h.step_count(), 3);
  EXPECT_EQ(h.undo_name(), QStringLiteral("fill 5"));
  // Steps "fill 3" to "fill 5" remain, so three undos reach states[5], states[4] and states[3],
  // and nothing older.
  for (int i = 5; i >= 3; --i) {
    ASSERT_TRUE(h.undo());
    EXPECT_TRUE(same(states[std::size_t(i)], stack));
  }
  EXPECT_FALSE(h.can_undo());  // the oldest three are gone
  h.set_budget(one);
  EXPECT_EQ(h.step_count(), 3);  // undone steps are not dropped for the budget
  for (int i = 4; i <= 6; ++i) {
    ASSERT_TRUE(h.redo());
    EXPECT_TRUE(same(states[std::size_t(i)], stack));
  }
  // The same budget now finds all three steps done rather than undone, so the oldest go and the
  // newest is left.
  h.set_budget(one);
  EXPECT_EQ(h.step_count(), 1);
}

TEST_F(HistoryTest, AStepLargerThanTheBudgetStaysWhileMemoryHoldsIt) {
  History h(stack, 1000);
  // This step is here to be dropped: the next one needs far more than 1000 bytes, and only the
  // newest may stay over the budget.
  h.begin_step(QStringLiteral("stroke"));
  mark(stack.slot(1).bitmap);
  h.end_step();
  const Shot before = shot(stack);
  h.begin_step(QStringLiteral("new picture"));
  for (LayerSlot& s : stack.layer_slots) s.bitmap.replace_image(random_picture(rng, s.bitmap.area(), false));
  h.end_step();
  EXPECT_GT(h.bytes(), h.budget());
  EXPECT_EQ(h.step_count(), 1);  // older steps go, the newest stays
  EXPECT_EQ(h.undo_name(), QStringLiteral("new picture"));
  h.undo();
  EXPECT_TRUE(same(before, stack));
  EXPECT_FALSE(h.can_undo());
}

TEST_F(HistoryTest, CanKeepAsksTheMemoryCheck) {
  History h(stack);
  std::int64_t asked = -1;
  h.set_memory_check([&](std::int64_t bytes) {
    asked = bytes;
    return bytes <= 1000;
  });
  EXPECT_TRUE(h.can_keep(1000));
  EXPECT_EQ(asked, 1000);
  EXPECT_FALSE(h.can_keep(1001));
  EXPECT_TRUE(h.can_keep(0));
  // 2^14 x 2^14 pixels at 4 bytes each are 2^30 bytes, which needs the 64-bit type to leave room
  // for sums.
  EXPECT_EQ(History::image_bytes(QSize(16384, 16384)), std::int64_t(1) << 30);
}

TEST_F(HistoryTest, GoingOnWithoutUndoDropsEveryStep) {
  History h(stack);
  h.begin_step(QStringLiteral("stroke"));
  mark(stack.slot(1).bitmap);
  h.end_step();
  h.mark_saved();
  h.begin_step(QStringLiteral("new picture"));
  stack.slot(1).bitmap.cls();
  // Called with a step open: the earlier steps go as well, and the end_step() that follows must be
  // harmless and record nothing.
  h.stop_recording();
  stack.slot(2).bitmap.cls();
  h.end_step();
  EXPECT_EQ(h.step_count(), 0);
  EXPECT_EQ(h.bytes(), 0);
  EXPECT_FALSE(h.at_saved());
  EXPECT_FALSE(stack.slot(1).bitmap.observer());  // no longer watched

  h.begin_step(QStringLiteral("stroke"));
  mark(stack.slot(1).bitmap);
  h.end_step();
  h.mark_saved();
  h.forget();  // a change made outside any step
  EXPECT_FALSE(h.can_undo());
  EXPECT_FALSE(h.at_saved());
}

TEST_F(HistoryTest, CancelGivesBackTheStateBeforeTheStep) {
  History h(stack);
  h.begin_step(QStringLiteral("stroke"));
  mark(stack.slot(1).bitmap);
  h.end_step();
  // Leaves one step to redo, so the test can show that opening a step doesn't end the redo branch;
  // only recording one does.
  h.undo();
  const Shot start = shot(stack);
  h.begin_step(QStringLiteral("new picture"));
  EXPECT_FALSE(h.can_undo());  // undo and redo wait while a step is open
  EXPECT_FALSE(h.can_redo());
  EXPECT_FALSE(h.redo());
  for (LayerSlot& s : stack.layer_slots) s.bitmap.cls();
  stack.canvas.set_back_colour(0x00ABCDEF);
  ASSERT_TRUE(resize_picture(stack, QSize(300, 200)));
  stack.slot(2).frame = {1, 2, 3, 4};
  const std::optional<HistoryChange> c = h.cancel_step();
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->canvas_size);
  EXPECT_TRUE(same(start, stack));
  EXPECT_EQ(h.redo_name(), QStringLiteral("stroke"));  // the redo list stays
  EXPECT_FALSE(h.can_undo());
  expect_composed();
  EXPECT_FALSE(h.cancel_step());  // none open
}

TEST_F(HistoryTest, TheSavedMarkerFollowsThePosition) {
  History h(stack, 1 << 30);
  // mark() changes a pixel every time, so each call is sure to record a step and the positions
  // below can be counted.
  auto stroke_step = [&] {
    h.begin_step(QStringLiteral("stroke"));
    mark(stack.slot(1).bitmap);
    h.end_step();
  };
  EXPECT_TRUE(h.at_saved());  // the start
  stroke_step();
  EXPECT_FALSE(h.at_saved());
  h.undo();
  EXPECT_TRUE(h.at_saved());
  h.redo();
  h.mark_saved();
  stroke_step();
  // Nothing is changed in this step, so it records nothing and the next undo takes back the stroke
  // before it, which leads to the saved state.
  h.begin_step(QStringLiteral("open"));
  EXPECT_FALSE(h.at_saved());
  h.end_step();
  h.undo();
  EXPECT_TRUE(h.at_saved());
  h.undo();
  EXPECT_FALSE(h.at_saved());
  h.redo();
  EXPECT_TRUE(h.at_saved());
  // The saved state cut off with the redo branch can no longer be reached.
  h.undo();
  stroke_step();
  EXPECT_FALSE(h.at_saved());
  h.undo();
  EXPECT_FALSE(h.at_saved());
  // Nor once its step was dropped for the budget.
  h.redo();
  h.mark_saved();
  stroke_step();
  // With no budget only the newest step stays. The saved state is the one just before it, so one
  // undo still gets there. Once another stroke pushes that step out, an undo stops one state after
  // the saved one.
  h.set_budget(0);
  EXPECT_EQ(h.step_count(), 1);
  h.undo();
  EXPECT_TRUE(h.at_saved());  // the state before the step kept is still known
  h.redo();
  stroke_step();
  h.undo();
  EXPECT_FALSE(h.at_saved());
}

TEST_F(HistoryTest, ChangedIsSignalled) {
  History h(stack);
  int notices = 0;
  QObject::connect(&h, &History::changed, [&] { ++notices; });
  h.begin_step(QStringLiteral("stroke"));
  EXPECT_GE(notices, 1);  // undo waits while a step is open
  notices = 0;
  mark(stack.slot(1).bitmap);
  h.end_step();
  EXPECT_GE(notices, 1);
  EXPECT_EQ(h.undo_name(), QStringLiteral("stroke"));
  // The plus sign turns each lambda into a plain function pointer, so all four have one type and
  // fit in a list. The order matters: undo needs the step recorded above, and redo needs that
  // undo.
  for (auto act : {+[](History& x) { x.undo(); }, +[](History& x) { x.redo(); },
                   +[](History& x) { x.mark_saved(); }, +[](History& x) { x.forget(); }}) {
    notices = 0;
    act(h);
    EXPECT_GE(notices, 1);
  }
}

TEST(HistoryBudget, FromMemoryAndTheVariable) {
  // The default is a quarter of MemAvailable: 8000000 kB gives 2048000000 bytes, just under the 2
  // GiB cap of 2147483648. Had MemTotal been read by mistake, the result would be the cap, so the
  // case tells them apart.
  const QByteArray meminfo("MemTotal: 16000000 kB\nMemAvailable: 8000000 kB\n");
  const QByteArray big("MemAvailable: 64000000 kB\n");
  // The variable counts in MiB and may have spaces around it. Zero is a valid choice, while a
  // negative number, a word or an empty text falls back to the default from memory.
  struct Case {
    QByteArray meminfo;
    const char* variable;
    std::int64_t bytes;
  } cases[] = {
      {meminfo, nullptr, 8000000LL * 1024 / 4},
      {big, nullptr, 2048LL << 20},  // at most 2 GiB
      {QByteArray(), nullptr, 2048LL << 20},
      {meminfo, "100", 100LL << 20},
      {meminfo, " 5000 ", 5000LL << 20},  // above the default's cap when asked for
      {meminfo, "0", 0},
      {meminfo, "-3", 8000000LL * 1024 / 4},
      {meminfo, "lots", 8000000LL * 1024 / 4},
      {meminfo, "", 8000000LL * 1024 / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable ? c.variable : "unset");
    EXPECT_EQ(History::budget_from(c.meminfo, c.variable), c.bytes);
  }
}

}  // namespace
}  // namespace zorvek
