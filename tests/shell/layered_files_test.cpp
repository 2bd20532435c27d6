// File > Save layers as…, Open layers… and Save through the real menu actions: a picture
// made through the windows comes back exactly, controls and canvas window included; the
// name rule and the question before a file is replaced; Save to the file the layers came
// from; an open undone and redone; hostile files that leave everything as it was; the
// quit question's Save.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <random>

#include "model/layered_file.h"
#include "shell/history_fixture.h"
#include "support/zip_files.h"

namespace zorvek {
namespace {

using testing::PictureSnapshot;
using testing::canvas_is_full_compose;
using testing::controls_show_the_picture;
using testing::same_snapshot;

// Every test here gets a fresh workspace and its own temporary directory from the fixture. Dialogs
// are scripted: a test queues its answers first and then triggers the action, which takes them in
// order while it runs.
class LayeredFilesTest : public testing::HistoryFixture {
 protected:
  // Only builds a path inside the temporary directory and creates nothing, so a name with a folder
  // in it, such as "missing/x", points into a folder that does not exist.
  QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
  // Looks the action up by its name, so a name the workspace does not know fails here. Deferred
  // deletes run afterwards, so that windows the action closed are gone before the caller checks
  // anything.
  void trigger(const char* action) {
    QAction* a = ws.action(QLatin1String(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
    testing::run_deferred_deletes();
  }
  // The answer must be queued before the trigger, since the dialog is asked for and answered
  // inside it.
  void save_layers_as(const QString& name) {
    dialogs.answer_file(name);
    trigger("save_layers_as");
  }
  void open_layers(const QString& name) {
    dialogs.answer_file(name);
    trigger("open_layers");
  }
  // Counts save and open requests together, with each true comparison adding 1. Requests made
  // while setting up a picture count too, so a test that calls make_picture() has to compare with
  // an earlier count instead of a fixed number.
  int file_dialogs() const {
    int n = 0;
    for (const DialogRequest& r : dialogs.requests())
      n += r.kind == DialogKind::save || r.kind == DialogKind::open;
    return n;
  }

  // A picture made through the windows: strokes on three layers, a background and a layer
  // picture opened, frames moved and resized by their labels, a layer hidden, another
  // keyed with a key colour picked, opacities from the sliders, the target on layer 4.
  void make_picture() {
    // A fixed seed gives the same pictures on every run.
    std::mt19937 rng(11);
    dialogs.answer_file(picture_file(rng, 50, 30));
    palette().open_button()->click();  // the background; layer 1 at 170
    // k is the layer's number from 1, while the selector's index starts at 0. Layer 3 is left out
    // because it gets its picture from a file below. The points depend on k, so that no two layers
    // hold the same stroke: layer 2 goes through (19, 9), (150, 42) and (40, 90).
    for (int k : {1, 2, 4}) {
      panel().layer_c()->setCurrentIndex(k - 1);
      stroke({QPoint(5 + 7 * k, 9), QPoint(150, 20 + 11 * k), QPoint(40, 90)});
    }
    dialogs.answer_file(picture_file(rng, 33, 21));
    panel().open_button(3)->click();
    // The pointer moves the frame's label by (9, 16) in all, in two steps, then pulls the handle
    // back by (31, 17), so that both the position and the size differ from an untouched frame.
    for (int k : {2, 4}) {
      panel().layer_c()->setCurrentIndex(k - 1);
      select(Tool::move);
      label_drag(canvas().frame_label(k), QPoint(8, 8), {QPoint(13, 7), QPoint(-4, 9)});
      label_drag(canvas().handle_label(k), QPoint(4, 4), {QPoint(-31, -17)});
    }
    select(Tool::pencil);
    // A click toggles the box, so the result depends on how each layer stood before; the assertion
    // on layer 3 below pins that one as shown.
    for (int k = 2; k <= 4; ++k) panel().preview(k)->click();
    panel().transparent(2)->click();
    // The key button shows only while "Transparent" is on, and this tick brings it up to date
    // before the click.
    panel().tick2();
    dialogs.answer_colour(rgb_colour(255, 255, 255));
    panel().key_button(2)->click();
    QSlider* slider = panel().opacity(4);
    // Pressed, changed and released like a drag of the thumb, instead of a bare change of value.
    slider->setSliderDown(true);
    slider->setValue(99);
    slider->setSliderDown(false);
    panel().layer_c()->setCurrentIndex(3);
    // An opened background is drawn over what the canvas shows, so the canvas matches the layers
    // only after a compose.
    ws.compose();
    const LayerStack& stack = ws.stack();
    // These make sure that the controls really took effect. Were the values still the defaults, a
    // file that lost them could come back looking equal. The frame compared with layer 2's is 200
    // by 110, two more each way than the 198 by 108 canvas that SetUp checks.
    ASSERT_FALSE(stack.background.isNull());
    ASSERT_FALSE(stack.slot(3).source.isNull());
    ASSERT_EQ(stack.slot(1).opacity, 170);
    ASSERT_EQ(stack.slot(2).transparent, 1);
    ASSERT_EQ(stack.slot(2).key, rgb_colour(255, 255, 255));
    ASSERT_EQ(stack.slot(4).opacity, 99);
    ASSERT_EQ(stack.slot(3).preview, 1);
    ASSERT_NE(stack.slot(2).frame, (Frame{0, 0, 208 - 8, 150 - 40}));
    ASSERT_NE(stack.slot(4).frame.width, stack.slot(1).frame.width);
  }

  // Composes first, which changes what the canvas shows. A test of canvas_is_full_compose()
  // therefore has to come before this call, or it would no longer judge what the action itself
  // left there. The deep copy keeps later painting out of the result.
  QImage canvas_now() {
    ws.compose();
    return ws.stack().canvas.image().copy();
  }
};

TEST_F(LayeredFilesTest, SavedLayersOpenAsThePictureTheyWere) {
  make_picture();
  ASSERT_TRUE(canvas_is_full_compose(ws));
  // The snapshot holds the picture's state and the image its composed pixels; both are compared
  // after the open.
  const PictureSnapshot saved = snapshot();
  const QImage composed = canvas_now();
  save_layers_as(file(QStringLiteral("picture")));
  ASSERT_TRUE(QFileInfo::exists(file(QStringLiteral("picture.ora"))));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
  EXPECT_TRUE(history().at_saved());
  EXPECT_EQ(ws.layered_files().path(), file(QStringLiteral("picture.ora")));

  // Another picture altogether: another size, other strokes, another target.
  new_picture(QStringLiteral("300"), QStringLiteral("170"));
  // The target moves to layer 1, so that index 3 after the open can only have come from the file.
  panel().layer_c()->setCurrentIndex(0);
  stroke({QPoint(3, 3), QPoint(200, 100)});
  // With a different canvas size here, the open has to bring the size back as well.
  ASSERT_NE(ws.stack().canvas.area(), saved.canvas);

  open_layers(file(QStringLiteral("picture.ora")));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
  const PictureSnapshot opened = snapshot();
  EXPECT_TRUE(same_snapshot(saved, opened));
  EXPECT_TRUE(controls_show_the_picture(opened));
  EXPECT_TRUE(canvas_is_full_compose(ws));
  EXPECT_EQ(canvas_now(), composed);
  EXPECT_EQ(ws.target_index(), 3);
  EXPECT_EQ(canvas().layer_c()->currentIndex(), 3);
  EXPECT_EQ(history().undo_name(), QStringLiteral("open layers"));
}

// Only the end of the name counts, in either case of letters: "photo.png" and "dotted.ora.bak"
// both get the suffix, while "shouting.ORA" stays as typed.
TEST_F(LayeredFilesTest, TheNameGetsOraOnlyWhenItLacksIt) {
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"plain", "plain.ora"},
      {"already.ora", "already.ora"},
      {"shouting.ORA", "shouting.ORA"},
      {"photo.png", "photo.png.ora"},
      {"dotted.ora.bak", "dotted.ora.bak.ora"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    save_layers_as(file(QLatin1String(c.typed)));
    EXPECT_TRUE(QFileInfo(file(QLatin1String(c.written))).isFile());
    // This comparison is case-sensitive, so it pins the spelling even on a file system that
    // ignores case.
    EXPECT_EQ(ws.layered_files().path(), file(QLatin1String(c.written)));
  }
  EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("already.ora.ora"))));
}

TEST_F(LayeredFilesTest, AFileThereIsReplacedOnlyWhenTheUserAgrees) {
  // The file on disk is "there.ora" but the name typed below is "there", so the question has to be
  // about the name after the suffix is added.
  ASSERT_TRUE(testing::write_bytes(file(QStringLiteral("there.ora")), "old"));
  // No: the dialog again, then cancelled; nothing written.
  dialogs.answer_file(file(QStringLiteral("there")));
  // Three answers are used in one trigger: the name, No to replacing, and a cancel for the dialog
  // that No brings back.
  dialogs.answer_no();
  dialogs.cancel();
  trigger("save_layers_as");
  ASSERT_EQ(dialogs.questions().size(), 1);
  EXPECT_TRUE(dialogs.questions()[0].contains(QStringLiteral("there.ora")));
  EXPECT_EQ(testing::read_bytes(file(QStringLiteral("there.ora"))), QByteArray("old"));
  EXPECT_TRUE(ws.layered_files().path().isEmpty());
  // Yes: replaced.
  dialogs.answer_file(file(QStringLiteral("there.ora")));
  dialogs.answer_yes();
  trigger("save_layers_as");
  // The old content was three letters of plain text, so reading a picture here proves the file was
  // replaced.
  EXPECT_TRUE(read_layered_file(file(QStringLiteral("there.ora"))).picture);
  EXPECT_EQ(ws.layered_files().path(), file(QStringLiteral("there.ora")));
}

TEST_F(LayeredFilesTest, SaveWritesToTheFileTheLayersCameFrom) {
  // The first Save asks a name; the next ones write there without asking.
  stroke({QPoint(5, 5), QPoint(60, 40)});
  dialogs.answer_file(file(QStringLiteral("first")));
  trigger("save");
  ASSERT_EQ(file_dialogs(), 1);
  ASSERT_TRUE(QFileInfo::exists(file(QStringLiteral("first.ora"))));
  EXPECT_TRUE(history().at_saved());
  stroke({QPoint(70, 5), QPoint(90, 80)});
  EXPECT_FALSE(history().at_saved());
  const QImage canvas = canvas_now();
  trigger("save");
  EXPECT_EQ(file_dialogs(), 1);
  EXPECT_TRUE(history().at_saved());
  LayeredRead read = read_layered_file(file(QStringLiteral("first.ora")));
  ASSERT_TRUE(read.picture);
  // The file's layers count from 0 and the stack's slots from 1, so layers[0] is slot 1.
  EXPECT_EQ(read.picture->layers[0].bitmap, ws.stack().slot(1).bitmap.pixels());

  // After an open, Save writes to the file opened.
  save_layers_as(file(QStringLiteral("second")));
  open_layers(file(QStringLiteral("first.ora")));
  stroke({QPoint(10, 60), QPoint(100, 60)});
  trigger("save");
  // One dialog for the first Save, one for "second" and one for the open make 3, so the last Save
  // asked nothing.
  EXPECT_EQ(file_dialogs(), 3);
  read = read_layered_file(file(QStringLiteral("first.ora")));
  ASSERT_TRUE(read.picture);
  EXPECT_EQ(read.picture->layers[0].bitmap, ws.stack().slot(1).bitmap.pixels());
  // "second.ora" was the file in use until the open, and it must not receive the stroke made after
  // it.
  EXPECT_NE(read_layered_file(file(QStringLiteral("second.ora"))).picture->layers[0].bitmap,
            ws.stack().slot(1).bitmap.pixels());
}

TEST_F(LayeredFilesTest, AnOpenIsOneStepUndoneAndRedone) {
  make_picture();
  save_layers_as(file(QStringLiteral("a")));
  const PictureSnapshot a = snapshot();
  const QImage a_canvas = canvas_now();
  new_picture(QStringLiteral("260"), QStringLiteral("190"));
  stroke({QPoint(3, 30), QPoint(200, 130)});
  const PictureSnapshot before = snapshot();
  const QImage before_canvas = canvas_now();
  // Taken just before the open, so that the strokes and the new picture do not count towards the
  // one step expected.
  const int steps = history().undo_count();

  open_layers(file(QStringLiteral("a.ora")));
  EXPECT_EQ(history().undo_count(), steps + 1);
  EXPECT_TRUE(same_snapshot(a, snapshot()));
  ws.action(QStringLiteral("undo"))->trigger();
  EXPECT_TRUE(same_snapshot(before, snapshot()));
  EXPECT_TRUE(canvas_is_full_compose(ws));
  EXPECT_EQ(canvas_now(), before_canvas);
  EXPECT_TRUE(controls_show_the_picture(snapshot()));
  ws.action(QStringLiteral("redo"))->trigger();
  EXPECT_TRUE(same_snapshot(a, snapshot()));
  EXPECT_EQ(canvas_now(), a_canvas);
}

// After both opens the picture is the one in the file. What differs is the state each open
// replaced: a saved one the first time, an unsaved stroke the second.
TEST_F(LayeredFilesTest, AnOpenOfTheSavedStateStaysSavedUnlessChangesWereNot) {
  save_layers_as(file(QStringLiteral("s")));
  open_layers(file(QStringLiteral("s.ora")));
  EXPECT_TRUE(history().at_saved());
  stroke({QPoint(5, 5), QPoint(60, 40)});
  open_layers(file(QStringLiteral("s.ora")));
  EXPECT_FALSE(history().at_saved());  // the stroke was never saved
}

TEST_F(LayeredFilesTest, AFileThatCannotBeOpenedChangesNothing) {
  make_picture();
  const QByteArray good = testing::png_of(QImage(8, 8, QImage::Format_RGB32));
  const QByteArray list =
      "<image w=\"40\" h=\"30\"><stack><layer src=\"a.png\"/></stack></image>";
  // In the last two cases the archive has a list and the picture it names, so only the one flaw
  // can be the reason for refusal: an entry whose name climbs out of the folder, or a PNG cut to
  // 40 bytes, which is its signature and header (8 + 25 = 33) and 7 bytes more.
  const struct {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"no zip", "plain text"},
      {"no list", testing::zip_bytes({{"mimetype", "image/openraster", true}})},
      {"a way out", testing::zip_bytes({{"mimetype", "image/openraster", true}, {"stack.xml", list},
                                        {"a.png", good}, {"../x", "x"}})},
      {"a picture cut short", testing::zip_bytes({{"mimetype", "image/openraster", true},
                                                  {"stack.xml", list}, {"a.png", good.left(40)}})},
  };
  const PictureSnapshot before = snapshot();
  const QImage canvas = canvas_now();
  const int steps = history().step_count();
  const QString undo = history().undo_name();
  int messages = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testing::write_bytes(file(QStringLiteral("bad.ora")), c.content));
    open_layers(file(QStringLiteral("bad.ora")));
    // Exactly one new message for each file, so the count runs from 1 to 4.
    ASSERT_EQ(dialogs.messages().size(), ++messages);
    EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("bad.ora")));
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    EXPECT_EQ(canvas_now(), canvas);
    EXPECT_EQ(history().step_count(), steps);
    EXPECT_EQ(history().undo_name(), undo);
    // make_picture() saves no layers, so the path starts empty. A refused file must not become the
    // one that Save writes to.
    EXPECT_TRUE(ws.layered_files().path().isEmpty());
  }
  // A cancelled dialog says nothing.
  dialogs.cancel();
  trigger("open_layers");
  EXPECT_EQ(dialogs.messages().size(), messages);
}

TEST_F(LayeredFilesTest, AFailedSaveSaysSoAndCountsAsNoSave) {
  stroke({QPoint(5, 5), QPoint(60, 40)});
  // The folder "missing" does not exist, so the write fails. The suffix is added before that,
  // which is why the message names "x.ora".
  save_layers_as(file(QStringLiteral("missing/x")));
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("x.ora")));
  EXPECT_FALSE(history().at_saved());
  // With no path kept, the next Save asks for a name again.
  EXPECT_TRUE(ws.layered_files().path().isEmpty());
}

TEST_F(LayeredFilesTest, TheQuitQuestionsSaveWritesTheLayersToTheirFile) {
  // Qt quits the application by default when its last window closes, and this test closes the main
  // window. The setting belongs to the whole application, so it is put back at the end for the
  // tests that follow.
  QApplication::setQuitOnLastWindowClosed(false);
  make_picture();
  save_layers_as(file(QStringLiteral("q")));
  // Leaves an unsaved change after the save, so that closing has something to ask about.
  stroke({QPoint(20, 20), QPoint(150, 90)});
  const int asked = file_dialogs();
  dialogs.answer_save();
  EXPECT_TRUE(ws.main_window().close());
  EXPECT_EQ(file_dialogs(), asked);  // no name asked: the layers have their file
  LayeredRead read = read_layered_file(file(QStringLiteral("q.ora")));
  ASSERT_TRUE(read.picture);
  for (int k = 1; k <= LayerStack::kSlots; ++k)
    EXPECT_EQ(read.picture->layers[std::size_t(k - 1)].bitmap, ws.stack().slot(k).bitmap.pixels());
  QApplication::setQuitOnLastWindowClosed(true);
}

}  // namespace
}  // namespace zorvek
