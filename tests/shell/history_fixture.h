#pragma once
// A workspace on a small picture whose every kind of step is made through the real
// handlers and controls: pointer events on the canvas, the frames and the text box, the
// layers panel's buttons, check boxes and sliders, the palette's open and clean, the new
// picture dialog, the copy frame's buttons and the effects window's preview.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/effects_window.h"
#include "layers/layers_panel.h"
#include "layers/preview_window.h"
#include "model/history.h"
#include "shell/canvas_window.h"
#include "shell/main_window.h"
#include "shell/new_picture_dialog.h"
#include "shell/picture_snapshot.h"
#include "support/pointer_events.h"
#include "support/window_test.h"
#include "text/text_box.h"
#include "text/text_settings.h"
#include "tools/tool_palette.h"

namespace zorvek::testing {

class HistoryFixture : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    // A small picture keeps a copy of it per step cheap.
    new_picture(QStringLiteral("208"), QStringLiteral("150"));
    ASSERT_EQ(ws.stack().canvas.area(), QSize(198, 108));
    history().forget();
    history().mark_saved();
  }

  LayersPanel& panel() { return *ws.layers().get(); }
  History& history() { return ws.document().history(); }
  CanvasView* view() { return canvas().paint_bord(); }
  NewPictureDialog* form1() { return ws.new_picture().peek(); }
  PictureSnapshot snapshot() { return take_snapshot(ws); }

  // Pointer events on the canvas at canvas pixel p (it draws inside a 1-pixel border).
  void canvas_press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    press(view(), p + QPoint(1, 1), b);
  }
  void canvas_move(QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
    move(view(), p + QPoint(1, 1), held);
  }
  void canvas_release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    release(view(), p + QPoint(1, 1), b);
  }
  void canvas_drag(const std::vector<QPoint>& points) {
    canvas_press(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) canvas_move(points[i]);
    canvas_release(points.back());
  }
  // A pencil stroke into the target layer along `points`.
  void stroke(const std::vector<QPoint>& points) {
    if (!palette().selected(Tool::pencil)) select(Tool::pencil);
    canvas_drag(points);
  }

  // A hand's drag of a label that moves under the pointer: press at `at` inside it, the
  // pointer moved by each of `steps`, every position relative to where the label is at that
  // moment, then the release.
  static void label_drag(QWidget* label, QPoint at, const std::vector<QPoint>& steps) {
    press(label, at);
    QPoint pointer = label->pos() + at;
    for (QPoint step : steps) {
      pointer += step;
      move(label, pointer - label->pos());
    }
    release(label, pointer - label->pos());
  }

  // The palette's `clean`, then "OK" with the sizes typed.
  void new_picture(const QString& width, const QString& height) {
    palette().clean_button()->click();
    ASSERT_NE(form1(), nullptr);
    type(form1()->text1(), width);
    type(form1()->text2(), height);
    form1()->command2()->click();
    run_deferred_deletes();
  }

  // A picture file of its own content, each a different one.
  QString picture_file(std::mt19937& rng, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rng() & 0xFFFFFFu));
    for (int i = 0; i < 5; ++i) {
      const int x = int(rng() % unsigned(width)), y = int(rng() % unsigned(height));
      const QRgb c = QRgb(rng()) | 0xFF000000u;
      for (int yy = y; yy < std::min(height, y + 7); ++yy)
        for (int xx = x; xx < std::min(width, x + 9); ++xx) image.setPixel(xx, yy, c);
    }
    const QString path = QDir(dir.path()).filePath(QStringLiteral("p%1.bmp").arg(++files_));
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
  }

  // The main window active, so that keys reach its shortcuts as a user's keys do.
  void activate() {
    ws.main_window().activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &ws.main_window());
  }
  // A key as the user presses it, to the widget that has the keyboard focus.
  static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, k, m);
  }

  QTemporaryDir dir;
  int files_ = 0;
};

}  // namespace zorvek::testing
