#pragma once
// A workspace for the picture open and save commands, driven through their buttons with
// the dialogs answered from a script, and what it takes to see that an open changed
// nothing it should not.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "layers/layers_panel.h"
#include "layers/picture_commands.h"
#include "platform/hostile_pictures.h"
#include "platform/picture_file.h"
#include "support/scripted_dialogs.h"
#include "tools/tool_palette.h"
#include "model/compositor.h"
#include "shell/workspace.h"

namespace zorvek::testing {

inline constexpr QRgb kRedPixel = 0xFFFF0000u;

// A picture of a few colours, so that a stretched copy shows where it came from.
inline QImage quarters(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, x < width / 2 ? (y < height / 2 ? 0xFF2040A0u : 0xFF10C020u)
                                         : (y < height / 2 ? 0xFFE0E020u : 0xFF802080u));
  return image;
}

// Everything an open may change.
struct Snapshot {
  QImage background;
  QImage canvas;
  std::array<QImage, LayerStack::kSlots> bitmaps;
  std::array<QImage, LayerStack::kSlots> sources;
  std::array<int, LayerStack::kSlots> sliders{};
  std::array<bool, LayerStack::kSlots> transparent{};
  bool operator==(const Snapshot&) const = default;
};

class PictureCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.start();
    ASSERT_TRUE(dir.isValid());
  }
  ToolPalette& tools() { return *ws.tools().get(); }
  LayersPanel& panel() { return *ws.layers().get(); }
  QString file(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
  QString picture_file(const char* name, const QImage& image, const char* format = "BMP") {
    const QString path = file(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  void open_background(const QString& path, int type = 1) {
    dialogs.answer_file(path, type);
    tools().open_button()->click();
  }
  void open_layer(int k, const QString& path, int type = 1) {
    dialogs.answer_file(path, type);
    panel().open_button(k)->click();
  }
  void save(const QString& name, int type) {
    dialogs.answer_file(name, type);
    tools().save_button()->click();
  }
  void paint_red(int k) {
    Surface& s = ws.stack().slot(k).bitmap;
    s.box_fill(QPointF(0, 0), QPointF(s.scale_width(), s.scale_height()), 0x000000FF);
  }
  Snapshot snapshot() {
    Snapshot s;
    s.background = ws.stack().background;
    s.canvas = ws.stack().canvas.image().copy();
    for (int k = 1; k <= LayerStack::kSlots; ++k) {
      const std::size_t i = std::size_t(k - 1);
      s.bitmaps[i] = ws.stack().slot(k).bitmap.pixels().copy();
      s.sources[i] = ws.stack().slot(k).source;
      s.sliders[i] = panel().opacity(k)->value();
      s.transparent[i] = panel().transparent(k)->isChecked();
    }
    return s;
  }
  // What a full compose of the stack shows now.
  QImage composed() {
    LayerStack copy = ws.stack();
    compose_canvas(copy);
    return copy.canvas.image();
  }
  // The layer bitmap of slot k as "open" or "clean" leave it: cleared (or as it is) with
  // the picture stretched over it.
  QImage with_picture(const Surface& bitmap, const QImage& picture) {
    Surface expected = bitmap;
    expected.paint_picture(picture, 0, 0, expected.scale_width(), expected.scale_height(), 0, 0,
                           picture.width(), picture.height());
    return expected.pixels();
  }
  QImage blank(int k) {
    Surface expected = ws.stack().slot(k).bitmap;
    expected.cls();
    return expected.pixels();
  }

  Workspace ws;
  ScriptedDialogs dialogs;
  QTemporaryDir dir;
};

}  // namespace zorvek::testing
