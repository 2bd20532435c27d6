// The tool palette's open and save buttons, and files that no open may take in.
#include "layers/picture_commands_fixture.h"

namespace zorvek {
namespace {

using testing::PictureCommands;
using testing::quarters;
using testing::Snapshot;

TEST_F(PictureCommands, OpenDrawsTheBackgroundOverTheCanvasWithoutComposing) {
  panel().opacity(1)->setValue(170);  // already there: setting it again composes nothing
  paint_red(1);                 // not composed yet, so not on the canvas
  const QImage picture = quarters(40, 20);
  // A BMP named .jpg: the content decides.
  const QString path = picture_file("background.jpg", picture);
  Surface expected = ws.stack().canvas;
  const QSize outer = expected.outer_size();
  expected.paint_picture(picture, 1, 1, outer.width(), outer.height(), 0, 0, 42, 22);

  open_background(path);
  EXPECT_EQ(dialogs.requests().last().kind, DialogKind::open);
  EXPECT_EQ(dialogs.requests().last().filter, open_filter());
  EXPECT_EQ(ws.stack().background, picture);
  EXPECT_EQ(ws.stack().canvas.image(), expected.image());
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PictureCommands, OpenSetsLayer1To170SoTheBackgroundShowsThrough) {
  const QImage picture = quarters(40, 20);
  open_background(picture_file("background.bmp", picture));
  EXPECT_EQ(panel().opacity(1)->value(), 170);
  EXPECT_EQ(ws.stack().slot(1).opacity, 170);
  EXPECT_EQ(ws.stack().canvas.image(), composed());  // the slider's handler composed
  EXPECT_EQ(ws.stack().background, picture);
}

TEST_F(PictureCommands, ACancelledOpenChangesNothing) {
  open_background(picture_file("a.bmp", quarters(8, 8)));
  const Snapshot before = snapshot();
  dialogs.cancel();
  tools().open_button()->click();
  dialogs.cancel();
  panel().open_button(2)->click();
  EXPECT_EQ(snapshot(), before);
}

// What each save type writes: picture_types_test.cpp.

TEST_F(PictureCommands, SaveWithATypeOutsideTheListWritesNothing) {
  for (const int type : {0, 8, -1}) {
    save(file("z"), type);
  }
  dialogs.cancel();
  tools().save_button()->click();
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PictureCommands, ASaveThatCannotBeWrittenSaysSoOnceNamingTheFile) {
  QDir(dir.path()).mkdir(QStringLiteral("taken.bmp"));  // a folder where the file would go
  const struct {
    QString name;
    QString written;
  } cases[] = {{file("taken"), file("taken.bmp")},
               {file("no/such/folder/pic"), file("no/such/folder/pic.bmp")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written.toStdString());
    const qsizetype before = dialogs.messages().size();
    save(c.name, 2);
    ASSERT_EQ(dialogs.messages().size(), before + 1);
    EXPECT_TRUE(dialogs.messages().last().contains(QDir::toNativeSeparators(c.written)));
  }
  EXPECT_TRUE(QFileInfo(file("taken.bmp")).isDir());
  EXPECT_FALSE(QFileInfo::exists(file("no")));
}

TEST_F(PictureCommands, OpenAndSaveShareOneDialogAndItsType) {
  const QString picture = picture_file("p.bmp", quarters(4, 4));
  open_background(picture, 8);  // "png file": past the end of the save list
  dialogs.cancel();
  tools().save_button()->click();
  EXPECT_EQ(dialogs.requests().last().filter_index, 1);  // starts on the first entry
  EXPECT_EQ(ws.picture_dialog().filter_index, 8);  // a cancel changes nothing
  save(file("a"), 1);
  EXPECT_EQ(dialogs.requests().last().filter_index, 1);  // starts on the first entry
  EXPECT_TRUE(QFileInfo::exists(file("a.jpg")));

  save(file("b"), 3);
  open_background(picture, 2);
  EXPECT_EQ(dialogs.requests().last().filter_index, 3);  // where the save left it
  EXPECT_EQ(ws.picture_dialog().filter_index, 2);

  // The layer rows' dialog keeps a type of its own.
  open_layer(2, picture, 5);
  EXPECT_EQ(dialogs.requests().last().filter_index, 1);
  open_layer(4, picture);
  EXPECT_EQ(dialogs.requests().last().filter_index, 5);
  EXPECT_EQ(ws.picture_dialog().filter_index, 2);
}

// Files no open may take in.

TEST_F(PictureCommands, HostileFilesLeaveEverythingAsItWas) {
  // A state with something in every place an open could disturb.
  open_background(picture_file("bg.bmp", quarters(10, 10)));
  open_layer(3, picture_file("three.bmp", quarters(6, 6)));
  panel().preview(3)->setChecked(true);
  panel().opacity(2)->setValue(90);
  paint_red(5);
  ws.compose();
  const Snapshot before = snapshot();

  for (const auto& h : testing::hostile_files()) {
    SCOPED_TRACE(h.name);
    QTemporaryDir place;
    const QString path = h.make(QDir(place.path()));
    open_background(path);
    EXPECT_EQ(snapshot(), before);
    for (const int k : {3, 4}) {
      open_layer(k, path);
      EXPECT_EQ(snapshot(), before);
    }
  }
  EXPECT_EQ(dialogs.pending(), 0);
  EXPECT_TRUE(dialogs.messages().isEmpty());  // opens fail silently
}

TEST_F(PictureCommands, AnAnimationOpensAsItsFirstFrame) {
  const QString path = file("many.gif");
  testing::write_file(path, testing::gif_file(40, 30, 200));
  open_background(path);
  ASSERT_EQ(ws.stack().background.size(), QSize(40, 30));
  EXPECT_EQ(ws.stack().background.pixel(20, 15), testing::kGifColours[1]);
  open_layer(2, path);
  EXPECT_EQ(ws.stack().slot(2).source, ws.stack().background);
}

}  // namespace
}  // namespace zorvek
