// Files dragged from a file manager and dropped on the program, by drag-enter, drag-move
// and drop events sent where the pointer is, as the window system delivers them: a
// picture dropped on a layer row of the layers panel opens into that layer as its "open"
// does, one step of the history; dropped on the canvas, into the target layer; a layered
// file dropped anywhere goes to the main window, which opens it as the picture. Only
// local files are taken, the first of several, and always as a copy.
#include <QDragEnterEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

#include "copy/copy_frame.h"
#include "platform/picture_file.h"
#include "shell/history_fixture.h"

namespace zorvek {
namespace {

using testing::canvas_is_full_compose;
using testing::PictureSnapshot;
using testing::same_snapshot;

struct Drag {
  bool taken = false;    // the enter and move were accepted
  bool dropped = false;  // the drop was accepted
  Qt::DropAction action = Qt::IgnoreAction;
};

// The widget at `p` of `w` that nothing else inside covers there.
QWidget* deepest_at(QWidget* w, QPoint& p) {
  while (QWidget* child = w->childAt(p)) {
    p = child->mapFrom(w, p);
    w = child;
  }
  return w;
}

// A drag of `urls` to `p` of `w`, the deepest widget there receiving the events as the
// window system hands them over, then the drop there; then whatever the drop left to do
// once it is answered.
Drag drag_and_drop(QWidget* w, QPoint p, const QList<QUrl>& urls,
                   Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
  QPoint at = p;
  QWidget* target = deepest_at(w, at);
  QMimeData data;
  data.setUrls(urls);
  Drag drag;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  if (enter.isAccepted()) QApplication::sendEvent(target, &move);
  drag.taken = enter.isAccepted() && move.isAccepted();
  if (drag.taken) {
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    drag.dropped = drop.isAccepted();
    drag.action = drop.dropAction();
  } else {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  return drag;
}

QUrl file_url(const QString& path) { return QUrl::fromLocalFile(path); }

class FileDropTest : public testing::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    if (HasFatalFailure()) return;
    // The layered files that reach the main window, as it hands them on.
    ws.main_window().set_layered_drop([this](const QString& path) { layered_.append(path); });
  }
  LayerSlot& slot(int k) { return ws.stack().slot(k); }
  // A point of row k of the layers panel.
  QPoint row_point(int k, QPoint in_row) { return QPoint(0, 24 + 80 * (k - 1)) + in_row; }
  // The picture file at `path` as layer k's "open" puts it there.
  QImage opened_by_the_row(int k, const QString& path) {
    const PictureSnapshot before = snapshot();
    dialogs.answer_file(path);
    panel().open_button(k)->click();
    const QImage opened = slot(k).bitmap.pixels().copy();
    ws.undo();
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    return opened;
  }

  // A point of the workspace that no window covers.
  QPoint empty_spot() {
    QWidget* viewport = ws.main_window().area()->viewport();
    for (int y = viewport->height() - 2; y > 0; y -= 8)
      for (int x = viewport->width() - 2; x > 0; x -= 8)
        if (!viewport->childAt(x, y)) return QPoint(x, y);
    ADD_FAILURE() << "the windows cover the whole workspace";
    return QPoint();
  }

  QStringList layered_;
  std::mt19937 rng_;
};

TEST_F(FileDropTest, APictureDroppedOnALayerRowOpensIntoThatLayerAsItsOpenDoes) {
  const struct {
    const char* what;
    int k;
    QPoint in_row;
  } cases[] = {
      {"row 1's thumbnail", 1, {20, 20}},
      {"row 2's \"open\" button", 2, {20, 45}},
      {"row 3's opacity slider", 3, {70, 65}},
      {"row 4's \"preview\"", 4, {80, 8}},
      {"row 5's bottom", 5, {10, 84}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = picture_file(rng_, 40 + c.k, 30);
    const QImage expected = opened_by_the_row(c.k, path);
    ASSERT_NE(expected, slot(c.k).bitmap.pixels());
    ws.document().set_opacity(c.k, 90);
    const PictureSnapshot before = snapshot();
    const int steps = history().step_count();

    const Drag drag = drag_and_drop(&panel(), row_point(c.k, c.in_row), {file_url(path)});
    EXPECT_TRUE(drag.taken);
    EXPECT_TRUE(drag.dropped);
    EXPECT_EQ(slot(c.k).bitmap.pixels(), expected);
    EXPECT_EQ(slot(c.k).source, load_picture(path));
    EXPECT_EQ(slot(c.k).opacity, 255);
    EXPECT_EQ(panel().opacity(c.k)->value(), 255);
    EXPECT_TRUE(canvas_is_full_compose(ws));
    // One step, which takes it all back.
    ASSERT_EQ(history().step_count(), steps + 1);
    EXPECT_EQ(history().undo_name(), QStringLiteral("open layer"));
    const PictureSnapshot after = snapshot();
    ws.undo();
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    EXPECT_TRUE(canvas_is_full_compose(ws));
    ws.redo();
    EXPECT_TRUE(same_snapshot(after, snapshot()));
    EXPECT_TRUE(layered_.isEmpty());
  }
}

TEST_F(FileDropTest, APictureDroppedOnTheCanvasOpensIntoTheTargetLayer) {
  const struct {
    const char* what;
    int k;
    Tool tool;
    std::function<QWidget*()> under;  // what lies under the pointer
  } cases[] = {
      {"the canvas", 1, Tool::pencil, [this] { return view()->client(); }},
      {"the copy frame", 3, Tool::copy,
       [this] { return static_cast<QWidget*>(canvas().copy_overlay()); }},
      {"a layer frame", 5, Tool::move, [this] { return static_cast<QWidget*>(canvas().frame_label(5)); }},
  };
  // The copy frame where it shows whole on the small canvas.
  Frame copy_frame{20, 10, 150, 80};
  Handle copy_handle;
  move_frame(0, 0, 0, 0, copy_frame, copy_handle);
  ws.tool_state().set_copy_frame(copy_frame, copy_handle);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    panel().layer_c()->setCurrentIndex(c.k - 1);
    select(c.tool);
    QWidget* under = c.under();
    ASSERT_TRUE(under->isVisible());
    const QString path = picture_file(rng_, 33, 21);
    const QImage expected = opened_by_the_row(c.k, path);
    const PictureSnapshot before = snapshot();
    // The middle of what shows of it on the canvas, below the copy frame's buttons.
    const QRect shown = QRect(under->mapTo(view(), QPoint(0, 0)), under->size()) &
                        view()->client()->geometry();
    const QPoint centre = shown.center() + QPoint(0, shown.height() / 4);
    QPoint in_under = centre;
    ASSERT_EQ(deepest_at(view(), in_under), under);
    const Drag drag = drag_and_drop(view(), centre, {file_url(path)});
    EXPECT_TRUE(drag.dropped);
    EXPECT_EQ(slot(c.k).bitmap.pixels(), expected);
    EXPECT_EQ(history().undo_name(), QStringLiteral("open layer"));
    ws.undo();
    EXPECT_TRUE(same_snapshot(before, snapshot()));
  }
}

TEST_F(FileDropTest, ALayeredFileDroppedAnywhereGoesToTheMainWindow) {
  const QString path = QDir(dir.path()).filePath(QStringLiteral("picture.ORA"));
  const struct {
    const char* what;
    std::function<QWidget*()> window;
    QPoint at;
  } cases[] = {
      {"a layer row", [this] { return static_cast<QWidget*>(&panel()); }, {20, 50}},
      {"the layer selector", [this] { return static_cast<QWidget*>(&panel()); }, {20, 5}},
      {"the canvas", [this] { return static_cast<QWidget*>(view()); }, {50, 50}},
      {"the tool palette", [this] { return static_cast<QWidget*>(&palette()); }, {10, 10}},
      {"the empty workspace", [this] { return ws.main_window().area()->viewport(); }, empty_spot()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    layered_.clear();
    const PictureSnapshot before = snapshot();
    const Drag drag = drag_and_drop(c.window(), c.at, {file_url(path)});
    EXPECT_TRUE(drag.dropped);
    EXPECT_EQ(drag.action, Qt::CopyAction);
    EXPECT_EQ(layered_, QStringList{path});
    EXPECT_TRUE(same_snapshot(before, snapshot()));
  }
}

TEST_F(FileDropTest, WhatADropDoesNotOpenItRefuses) {
  const QString picture = picture_file(rng_, 20, 20);
  const struct {
    const char* what;
    std::function<QWidget*()> window;
    QPoint at;
    QList<QUrl> urls;
    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  } cases[] = {
      {"a picture above the rows", [this] { return static_cast<QWidget*>(&panel()); }, {20, 5},
       {file_url(picture)}},
      {"a picture on the tool palette", [this] { return static_cast<QWidget*>(&palette()); },
       {10, 10}, {file_url(picture)}},
      {"a picture on the empty workspace",
       [this] { return ws.main_window().area()->viewport(); }, empty_spot(), {file_url(picture)}},
      {"a web link", [this] { return static_cast<QWidget*>(&panel()); }, {20, 50},
       {QUrl(QStringLiteral("https://example.org/a.png"))}},
      {"a file of another machine", [this] { return static_cast<QWidget*>(view()); }, {50, 50},
       {QUrl(QStringLiteral("file://elsewhere.example.org") + picture)}},
      {"no link at all", [this] { return static_cast<QWidget*>(view()); }, {50, 50}, {}},
      {"a move only", [this] { return static_cast<QWidget*>(&panel()); }, {20, 50},
       {file_url(picture)}, Qt::MoveAction},
      {"a layered file, as a move only", [this] { return static_cast<QWidget*>(view()); },
       {50, 50}, {file_url(QStringLiteral("/tmp/x.ora"))}, Qt::MoveAction},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureSnapshot before = snapshot();
    const int steps = history().step_count();
    const Drag drag = drag_and_drop(c.window(), c.at, c.urls, c.offered);
    EXPECT_FALSE(drag.taken);
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    EXPECT_EQ(history().step_count(), steps);
    EXPECT_TRUE(layered_.isEmpty());
  }
}

TEST_F(FileDropTest, TheFirstLocalFileIsTheOneOpenedAndAlwaysAsACopy) {
  const QString first = picture_file(rng_, 25, 25);
  const QString second = picture_file(rng_, 26, 26);
  const QImage expected = opened_by_the_row(2, first);
  const Drag drag = drag_and_drop(
      &panel(), row_point(2, {20, 20}),
      {QUrl(QStringLiteral("https://example.org/a.png")), file_url(first), file_url(second)});
  EXPECT_TRUE(drag.dropped);
  // Offered a copy or a move, the program copies: the file manager keeps the file.
  EXPECT_EQ(drag.action, Qt::CopyAction);
  EXPECT_EQ(slot(2).bitmap.pixels(), expected);
  EXPECT_TRUE(QFileInfo::exists(first));
  EXPECT_EQ(history().step_count(), 1);

  // A layered file first: the picture after it is left alone.
  const PictureSnapshot before = snapshot();
  const QString layered = QDir(dir.path()).filePath(QStringLiteral("a.ora"));
  EXPECT_TRUE(drag_and_drop(&panel(), row_point(2, {20, 20}), {file_url(layered), file_url(second)})
                  .dropped);
  EXPECT_EQ(layered_, QStringList{layered});
  EXPECT_TRUE(same_snapshot(before, snapshot()));

  // A link that names this machine is a local file too.
  const QImage expected_second = opened_by_the_row(4, second);
  EXPECT_TRUE(drag_and_drop(&panel(), row_point(4, {20, 20}),
                            {QUrl(QStringLiteral("file://localhost") + second)})
                  .dropped);
  EXPECT_EQ(slot(4).bitmap.pixels(), expected_second);
}

TEST_F(FileDropTest, AFileThatIsNoPictureChangesNothing) {
  QFile text(QDir(dir.path()).filePath(QStringLiteral("notes.png")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture at all");
  text.close();
  const QString missing = QDir(dir.path()).filePath(QStringLiteral("missing.bmp"));
  for (const QString& path : {text.fileName(), missing, dir.path()}) {
    SCOPED_TRACE(path.toStdString());
    const PictureSnapshot before = snapshot();
    drag_and_drop(&panel(), row_point(3, {20, 20}), {file_url(path)});
    drag_and_drop(view(), QPoint(40, 40), {file_url(path)});
    EXPECT_TRUE(same_snapshot(before, snapshot()));
    EXPECT_EQ(history().step_count(), 0);
    EXPECT_TRUE(dialogs.messages().isEmpty());
  }
}

}  // namespace
}  // namespace zorvek
