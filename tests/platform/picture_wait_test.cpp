// The window shown while a picture is read: it comes after half a second, and Cancel,
// its close button or Escape stop the read. The read itself is the loader's (see
// picture_file_test.cpp); here the waits are called as the loader calls them.
#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/picture_wait_qt.h"

namespace zorvek {
namespace {

const QString kPath = QStringLiteral("/pictures/photo.jpg");

QWidget* shown_wait_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("picture_wait") && w->isVisible()) return w;
  return nullptr;
}

TEST(PictureWaitWindow, ComesAfterHalfASecondAndGoesWhenTheReadEnds) {
  QtPictureWait wait;
  EXPECT_TRUE(wait.keep_waiting(kPath, 0));
  EXPECT_TRUE(wait.keep_waiting(kPath, QtPictureWait::kShowAfterMs - 1));
  EXPECT_EQ(wait.dialog(), nullptr);
  EXPECT_EQ(shown_wait_window(), nullptr);

  EXPECT_TRUE(wait.keep_waiting(kPath, QtPictureWait::kShowAfterMs));
  QProgressDialog* dialog = wait.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(shown_wait_window(), dialog);
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog->labelText(), QStringLiteral("reading photo.jpg"));
  EXPECT_EQ(dialog->minimum(), 0);  // a busy bar
  EXPECT_EQ(dialog->maximum(), 0);
  EXPECT_TRUE(wait.keep_waiting(kPath, 2000));
  EXPECT_EQ(wait.dialog(), dialog);  // one window for the whole read

  wait.finished();
  EXPECT_EQ(wait.dialog(), nullptr);
  EXPECT_EQ(shown_wait_window(), nullptr);
  // The next read starts afresh.
  EXPECT_TRUE(wait.keep_waiting(kPath, 0));
  EXPECT_EQ(wait.dialog(), nullptr);
  wait.finished();
}

TEST(PictureWaitWindow, CancelCloseAndEscapeStopTheRead) {
  const struct {
    const char* name;
    void (*act)(QProgressDialog&);
  } cases[] = {
      {"Cancel", [](QProgressDialog& d) {
         QPushButton* cancel = d.findChild<QPushButton*>();
         ASSERT_NE(cancel, nullptr);
         QTest::mouseClick(cancel, Qt::LeftButton);
       }},
      {"close button", [](QProgressDialog& d) { d.close(); }},
      {"Escape", [](QProgressDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QtPictureWait wait;
    ASSERT_TRUE(wait.keep_waiting(kPath, 600));
    ASSERT_NE(wait.dialog(), nullptr);
    c.act(*wait.dialog());
    EXPECT_FALSE(wait.keep_waiting(kPath, 650));
    wait.finished();
    EXPECT_EQ(shown_wait_window(), nullptr);
    // A cancel is for one read only.
    EXPECT_TRUE(wait.keep_waiting(kPath, 0));
    wait.finished();
  }
}

}  // namespace
}  // namespace zorvek
