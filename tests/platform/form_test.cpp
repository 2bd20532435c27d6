#include "platform/form.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <type_traits>

#include "support/window_test.h"

namespace zorvek {
namespace {

class CountingForm : public Form {
 public:
  CountingForm(const QString& name, FrameKind frame, QSize client, int* loads)
      : Form(name, QStringLiteral(" caption :"), frame, client), loads_(loads) {}
  void load() override { ++*loads_; }

 private:
  int* loads_;
};

using testing::run_deferred_deletes;

QSize frame_of(const QMdiSubWindow* sub, const QWidget* form) { return sub->size() - form->size(); }

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    area_ = std::make_unique<QMdiArea>();
    area_->resize(1200, 800);
  }
  void TearDown() override {
    area_.reset();
    run_deferred_deletes();
  }
  FormSlot<CountingForm> slot(FrameKind frame = FrameKind::fixed_tool, QSize client = {144, 104}) {
    return FormSlot<CountingForm>(area_.get(), [this, frame, client] {
      ++built_;
      return new CountingForm(QStringLiteral("color_form"), frame, client, &loads_);
    });
  }

  std::unique_ptr<QMdiArea> area_;
  int built_ = 0;
  int loads_ = 0;
};

struct GeometryCase {
  FrameKind frame;
  QSize client;
  QSize outer;
};

TEST_F(FormTest, OuterSizeIsClientPlusLayoutFrame) {
  const GeometryCase cases[] = {
      {FrameKind::fixed_tool, {866, 566}, {872, 590}},
      {FrameKind::fixed_tool, {144, 429}, {150, 453}},
      {FrameKind::none, {1018, 87}, {1018, 87}},
  };
  for (const GeometryCase& c : cases) {
    auto s = slot(c.frame, c.client);
    CountingForm* f = s.get();
    EXPECT_EQ(f->size(), c.client);
    EXPECT_EQ(f->minimumSize(), c.client);
    EXPECT_EQ(f->maximumSize(), c.client);
    EXPECT_EQ(QSize(f->outer_width(), f->outer_height()), c.outer);
    // The sub-window adds the style's real frame, whatever it is.
    const QMargins m = f->sub_window()->contentsMargins();
    EXPECT_EQ(frame_of(f->sub_window(), f), QSize(m.left() + m.right(), m.top() + m.bottom()));
    f->sub_window()->close();
  }
}

TEST_F(FormTest, SetOuterSizeSetsClientAreaAndFollowsTheStyleFrame) {
  const GeometryCase cases[] = {
      {FrameKind::fixed_tool, {500, 400}, {506, 424}},
      {FrameKind::none, {300, 50}, {300, 50}},
  };
  for (const GeometryCase& c : cases) {
    auto s = slot(c.frame);
    CountingForm* f = s.get();
    f->show_form();
    const QSize style = frame_of(f->sub_window(), f);
    f->set_outer_size(c.outer.width(), c.outer.height());
    QCoreApplication::processEvents();  // let the sub-window's layout settle
    EXPECT_EQ(f->size(), c.client);
    EXPECT_EQ(f->outer_width(), c.outer.width());
    EXPECT_EQ(f->outer_height(), c.outer.height());
    EXPECT_EQ(frame_of(f->sub_window(), f), style);
    f->sub_window()->close();
  }
  auto s = slot(FrameKind::none);
  EXPECT_EQ(frame_of(s.get()->sub_window(), s.get()), QSize(0, 0));
}

TEST_F(FormTest, DrawnOuterSizeIsTheSubWindowAsTheStyleDrawsIt) {
  for (FrameKind frame : {FrameKind::fixed_tool, FrameKind::none}) {
    auto s = slot(frame, {144, 104});
    CountingForm* f = s.get();
    EXPECT_EQ(f->drawn_outer_size(), f->sub_window()->frameGeometry().size());
    f->show_form();
    QCoreApplication::processEvents();
    const QMargins m = f->sub_window()->contentsMargins();
    EXPECT_EQ(f->drawn_outer_size(),
              QSize(144 + m.left() + m.right(), 104 + m.top() + m.bottom()));
    f->set_outer_size(506, 424);  // the layout's numbers stay the model's
    QCoreApplication::processEvents();
    EXPECT_EQ(f->drawn_outer_size(), f->sub_window()->frameGeometry().size());
    EXPECT_EQ(f->drawn_outer_size(), f->size() + QSize(m.left() + m.right(), m.top() + m.bottom()));
    f->sub_window()->close();
  }
  // Not yet attached: the layout's outer size.
  CountingForm loose(QStringLiteral("loose"), FrameKind::fixed_tool, {144, 104}, &loads_);
  EXPECT_EQ(loose.drawn_outer_size(), QSize(150, 128));
}

TEST_F(FormTest, NamesCaptionAndFrameFlags) {
  auto tool = slot(FrameKind::fixed_tool);
  CountingForm* f = tool.get();
  EXPECT_EQ(f->objectName(), QStringLiteral("color_form"));
  EXPECT_EQ(f->caption(), QStringLiteral(" caption :"));
  EXPECT_EQ(f->sub_window()->windowTitle(), QStringLiteral(" caption :"));
  const Qt::WindowFlags flags = f->sub_window()->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  // A sub-window draws its close box only with the system menu hint too.
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::FramelessWindowHint);

  f->set_closable(false);
  EXPECT_FALSE(f->sub_window()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(f->form_visible());  // changing the close box does not show it

  auto bare = slot(FrameKind::none);
  EXPECT_TRUE(bare.get()->sub_window()->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(FormTest, PositionIsKeptWhenTheAreaShowsLater) {
  auto s = slot();
  CountingForm* f = s.get();
  f->move_to(720, 87);
  f->set_top(215);
  f->show_form();
  EXPECT_EQ(f->left(), 720);
  EXPECT_EQ(f->top(), 215);
  area_->show();  // the area places pending windows on its first show
  QCoreApplication::processEvents();
  EXPECT_EQ(f->sub_window()->pos(), QPoint(720, 215));
  f->set_left(0);
  EXPECT_EQ(f->sub_window()->pos(), QPoint(0, 215));
  EXPECT_EQ(f->left(), 0);
}

TEST_F(FormTest, PlaceFarOffTheScrolledAreaSaturates) {
  // Far to the left of an area scrolled far to the right: the window's place in the
  // viewport (its place in the contents less the scroll) lies beyond int. The form sums
  // in 64 bits and saturates; an int sum would overflow (and stop a sanitizer build).
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->show();
  auto s = slot();
  CountingForm* f = s.get();
  f->show_form();
  auto far = std::make_unique<QWidget>();
  far->resize(100, 100);
  QMdiSubWindow* far_sub = area_->addSubWindow(far.release());
  far_sub->show();
  far_sub->move(1'900'000'000, 10);
  QCoreApplication::processEvents();
  QScrollBar* bar = area_->horizontalScrollBar();
  ASSERT_GE(bar->maximum(), 1'000'000'000);
  bar->setValue(1'000'000'000);
  ASSERT_EQ(bar->value(), 1'000'000'000);
  f->set_left(std::numeric_limits<int>::min() + 5);
  // The area may scroll again; the form's place is where the window then stands.
  const qint64 place = qint64(f->sub_window()->x()) + bar->value();
  EXPECT_EQ(f->left(), int(std::clamp<qint64>(place, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max())));
}

TEST_F(FormTest, FirstUseLoadsOnceAndHidingLoadsHidden) {
  auto s = slot();
  EXPECT_FALSE(s.loaded());
  s.hide();
  EXPECT_TRUE(s.loaded());
  EXPECT_EQ(loads_, 1);
  EXPECT_FALSE(s.visible());
  EXPECT_TRUE(s.peek()->sub_window()->isHidden());

  s.show();
  s.show();
  EXPECT_TRUE(s.visible());
  EXPECT_FALSE(s.peek()->sub_window()->isHidden());
  s.hide();
  EXPECT_TRUE(s.peek()->sub_window()->isHidden());
  EXPECT_EQ(built_, 1);
  EXPECT_EQ(loads_, 1);
}

TEST_F(FormTest, RepeatedShowDoesNotReactivate) {
  area_->show();
  auto a = slot();
  auto b = slot();
  a.show();
  b.show();
  area_->setActiveSubWindow(b.peek()->sub_window());
  ASSERT_EQ(area_->activeSubWindow(), b.peek()->sub_window());
  for (int i = 0; i < 3; ++i) a.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(area_->activeSubWindow(), b.peek()->sub_window());
}

// The window of the area that is stacked over all other shown ones.
QMdiSubWindow* top_of(QMdiArea* area) {
  QMdiSubWindow* top = nullptr;
  for (QMdiSubWindow* s : area->subWindowList(QMdiArea::StackingOrder))
    if (s->isVisible()) top = s;
  return top;
}

TEST_F(FormTest, ShowInFrontRaisesAndActivatesAnOpenForm) {
  area_->show();
  auto a = slot();
  auto b = slot();
  a.show();
  b.show();
  ASSERT_EQ(top_of(area_.get()), b.peek()->sub_window());
  a.show_in_front();
  EXPECT_EQ(area_->activeSubWindow(), a.peek()->sub_window());
  EXPECT_EQ(top_of(area_.get()), a.peek()->sub_window());
  // A hidden one is shown as well.
  b.hide();
  b.show_in_front();
  EXPECT_TRUE(b.visible());
  EXPECT_EQ(top_of(area_.get()), b.peek()->sub_window());
}

TEST_F(FormTest, HidingOrClosingTheActiveFormGivesTheWindowBeforeItBack) {
  // In the area's creation order the first window would come next; the user was in the
  // second. The area is left at its default order: the form does this itself.
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "hidden");
    area_->show();
    auto first = slot();
    auto user = slot();
    auto side = slot();
    first.show();
    user.show();
    area_->setActiveSubWindow(user.peek()->sub_window());
    side.show();
    ASSERT_EQ(area_->activeSubWindow(), side.peek()->sub_window());
    if (close)
      side.peek()->sub_window()->close();
    else
      side.hide();
    EXPECT_EQ(area_->activeSubWindow(), user.peek()->sub_window());
    EXPECT_EQ(top_of(area_.get()), user.peek()->sub_window());
    run_deferred_deletes();
    EXPECT_EQ(area_->activeSubWindow(), user.peek()->sub_window());
    for (QMdiSubWindow* s : area_->subWindowList()) delete s;
  }
}

struct ViewCase {
  const char* name;
  FrameKind frame;
  QSize client;
  QPoint place;
  bool kept;
};

TEST_F(FormTest, AFormKeptInViewOpensInsideTheVisibleArea) {
  area_->show();
  QCoreApplication::processEvents();
  const QSize view = area_->viewport()->size();
  const ViewCase cases[] = {
      {"inside stays", FrameKind::fixed_tool, {300, 200}, {40, 50}, true},
      {"past the right edge", FrameKind::fixed_tool, {300, 200}, {view.width() - 100, 50}, true},
      {"past the bottom", FrameKind::fixed_tool, {300, 200}, {40, view.height() - 20}, true},
      {"above and left", FrameKind::fixed_tool, {300, 200}, {-500, -70}, true},
      {"too large, sizable", FrameKind::sizable, {view.width() + 300, view.height() + 100}, {60, 60}, true},
      {"too large, fixed", FrameKind::fixed_tool, {view.width() + 300, 200}, {60, 60}, true},
      {"not kept", FrameKind::fixed_tool, {300, 200}, {view.width() - 100, 50}, false},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = FormSlot<CountingForm>(area_.get(), [&] {
      auto* f = new CountingForm(QStringLiteral("side"), c.frame, c.client, &loads_);
      f->set_kept_in_view(c.kept);
      return f;
    });
    CountingForm* f = s.get();
    f->move_to(c.place.x(), c.place.y());
    const QSize frame = f->sub_window()->size() - f->size();
    const QSize outer = c.client + frame;
    s.show();
    const QRect got = f->sub_window()->geometry();
    if (!c.kept) {
      EXPECT_EQ(got.topLeft(), c.place);
    } else if (c.frame == FrameKind::sizable) {
      EXPECT_EQ(got, QRect(QPoint(0, 0), view));
      EXPECT_EQ(f->size(), view - frame);
    } else if (outer.width() > view.width()) {
      EXPECT_EQ(got.topLeft(), QPoint(0, c.place.y()));  // caption and its left end in view
    } else {
      EXPECT_TRUE(QRect(QPoint(0, 0), view).contains(got));
      // Moved no further than needed.
      EXPECT_EQ(got.topLeft(), QPoint(std::clamp(c.place.x(), 0, view.width() - outer.width()),
                                      std::clamp(c.place.y(), 0, view.height() - outer.height())));
    }
    EXPECT_EQ(QPoint(f->left(), f->top()), got.topLeft());  // the program reads where it is
    f->sub_window()->close();
    run_deferred_deletes();
  }
}

TEST_F(FormTest, StartUpWindowsIgnoreClose) {
  auto s = slot();
  CountingForm* f = s.get();
  f->set_closable(false);
  f->show_form();
  QSignalSpy unloaded(f, &Form::unloaded);
  EXPECT_FALSE(f->sub_window()->close());
  EXPECT_FALSE(f->close());
  run_deferred_deletes();
  EXPECT_EQ(unloaded.count(), 0);
  EXPECT_EQ(s.peek(), f);
  EXPECT_TRUE(f->form_visible());
  EXPECT_FALSE(f->isHidden());
}

TEST_F(FormTest, ClosingUnloadsAndNextUseBuildsAfresh) {
  // Both routes: the sub-window's close box or system menu, and the form's own close.
  for (bool via_sub_window : {true, false}) {
    auto s = slot();
    s.show();
    CountingForm* f = s.peek();
    QPointer<QMdiSubWindow> sub = f->sub_window();
    QPointer<CountingForm> watch = f;
    QSignalSpy unloaded(f, &Form::unloaded);
    const bool closed = via_sub_window ? sub->close() : f->close();
    EXPECT_TRUE(closed);
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(s.loaded());  // cleared at once, before the deferred delete
    EXPECT_TRUE(watch);        // never deleted inside its own handler
    run_deferred_deletes();
    EXPECT_FALSE(watch);
    EXPECT_FALSE(sub);

    const int loads_before = loads_;
    CountingForm* again = s.get();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(loads_, loads_before + 1);
    EXPECT_FALSE(s.visible());
    EXPECT_EQ(int(area_->subWindowList().count()), 1);
    again->sub_window()->close();
    run_deferred_deletes();
  }
}

TEST_F(FormTest, DeletingTheSubWindowTakesTheFormWithIt) {
  // The form watches its sub-window, which keeps sending events while it is destroyed.
  auto s = slot();
  s.show();
  QPointer<CountingForm> form = s.peek();
  delete form->sub_window();
  EXPECT_FALSE(form);
  EXPECT_FALSE(s.loaded());
}

TEST_F(FormTest, FormOutlivingItsSlotClosesQuietly) {
  auto s = std::make_unique<FormSlot<CountingForm>>(area_.get(), [this] {
    return new CountingForm(QStringLiteral("color_form"), FrameKind::fixed_tool, {144, 104},
                            &loads_);
  });
  QPointer<CountingForm> form = s->get();
  s.reset();  // the form stays in the area
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->sub_window()->close());  // reports to nobody
  run_deferred_deletes();
  EXPECT_FALSE(form);
}

// A slot is what its form reports back to: it cannot be copied or moved away.
static_assert(!std::is_copy_constructible_v<FormSlot<CountingForm>>);
static_assert(!std::is_copy_assignable_v<FormSlot<CountingForm>>);
static_assert(!std::is_move_constructible_v<FormSlot<CountingForm>>);
static_assert(!std::is_move_assignable_v<FormSlot<CountingForm>>);

}  // namespace
}  // namespace zorvek
