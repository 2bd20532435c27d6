// Saving through the save buttons: the question before a file is replaced, the folder each
// file dialog starts in and the name it offers, and why a save failed.
#include <cerrno>
#include <cstring>
#include <functional>

#include "effects/effects_window.h"
#include "layers/picture_commands_fixture.h"
#include "layers/preview_window.h"
#include "tools/set_brush.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_size_limit.h"
#endif

namespace zorvek {
namespace {

using testing::PictureCommands;
using testing::read_file;
using testing::write_file;

QString system_words(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class PictureSave : public PictureCommands {
 protected:
  QList<DialogKind> kinds() const {
    QList<DialogKind> out;
    for (const DialogRequest& r : dialogs.requests()) out.append(r.kind);
    return out;
  }
  QImage canvas() { return ws.stack().canvas.image(); }
};

TEST_F(PictureSave, ReplacingAFileIsAskedAboutTheFileWrittenAndNoReturnsToTheDialog) {
  const QByteArray photo = QByteArray("\xFF\xD8\xFF\xE0 a real photo", 18);
  write_file(file("photo.jpg"), photo);

  // "photo.jpg" as jpg writes photo.jpg.jpg: nothing is there, so nothing is asked, and the
  // photo the name points at stays as it was.
  save(file("photo.jpg"), 1);
  EXPECT_TRUE(dialogs.questions().isEmpty());
  EXPECT_EQ(load_picture(file("photo.jpg.jpg")), canvas());
  EXPECT_EQ(read_file(file("photo.jpg")), photo);

  // "photo" as jpg writes photo.jpg, which is there: No goes back to the dialog, which
  // offers the name given on the type chosen; a cancel there writes nothing.
  const qsizetype before = dialogs.requests().size();
  dialogs.answer_file(file("photo"), 1);
  dialogs.answer_no();
  dialogs.cancel();
  tools().save_button()->click();
  EXPECT_EQ(kinds().mid(before),
            QList<DialogKind>({DialogKind::save, DialogKind::question, DialogKind::save}));
  EXPECT_EQ(dialogs.questions(), QStringList({overwrite_question(file("photo.jpg"))}));
  EXPECT_TRUE(dialogs.questions().first().startsWith(QStringLiteral("photo.jpg already exists")));
  const DialogRequest& again = dialogs.requests().last();
  EXPECT_EQ(again.file_name, file("photo"));
  EXPECT_EQ(again.filter_index, 1);
  EXPECT_EQ(read_file(file("photo.jpg")), photo);

  // No, then another name: that one is written.
  dialogs.answer_file(file("photo"), 1);
  dialogs.answer_no();
  dialogs.answer_file(file("copy"), 1);
  tools().save_button()->click();
  EXPECT_EQ(load_picture(file("copy.jpg")), canvas());
  EXPECT_EQ(read_file(file("photo.jpg")), photo);

  // Yes replaces it.
  dialogs.answer_file(file("photo"), 1);
  dialogs.answer_yes();
  tools().save_button()->click();
  EXPECT_EQ(load_picture(file("photo.jpg")), canvas());
  EXPECT_EQ(dialogs.pending(), 0);
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(PictureSave, TheNextDialogOffersTheFileWritten) {
  save(file("mypicture.png"), 1);
  ASSERT_TRUE(QFileInfo::exists(file("mypicture.png.jpg")));
  dialogs.cancel();
  tools().save_button()->click();
  EXPECT_EQ(dialogs.requests().last().file_name, file("mypicture.png.jpg"));
  EXPECT_EQ(QDir(dialogs.requests().last().init_dir), QDir(dir.path()));

  // The open command shares the dialog: it offers the same file.
  save(file("again"), 2);
  dialogs.cancel();
  tools().open_button()->click();
  EXPECT_EQ(dialogs.requests().last().file_name, file("again.bmp"));

  // After a failed save no name is offered, in the nearest folder that is there.
  save(file("no/such/folder/x"), 2);
  ASSERT_EQ(dialogs.messages().size(), 1);
  dialogs.cancel();
  tools().save_button()->click();
  EXPECT_TRUE(dialogs.requests().last().file_name.isEmpty());
  EXPECT_EQ(QDir(dialogs.requests().last().init_dir), QDir(dir.path()));
}

TEST_F(PictureSave, EveryFileDialogStartsInThePicturesFolderThenWhereItEnded) {
  const QString picture = picture_file("p.bmp", testing::quarters(4, 4));
  const struct {
    const char* what;
    std::function<void()> click;
  } commands[] = {
      {"picture open", [&] { tools().open_button()->click(); }},
      {"layer open", [&] { panel().open_button(4)->click(); }},
      {"open brush", [&] { ws.set_brush().get()->command2()->click(); }},
      {"effects open", [&] { ws.effects().get()->command(1)->click(); }},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.what);
    dialogs.answer_file(picture);
    c.click();
    EXPECT_EQ(dialogs.requests().last().init_dir, first_dialog_folder());
    EXPECT_NE(QDir(dialogs.requests().last().init_dir), QDir(QDir::currentPath()));
    dialogs.cancel();
    c.click();
    EXPECT_EQ(QDir(dialogs.requests().last().init_dir), QDir(dir.path()));
  }
  // The preview's save shares the picture dialog, which ended in `dir`.
  dialogs.cancel();
  ws.preview().get()->command1()->click();
  EXPECT_EQ(dialogs.requests().last().kind, DialogKind::save);
  EXPECT_EQ(QDir(dialogs.requests().last().init_dir), QDir(dir.path()));
  EXPECT_EQ(dialogs.pending(), 0);
}

#ifdef Q_OS_UNIX
// Takes away the power to write anywhere that the superuser has, for as long as it lives:
// a read-only folder stops a save only for an ordinary user.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (::geteuid() == 0) switched_ = ::seteuid(kNobody) == 0;
  }
  ~AsOrdinaryUser() {
    if (switched_) (void)::seteuid(0);
  }
  bool ordinary() const { return ::geteuid() != 0; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool switched_ = false;
};

TEST_F(PictureSave, AFailedSaveSaysWhyInTheSystemsWordsOnce) {
  // The folders are open to everyone but the read-only one, which holds a picture already.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
  const QByteArray old = QByteArrayLiteral("an old picture");
  write_file(file("locked/old.bmp"), old);
  ASSERT_EQ(::chmod(QFile::encodeName(file("locked")).constData(), 0555), 0);

  const struct {
    const char* what;
    QString name;
    bool replace;  // the file is there: the question is answered Yes
    QString written;
    int error;
  } cases[] = {
      {"folder missing", file("no/such/folder/pic"), false, file("no/such/folder/pic.bmp"), ENOENT},
      {"read-only folder", file("locked/new"), false, file("locked/new.bmp"), EACCES},
      {"read-only folder, file there", file("locked/old"), true, file("locked/old.bmp"), EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qsizetype before = dialogs.messages().size();
    dialogs.answer_file(c.name, 2);
    if (c.replace) dialogs.answer_yes();
    {
      AsOrdinaryUser user;
      ASSERT_TRUE(user.ordinary());
      tools().save_button()->click();
    }
    ASSERT_EQ(dialogs.messages().size(), before + 1);
    EXPECT_EQ(dialogs.messages().last(), save_failure_text(c.written, system_words(c.error)));
    EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("\n") + system_words(c.error)));
  }
  EXPECT_EQ(dialogs.pending(), 0);
  EXPECT_EQ(read_file(file("locked/old.bmp")), old);
  EXPECT_FALSE(QFileInfo::exists(file("locked/new.bmp")));
  ::chmod(QFile::encodeName(file("locked")).constData(), 0755);  // so the folder can go
}

// A disk that fills while the picture is written: the old file stays and the message
// gives the system's reason.
TEST_F(PictureSave, AWriteCutShortSaysWhyOnceAndKeepsTheOldFile) {
  const QByteArray old = QByteArrayLiteral("an old picture");
  write_file(file("big.bmp"), old);
  dialogs.answer_file(file("big"), 2);
  dialogs.answer_yes();
  {
    testing::FileSizeLimit limit(4096);  // the canvas takes far more
    ASSERT_TRUE(limit.ok());
    tools().save_button()->click();
  }
  EXPECT_EQ(dialogs.messages(),
            QStringList({save_failure_text(file("big.bmp"), system_words(EFBIG))}));
  EXPECT_EQ(read_file(file("big.bmp")), old);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"big.bmp"}));
}
#endif

TEST(SaveFailureText, NamesTheFileAndGivesTheReason) {
  EXPECT_EQ(save_failure_text(QStringLiteral("/full/disk/a.bmp"), system_words(ENOSPC)),
            QStringLiteral("The picture could not be saved as \"/full/disk/a.bmp\".\n") +
                system_words(ENOSPC));
  EXPECT_EQ(save_failure_text(QStringLiteral("/x/a.bmp"), QString()),
            QStringLiteral("The picture could not be saved as \"/x/a.bmp\"."));
}

}  // namespace
}  // namespace zorvek
