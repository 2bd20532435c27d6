// A picture above the banding size, through the real controls: what a pointer move
// recomposes stays on the calling thread, while a change that recomposes the whole canvas
// (an opacity slider) is drawn in bands on the pool; the canvas shows a full compose either
// way.
#include <QSlider>
#include <gtest/gtest.h>

#include "platform/blit_kernels.h"
#include "shell/history_fixture.h"

namespace zorvek {
namespace {

class LargeComposeTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    if (HasFatalFailure()) return;
    blit::set_thread_count(4);
    new_picture(QStringLiteral("810"), QStringLiteral("560"));
    const QSize area = ws.stack().canvas.area();
    ASSERT_GT(std::int64_t(area.width()) * area.height(), blit::kBandedPixels);
    panel().preview(1)->setChecked(true);
    panel().preview(2)->setChecked(true);
  }
  void TearDown() override {
    blit::set_thread_count(0);
    HistoryFixture::TearDown();
  }
};

TEST_F(LargeComposeTest, StrokesStayOnTheCallingThreadAndOpacityDragsUseThePool) {
  panel().layer_c()->setCurrentIndex(0);
  std::uint64_t jobs = blit::banded_jobs();
  stroke({QPoint(5, 20), QPoint(200, 30), QPoint(400, 25)});
  EXPECT_EQ(blit::banded_jobs(), jobs);
  EXPECT_TRUE(testing::canvas_is_full_compose(ws));

  QSlider* slider = panel().opacity(2);
  slider->setSliderDown(true);
  for (int value : {200, 150, 100}) {
    jobs = blit::banded_jobs();
    slider->setValue(value);
    EXPECT_EQ(blit::banded_jobs(), jobs + 1) << value;
    EXPECT_EQ(ws.stack().slot(2).opacity, value);
    EXPECT_TRUE(testing::canvas_is_full_compose(ws)) << value;
  }
  slider->setSliderDown(false);
}

}  // namespace
}  // namespace zorvek
