// What each save type writes, through the real save buttons: the file each type names,
// read back by the program's own reader; an icon's refusal of a large picture; PNG as
// the last save and open type.
#include "layers/picture_commands_fixture.h"
#include "layers/preview_window.h"
#include "platform/picture_formats.h"
#include "shell/new_picture_dialog.h"
#include "tools/set_brush.h"

namespace zorvek {
namespace {

using testing::has_magic;
using testing::PictureCommands;
using testing::psnr;
using testing::read_file;
using testing::same_pixels;
using testing::write_file;

// A smooth picture of many colours, as a photo has.
QImage gradient(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(x * 255 / (width - 1), y * 255 / (height - 1),
                                (x * 255 / (width - 1) + 128) / 2));
  return image;
}

class PictureTypes : public PictureCommands {
 protected:
  // A new picture of `width` x `height` through the palette's "clean" and Form1's "OK".
  void new_picture(int width, int height) {
    tools().clean_button()->click();
    NewPictureDialog* form1 = ws.new_picture().peek();
    ASSERT_NE(form1, nullptr);
    form1->text1()->setText(QString::number(width));
    form1->text2()->setText(QString::number(height));
    form1->command2()->click();
    ASSERT_FALSE(ws.new_picture().visible());
  }
  // A few flat colours on the canvas, as a drawing has.
  void draw_something() {
    Surface& one = ws.stack().slot(1).bitmap;
    one.box_fill(QPointF(10, 10), QPointF(60, 40), 0x002020E0);
    Surface& two = ws.stack().slot(2).bitmap;
    two.box_fill(QPointF(40, 30), QPointF(110, 70), 0x00C08020);
    ws.compose();
  }
  QImage canvas() { return ws.stack().canvas.image(); }
};

TEST_F(PictureTypes, EverySaveTypeWritesWhatItNames) {
  new_picture(160, 100);
  draw_something();
  ws.set_frame_edit_mode(true);  // frames and handles on the canvas are not saved
  const QImage saved = canvas().copy();
  ASSERT_LE(std::max(saved.width(), saved.height()), 256);
  const struct {
    const char* name;
    int type;
    const char* written;
    PictureFormat format;
    bool exact;
  } table[] = {
      {"photo.jpg", 1, "photo.jpg.jpg", PictureFormat::jpeg, false},
      {"x.bmp", 2, "x.bmp.bmp", PictureFormat::bmp, true},
      {"x", 3, "x.gif", PictureFormat::gif, true},  // a few colours: exact
      {"x", 4, "x.ico", PictureFormat::icon, true},
      {"x", 5, "x.tif", PictureFormat::tiff, true},
      {"y", 6, "y.wmf", PictureFormat::bmp, true},  // no metafile writer: a BMP
      {"x", 7, "x.png", PictureFormat::png, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.written);
    save(file(row.name), row.type);
    EXPECT_EQ(dialogs.requests().last().filter, save_filter());
    const QByteArray data = read_file(file(row.written));
    EXPECT_TRUE(has_magic(data, row.format));
    const QImage back = load_picture(file(row.written));
    ASSERT_EQ(back.size(), saved.size());
    if (row.exact)
      EXPECT_TRUE(same_pixels(back, saved));
    else
      EXPECT_GT(psnr(saved, back), 30);
  }
  EXPECT_FALSE(QFileInfo::exists(file("x")));
  EXPECT_TRUE(dialogs.messages().isEmpty());
  EXPECT_EQ(dialogs.pending(), 0);
}

TEST_F(PictureTypes, JpegIsQuality92) {
  open_background(picture_file("photo.png", gradient(300, 200), "PNG"));
  save(file("a"), 1);
  const QByteArray data = read_file(file("a.jpg"));
  const auto tables = testing::jpeg_quantisation_tables(data);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], testing::standard_quantisation_table(0, 92));
  EXPECT_GT(psnr(canvas(), load_picture(file("a.jpg"))), 38);
  // A photo in a tenth of the BMP's room, or less.
  save(file("a"), 2);
  EXPECT_LT(data.size() * 10, read_file(file("a.bmp")).size());
}

TEST_F(PictureTypes, AGifOfAPhotoComesCloseInAtMost256Colours) {
  open_background(picture_file("photo.png", gradient(300, 200), "PNG"));
  draw_something();
  save(file("photo"), 3);
  const QByteArray data = read_file(file("photo.gif"));
  EXPECT_TRUE(has_magic(data, PictureFormat::gif));
  const QImage back = load_picture(file("photo.gif"));
  ASSERT_EQ(back.size(), canvas().size());
  QSet<QRgb> colours;
  for (int y = 0; y < back.height(); ++y)
    for (int x = 0; x < back.width(); ++x) colours.insert(back.pixel(x, y));
  EXPECT_LE(colours.size(), 256);
  EXPECT_LT(testing::mean_error(canvas(), back), 5);
  EXPECT_GT(psnr(canvas(), back), 32);
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PictureTypes, AnIconOfAPictureOver256ASideIsRefusedAndNothingIsWritten) {
  const QImage big = canvas();
  ASSERT_GT(big.width(), 256);  // the canvas at start
  const QByteArray old = QByteArrayLiteral("an old icon");
  write_file(file("old.ico"), old);
  const struct {
    const char* name;
    const char* written;
  } cases[] = {{"new", "new.ico"}, {"old", "old.ico"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const qsizetype before = dialogs.messages().size();
    save(file(c.name), 4);
    ASSERT_EQ(dialogs.messages().size(), before + 1);
    EXPECT_EQ(dialogs.messages().last(),
              save_failure_text(file(c.written), picture_refusal(big, PictureFormat::icon)));
    EXPECT_TRUE(dialogs.messages().last().contains(
        QStringLiteral("at most 256 x 256 pixels; this one is %1 x %2")
            .arg(big.width())
            .arg(big.height())));
    // Refused before the question about the file there: nothing to replace it with.
    EXPECT_TRUE(dialogs.questions().isEmpty());
    EXPECT_EQ(dialogs.pending(), 0);
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.ico"});
  EXPECT_EQ(read_file(file("old.ico")), old);
  // As after any save that wrote nothing, the next dialog offers no name, on the type kept.
  dialogs.cancel();
  tools().save_button()->click();
  EXPECT_TRUE(dialogs.requests().last().file_name.isEmpty());
  EXPECT_EQ(dialogs.requests().last().filter_index, 4);

  // The same picture made small enough is written.
  new_picture(256, 200);
  ASSERT_LE(canvas().width(), 256);
  ASSERT_LE(canvas().height(), 256);
  save(file("small"), 4);
  EXPECT_TRUE(has_magic(read_file(file("small.ico")), PictureFormat::icon));
  EXPECT_TRUE(same_pixels(load_picture(file("small.ico")), canvas()));
}

TEST_F(PictureTypes, ThePreviewsSavePictureWritesEveryTypeToo) {
  PreviewWindow& preview = *ws.preview().get();
  Surface& picture = preview.preview();
  picture.box_fill(QPointF(20, 20), QPointF(200, 120), 0x0000A0F0);
  const QImage shown = picture.image().copy();
  const struct {
    int type;
    const char* written;
    PictureFormat format;
  } table[] = {{7, "preview.png", PictureFormat::png},
               {3, "preview.gif", PictureFormat::gif},
               {5, "preview.tif", PictureFormat::tiff}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.written);
    dialogs.answer_file(file("preview"), row.type);
    preview.command1()->click();
    EXPECT_EQ(dialogs.requests().last().filter, save_filter());
    EXPECT_TRUE(has_magic(read_file(file(row.written)), row.format));
    EXPECT_TRUE(same_pixels(load_picture(file(row.written)), shown));
  }
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PictureTypes, PngIsTheLastOpenTypeAndOpensWhatASaveWrote) {
  draw_something();
  const QImage saved = canvas().copy();
  save(file("kept"), 7);
  ASSERT_TRUE(has_magic(read_file(file("kept.png")), PictureFormat::png));

  // The open dialog's eighth type; the content decides, as for every open.
  const QList<FilterEntry> open = parse_filter(open_filter());
  ASSERT_EQ(open.size(), 8);
  EXPECT_EQ(open[7].description, QStringLiteral("png file"));
  EXPECT_EQ(open[7].pattern, QStringLiteral("*.png*"));
  open_background(file("kept.png"), 8);
  EXPECT_EQ(dialogs.requests().last().filter, open_filter());
  EXPECT_EQ(ws.picture_dialog().filter_index, 8);
  EXPECT_TRUE(same_pixels(ws.stack().background, saved));
  open_layer(3, file("kept.png"), 8);
  EXPECT_EQ(dialogs.requests().last().filter, open_filter());
  EXPECT_TRUE(same_pixels(ws.stack().slot(3).source, saved));

  // Open type 8 is past the end of the save list: the save dialog starts on the first.
  dialogs.cancel();
  tools().save_button()->click();
  EXPECT_EQ(dialogs.requests().last().filter_index, 1);
  // The brush's open offers the same list.
  dialogs.answer_file(file("kept.png"), 8);
  ws.set_brush().get()->command2()->click();
  EXPECT_EQ(dialogs.requests().last().filter, open_filter());
  EXPECT_EQ(dialogs.pending(), 0);
}

}  // namespace
}  // namespace zorvek
