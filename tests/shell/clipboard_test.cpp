// Edit > Copy and Paste through the system clipboard, by the real actions and keys: Copy
// puts the copy frame's region of the target layer there at its own size; Paste holds
// the clipboard's picture at its own size, chooses the copy tool and puts the frame over
// it, so that "past" draws it into the layer, one step of the history; with no picture
// there nothing changes; a picture another program put there is decoded by the picture
// reader; inside a text field the keys keep the field's own meaning.
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QMimeData>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "copy/copy_frame.h"
#include "platform/geometry.h"
#include "shell/history_fixture.h"

namespace zorvek {
namespace {

using testing::canvas_is_full_compose;
using testing::PictureSnapshot;
using testing::same_snapshot;

// A picture whose every pixel tells where it is.
QImage patterned(QSize size, std::uint32_t seed) {
  // The factors make neighbouring pixels differ, so a region shifted by one pixel does not pass
  // for the right one. With seed 1, pixel (0, 0) holds 15485863 and (1, 0) holds 7919 more,
  // 15493782. The seed shifts all the values, which tells the layers apart.
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, 0xFF000000u | ((std::uint32_t(x) * 7919u + std::uint32_t(y) * 104729u +
                                           seed * 15485863u) & 0xFFFFFFu));
  return image;
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed write is reported here, so a test does not go on to blame the paste for bytes that
  // were never made.
  EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
  return bytes;
}

QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

// Runs the tests on a workspace whose layers hold a different pattern each, with an empty history
// and an empty clipboard. The tests place the copy frame with set_frame, trigger the real actions
// or keys, and then read the clipboard, the held copy, the layers and the history. `paste` only
// fills the holder and places the frame; it is the click in past() that draws into the target
// layer.
class ClipboardTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so it has to be checked
    // before the workspace is used.
    if (HasFatalFailure()) return;
    activate();
    // Slots count from 1. Each bitmap is replaced directly, so the canvas has to be composed again
    // afterwards, and the history is emptied last so that step counts start at 0.
    for (int k = 1; k <= LayerStack::kSlots; ++k)
      slot(k).bitmap.replace_image(patterned(slot(k).bitmap.area(), std::uint32_t(k)));
    ws.compose();
    history().forget();
    clipboard().clear();
  }
  // The clipboard belongs to the application and outlives the fixture, so what a test put there
  // would reach the next one.
  void TearDown() override { clipboard().clear(); }

  LayerSlot& slot(int k) { return ws.stack().slot(k); }
  ToolState& state() { return ws.tool_state(); }
  const CopyHolder& holder() { return state().copy_holder(); }
  CopyFrame* frame() { return canvas().copy_overlay(); }
  QRect frame_rect() {
    const Frame& f = state().copy_frame();
    return pixel_rect(f.left, f.top, f.width, f.height);
  }
  // Moving by nothing leaves the work of finding the handle that goes with the frame to
  // move_frame, so the state receives a matching pair.
  void set_frame(const Frame& f) {
    Frame frame = f;
    Handle handle;
    move_frame(0, 0, 0, 0, frame, handle);
    state().set_copy_frame(frame, handle);
  }
  void trigger(const char* name) { ws.action(QString::fromLatin1(name))->trigger(); }
  void past() { QTest::mouseClick(frame()->command2(), Qt::LeftButton, {}, QPoint(5, 5)); }
  QImage layer_region(int k, const QRect& r) { return slot(k).bitmap.pixels().copy(r); }
};

TEST_F(ClipboardTest, CopyPutsTheFramesRegionOfTheTargetLayerThereAtItsOwnSize) {
  const QSize layer = slot(1).bitmap.area();
  ASSERT_EQ(layer, QSize(196, 106));
  // `target` counts from 0 as in the list, so layer 1 is index 0. `part` is what remains of the
  // frame on the 196 x 106 layer. At the right and bottom 196 - 150 = 46 columns and 106 - 80 = 26
  // rows are left; at the left, 50 - 20 = 30 columns from 0. Fractions round to the nearest whole,
  // halves to the even one: 30.5 gives 30 and 19.5 gives 20.
  const struct {
    const char* what;
    int target;  // list index
    Frame frame;
    QRect part;
  } cases[] = {
      {"inside", 0, {30, 20, 57, 41}, {30, 20, 57, 41}},
      {"another layer", 3, {0, 0, 196, 106}, {0, 0, 196, 106}},
      {"fractions", 1, {30.5f, 19.5f, 20.4f, 9.6f}, {30, 20, 20, 10}},
      {"partly off the right and bottom", 0, {150, 80, 257, 225}, {150, 80, 46, 26}},
      {"partly off the left", 4, {-20, 10, 50, 20}, {0, 10, 30, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    panel().layer_c()->setCurrentIndex(c.target);
    set_frame(c.frame);
    trigger("copy");
    const QImage copied = clipboard().image();
    // The picture may come back from the clipboard in another format, so it is converted before
    // the comparison.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), layer_region(c.target + 1, c.part));
  }
  // The held copy and the picture are not touched.
  EXPECT_FALSE(holder().holds_copy);
  EXPECT_EQ(history().step_count(), 0);
}

TEST_F(ClipboardTest, CopyOfAFrameWhollyOffTheLayerLeavesTheClipboardAlone) {
  clipboard().setText(QStringLiteral("kept"));
  // Each frame just misses or lies far off: left 196 is one past the last column, -60 + 60 ends
  // before column 0, and top 500 is far below the last row, 105.
  for (const Frame f : {Frame{196, 0, 40, 40}, Frame{-60, 10, 60, 40}, Frame{10, 500, 40, 40}}) {
    SCOPED_TRACE(::testing::PrintToString(f));
    set_frame(f);
    trigger("copy");
    EXPECT_EQ(clipboard().text(), QStringLiteral("kept"));
    EXPECT_FALSE(clipboard().mimeData()->hasImage());
  }
}

TEST_F(ClipboardTest, PasteHoldsThePictureAndPastPutsItDownAsOneStep) {
  const QImage picture = patterned(QSize(80, 50), 9);
  clipboard().setImage(picture);
  set_frame({150, 90, 30, 30});  // the picture does not fit there: it moves in
  // Taken before the paste and used twice: paste must leave it as it is, and undo must bring it
  // back.
  const PictureSnapshot before = snapshot();
  trigger("paste");
  ticks();
  // Held at its own size, the copy tool chosen, the frame over it on the layer.
  EXPECT_EQ(holder().image.image(), picture);
  EXPECT_EQ(holder().picture, picture);
  EXPECT_TRUE(palette().selected(Tool::copy));
  EXPECT_TRUE(state().selected(Tool::copy));
  // The frame takes the picture's size and moves back only as far as it must: left 196 - 80 = 116,
  // top 106 - 50 = 56.
  EXPECT_EQ(state().copy_frame(), (Frame{116, 56, 80, 50}));
  // The handle lies 10 pixels in from the frame's far corner: 116 + 80 - 10 = 186 and 56 + 50 - 10
  // = 96.
  EXPECT_EQ(state().copy_handle(), (Handle{186, 96}));
  EXPECT_TRUE(frame()->isVisibleTo(canvas().paint_bord()));
  EXPECT_EQ(frame()->geometry(), QRect(116, 56, 80, 50));
  EXPECT_EQ(canvas().copy_resize()->pos(), QPoint(186, 96));
  // The preview shows it over the frame's drawing area (76 x 46) and 4/3 pixel beyond:
  // the last column samples floor(75.5 * 80 / 77), the last row floor(45.5 * 50 / 47).
  EXPECT_EQ(frame()->bitmap().pixels().pixel(0, 0), picture.pixel(0, 0));
  EXPECT_EQ(frame()->bitmap().pixels().pixel(75, 45), picture.pixel(78, 48));
  // Paste itself changes no picture.
  EXPECT_TRUE(same_snapshot(before, snapshot()));
  EXPECT_EQ(history().step_count(), 0);

  past();
  // Kept for the redo below, which has to give exactly this picture again.
  const PictureSnapshot after = snapshot();
  EXPECT_EQ(layer_region(1, frame_rect()), picture);
  // Checked after the stamp, the undo and the redo, since each changes a layer and the canvas must
  // follow.
  EXPECT_TRUE(canvas_is_full_compose(ws));
  ASSERT_EQ(history().step_count(), 1);
  EXPECT_EQ(history().undo_name(), QStringLiteral("paste"));
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(same_snapshot(before, snapshot()));
  EXPECT_TRUE(canvas_is_full_compose(ws));
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(same_snapshot(after, snapshot()));
  EXPECT_TRUE(canvas_is_full_compose(ws));
}

TEST_F(ClipboardTest, APictureLargerThanTheLayersIsStretchedIntoTheFrameTheUserSets) {
  // Four quarters of four colours, larger than the layers both ways.
  QImage picture(400, 300, QImage::Format_RGB32);
  const QRgb quarter[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  // The index is 0 and 1 for the upper quarters, 2 and 3 for the lower ones.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) picture.setPixel(x, y, quarter[(x >= 200) + 2 * (y >= 150)]);
  clipboard().setImage(picture);
  trigger("paste");
  ticks();
  EXPECT_EQ(holder().image.area(), QSize(400, 300));
  // The picture exceeds the layer both ways, so the frame stops at the layer's size while the
  // holder keeps all 400 x 300 pixels.
  EXPECT_EQ(state().copy_frame(), (Frame{0, 0, 196, 106}));
  past();
  const QImage& layer = slot(1).bitmap.pixels();
  // The halves meet at column 196 / 2 = 98 and row 106 / 2 = 53. The pixels on either side of that
  // corner show that the scaling is not off by one.
  EXPECT_EQ(layer.pixel(97, 52), quarter[0]);
  EXPECT_EQ(layer.pixel(98, 52), quarter[1]);
  EXPECT_EQ(layer.pixel(97, 53), quarter[2]);
  EXPECT_EQ(layer.pixel(195, 105), quarter[3]);
  // Squeezed further into a frame the handle made smaller, on another layer.
  panel().layer_c()->setCurrentIndex(2);
  // A copy of layer 3 as it was, to show further down that nothing outside the frame is touched.
  const QImage layer3 = slot(3).bitmap.pixels().copy();
  label_drag(canvas().copy_resize(), QPoint(4, 4), {QPoint(-50, -25), QPoint(-45, -21)});
  // The checks below depend on this size: the quarters now meet at column 50 and row 30.
  ASSERT_EQ(frame_rect(), QRect(0, 0, 100, 60));
  past();
  const QImage& pasted = slot(3).bitmap.pixels();
  EXPECT_EQ(pasted.pixel(49, 29), quarter[0]);
  EXPECT_EQ(pasted.pixel(50, 29), quarter[1]);
  EXPECT_EQ(pasted.pixel(49, 30), quarter[2]);
  EXPECT_EQ(pasted.pixel(99, 59), quarter[3]);
  // The frame covers 100 x 60, so the 96 columns to its right and the 46 rows below it must be as
  // before.
  EXPECT_EQ(pasted.copy(100, 0, 96, 106), layer3.copy(100, 0, 96, 106));
  EXPECT_EQ(pasted.copy(0, 60, 196, 46), layer3.copy(0, 60, 196, 46));
}

TEST_F(ClipboardTest, WithNoPictureOnTheClipboardPasteChangesNothing) {
  const struct {
    const char* what;
    // A function rather than a ready object: the clipboard takes ownership of the data it is
    // given, and each case runs twice, so each run needs a new one.
    std::function<QMimeData*()> data;  // null: the clipboard cleared
  } cases[] = {
      {"empty", nullptr},
      {"a text", [] {
         auto* d = new QMimeData;
         d->setText(QStringLiteral("a picture"));
         return d;
       }},
      {"a file's link", [] {
         auto* d = new QMimeData;
         d->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some.png"))});
         return d;
       }},
      {"broken bytes said to be a PNG", [] {
         auto* d = new QMimeData;
         // The 8 bytes of the PNG signature, the 7 of " broken" and the closing zero make 16: the
         // start is right, but no picture follows.
         d->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16));
         return d;
       }},
      {"a PNG too large to take", [] {
         auto* d = new QMimeData;
         d->setData(QStringLiteral("image/png"), encoded(QImage(16385, 1, QImage::Format_RGB32), "png"));
         return d;
       }},
  };
  // With something held already, and with nothing.
  for (const bool held_first : {false, true}) {
    if (held_first) {
      clipboard().setImage(patterned(QSize(30, 20), 4));
      trigger("paste");
      // The paste before this chose the copy tool. With the pencil selected again, a refused paste
      // that still switched tools would be noticed.
      select(Tool::pencil);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.data)
        clipboard().setMimeData(c.data());
      else
        clipboard().clear();
      const PictureSnapshot before = snapshot();
      const Frame frame = state().copy_frame();
      // Both the pixels and the generation number are kept, and both must be the same after the
      // refused paste.
      const QImage held = holder().image.image().copy();
      const std::uint64_t generation = holder().image.generation();
      trigger("paste");
      ticks();
      EXPECT_TRUE(palette().selected(Tool::pencil));
      EXPECT_EQ(state().copy_frame(), frame);
      EXPECT_EQ(holder().image.generation(), generation);
      EXPECT_EQ(holder().image.image(), held);
      EXPECT_EQ(holder().holds_copy, held_first);
      EXPECT_TRUE(same_snapshot(before, snapshot()));
      EXPECT_EQ(history().step_count(), 0);
    }
  }
}

TEST_F(ClipboardTest, AnotherProgramsEncodedPictureIsDecodedAndHeld) {
  // An ordinary picture for the plain cases, then a two-pixel one with alpha and what it must
  // become: the opaque pixel keeps its colour, the fully transparent one turns white.
  const QImage picture = patterned(QSize(40, 30), 2);
  QImage with_alpha(2, 1, QImage::Format_ARGB32);
  with_alpha.setPixel(0, 0, qRgba(10, 20, 30, 255));
  with_alpha.setPixel(1, 0, qRgba(0, 0, 0, 0));
  QImage flattened(2, 1, QImage::Format_RGB32);
  flattened.setPixel(0, 0, qRgb(10, 20, 30));
  flattened.setPixel(1, 0, qRgb(255, 255, 255));
  const struct {
    const char* what;
    QStringList formats;
    QByteArray bytes;
    QImage held;
  } cases[] = {
      {"PNG", {QStringLiteral("image/png")}, encoded(picture, "png"), picture},
      {"BMP only", {QStringLiteral("image/bmp")}, encoded(picture, "bmp"), picture},
      // The PNG is taken before the others, here broken ones.
      {"PNG among others", {QStringLiteral("image/bmp"), QStringLiteral("image/png")},
       encoded(picture, "png"), picture},
      {"transparent PNG", {QStringLiteral("image/png")}, encoded(with_alpha, "png"), flattened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* data = new QMimeData;
    // With several formats offered, only the PNG gets the real bytes, so a reader that took the
    // BMP would fail. A format offered alone gets the real bytes whatever it is.
    for (const QString& f : c.formats)
      data->setData(f, f == QLatin1String("image/png") || c.formats.size() == 1 ? c.bytes
                                                                               : QByteArray("junk"));
    // The clipboard owns `data` from here on, so the test does not delete it.
    clipboard().setMimeData(data);
    trigger("paste");
    EXPECT_EQ(holder().image.image(), c.held);
    EXPECT_EQ(state().copy_frame().width, float(c.held.width()));
    EXPECT_EQ(state().copy_frame().height, float(c.held.height()));
  }
}

TEST_F(ClipboardTest, CopyThenPasteGivesTheRegionBackAtItsOwnSize) {
  set_frame({12, 7, 61, 33});
  const QImage region = layer_region(1, frame_rect());
  trigger("copy");
  // Place and size differ from the copied frame. The paste must keep this place, (100, 50), but
  // take its size from the picture. As 100 + 61 = 161 and 50 + 33 = 83 lie within the layer, the
  // frame need not move in.
  set_frame({100, 50, 20, 20});
  trigger("paste");
  EXPECT_EQ(state().copy_frame(), (Frame{100, 50, 61, 33}));
  past();
  EXPECT_EQ(layer_region(1, QRect(100, 50, 61, 33)), region);
}

TEST_F(ClipboardTest, TheKeysCopyAndPasteFromTheCanvasAndEveryWindow) {
  const QImage picture = patterned(QSize(30, 20), 5);
  const struct {
    const char* what;
    // A function, so that the widget is looked up when its case runs.
    std::function<QWidget*()> focus;
  } cases[] = {
      {"canvas", [this] { return static_cast<QWidget*>(view()); }},
      {"layers panel's selector", [this] { return static_cast<QWidget*>(panel().layer_c()); }},
      {"tool palette's tool", [this] { return static_cast<QWidget*>(palette().tool(Tool::pencil)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from another tool, so that finding the copy tool selected proves that the key pasted.
    select(Tool::pencil);
    clipboard().setImage(picture);
    c.focus()->setFocus();
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(holder().image.image(), picture);
    EXPECT_TRUE(palette().selected(Tool::copy));
    // The frame's 25 x 15 differs from the 30 x 20 picture still on the clipboard, so the
    // comparison fails if Ctrl+C does nothing.
    set_frame({3, 4, 25, 15});
    // Focus is given again, as the paste changed the tool in between and this key too must start
    // from the widget under test.
    c.focus()->setFocus();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard().image().convertToFormat(QImage::Format_RGB32),
              layer_region(1, QRect(3, 4, 25, 15)));
  }
}

TEST_F(ClipboardTest, InsideATextFieldTheKeysCopyAndPasteTheFieldsText) {
  select(Tool::text);
  QTextEdit* text = ws.text_settings().get()->set_text();
  QLineEdit* size = ws.text_settings().get()->font_size();
  for (QWidget* field : {static_cast<QWidget*>(text), static_cast<QWidget*>(size)}) {
    SCOPED_TRACE(field->objectName().toStdString());
    // A clipboard with a text and a picture: the field takes the text, the holder nothing.
    auto* data = new QMimeData;
    // Digits suit both fields, the free text and the font size.
    data->setText(QStringLiteral("12"));
    data->setImageData(patterned(QSize(30, 20), 6));
    clipboard().setMimeData(data);
    field->setFocus();
    // Without the focus the keys would go elsewhere and the checks would say nothing about this
    // field.
    ASSERT_EQ(QApplication::focusWidget(), field);
    // What the field already held would mix with the pasted text; only one of the two casts
    // succeeds for a given field.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->clear();
    if (auto* edit = qobject_cast<QTextEdit*>(field)) edit->clear();
    key(Qt::Key_V, Qt::ControlModifier);
    const QString typed = field == text ? text->toPlainText() : size->text();
    EXPECT_EQ(typed, QStringLiteral("12"));
    EXPECT_FALSE(holder().holds_copy);
    EXPECT_TRUE(palette().selected(Tool::text));
    // Copy takes the field's selection.
    key(Qt::Key_A, Qt::ControlModifier);
    // Emptied between selecting and copying, so that the "12" found afterwards can only come from
    // the field.
    clipboard().clear();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard().text(), QStringLiteral("12"));
    EXPECT_FALSE(clipboard().mimeData()->hasImage());
  }
}

}  // namespace
}  // namespace zorvek
