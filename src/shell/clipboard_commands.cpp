#include "shell/clipboard_commands.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryFile>

#include "copy/copy_picture.h"
#include "layers/moving.h"
#include "layers/layers_panel.h"
#include "platform/picture_decode.h"
#include "platform/picture_file.h"
#include "shell/workspace.h"

namespace zorvek {

namespace {

// The encoded picture format a clipboard offers, PNG first; empty when none.
QString encoded_picture_format(const QMimeData& data) {
  const QStringList formats = data.formats();
  if (formats.contains(QLatin1String("image/png"))) return QStringLiteral("image/png");
  for (const QString& f : formats)
    if (f.startsWith(QLatin1String("image/"))) return f;
  return QString();
}

// Encoded bytes decoded as a picture file is: in the picture reader's process, within its
// bounds, from a private file of their own.
QImage decode_picture_bytes(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > kDecodeLimitBytes) return QImage();
  QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("zorvek-clipboard-XXXXXX")));
  if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return QImage();
  file.close();
  return load_picture(file.fileName());
}

}  // namespace

QImage ClipboardCommands::clipboard_picture() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return QImage();
  const QString format = encoded_picture_format(*data);
  if (!format.isEmpty()) return decode_picture_bytes(data->data(format));
  // A picture this program put there (or another in this process) is held as it is.
  if (data->hasImage()) return qvariant_cast<QImage>(data->imageData());
  return QImage();
}

void ClipboardCommands::copy() {
  const int k = ws_.target_slot();
  if (k == 0) return;
  const QImage region = frame_region(ws_.stack().slot(k).bitmap, ws_.tool_state().copy_frame());
  if (region.isNull()) return;
  QGuiApplication::clipboard()->setImage(region);
}

void ClipboardCommands::paste() {
  QImage picture = clipboard_picture();
  if (picture.isNull()) return;
  ToolState& state = ws_.tool_state();
  const int k = ws_.target_slot();
  const QSize bounds = k ? ws_.stack().slot(k).bitmap.area() : ws_.stack().canvas.area();
  Frame frame = frame_for_picture(state.copy_frame(), picture.size(), bounds);
  if (!hold_picture(state.copy_holder(), std::move(picture))) return;
  Handle handle = state.copy_handle();
  move_copy_frame(0, 0, 0, 0, frame, handle);  // seats the handle at the frame's corner
  state.set_copy_frame(frame, handle);
  state.held_copy_changed();
  ws_.select_tool(Tool::copy);
}

bool ClipboardCommands::open_into_layer(int k, const QString& path) {
  if (k < 1 || k > LayerStack::kSlots) return false;
  // A drag of the pointer whose release never came does not take the open into its step.
  ws_.end_gesture();
  return ws_.layers().get()->open_picture_file(k, path);
}

}  // namespace zorvek
