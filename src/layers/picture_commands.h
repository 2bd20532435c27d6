#pragma once
// The parts of the picture open and save commands that do not need a window: the
// file-type filters, the rule that turns the chosen type into an extension, the dialog
// steps, and the scratch picture transfer through which a surface's image becomes a
// picture that can be drawn, scaled, onto another surface.
#include <QImage>
#include <QString>

#include "platform/common_dialog.h"
#include "platform/picture_file.h"

namespace zorvek {

// "description|pattern|" pairs: eight types for opening ("All file" first), seven for
// saving; open type k + 1 is save type k.
QString open_filter();
QString save_filter();
constexpr int kSaveTypes = 7;

// The extension appended for save type `index` (1-based): ".jpg", ".bmp", ".gif",
// ".ico", ".tif", ".wmf", ".png"; empty outside 1..7.
QString save_extension(int index);
// What save type `index` writes: JPEG, BMP, GIF, icon, TIFF, BMP again for "meta file"
// (there is no metafile writer), PNG. BMP outside 1..7, where nothing is written.
PictureFormat save_format(int index);
// The file written for the name `name` chosen with type `index`: the extension is always
// appended (x.bmp as "bmp file" is x.bmp.bmp); empty when nothing is to be saved (no name,
// or a type outside 1..7).
QString save_target(const QString& name, int index);

// Shows `dialog` for opening with the open filter: the chosen name, empty on cancel.
QString ask_open_name(CommonDialog& dialog);
// Shows `dialog` for saving `picture` with the save filter, starting on the type it kept
// (on the first when the kept one is not in the list, after an open with "png file", as
// a real dialog does): the file to write, empty on cancel or for a type outside 1..7.
// A type that cannot hold the picture (an icon of a picture over 256 a side) is said by a
// message naming the file, and nothing is to be written. When that file (the name with
// the type's extension) is already there, the user is asked whether to replace it; No
// shows the dialog again.
QString ask_save_name(CommonDialog& dialog, const QImage& picture);
// The question asked before `path` is replaced.
QString overwrite_question(const QString& path);

// Writes `image` to `path` as a file of `format`; a file that cannot be written is said
// once, by a warning naming it and giving the reason. Returns whether the file was written.
bool save_picture_or_warn(const QImage& image, const QString& path, PictureFormat format);
// The warning for a file `path` that could not be written, for `reason` (may be empty).
QString save_failure_text(const QString& path, const QString& reason);

// A save command: asks for the file with `dialog` (ask_save_name) and writes `image` there
// as the chosen type says (save_format, save_picture_or_warn). The dialog then offers the
// file written, or no name when nothing was written. Returns whether a file was written.
bool save_with_dialog(CommonDialog& dialog, const QImage& image);

// The scratch picture file: one fixed path per user, "save.jpg" in the program's cache
// folder. Empty when the platform gives no cache folder.
QString scratch_picture_path();
// Whether the folder `dir` may hold the scratch picture: created (mode 0700) when it is
// missing, its rights narrowed to 0700 when they are wider; refused when it is not a
// directory of this user's (a symbolic link counts as not a directory).
bool scratch_folder_ready(const QString& dir);

// The scratch transfer: the picture to hold for `image`, a copy of its own (ARGB32 when
// it has alpha, else RGB32) equal to it at its full size. The picture is handed over in
// memory, never read back from the file; the scratch file is written as the record of
// the last transfer when its folder is fit for it (mode 0600, put in place by a rename,
// so a link there is replaced and never followed), and the transfer works all the same
// when it cannot be written.
QImage transfer_picture(const QImage& image);

}  // namespace zorvek
