#pragma once
// The program's fonts, pinned so that window layouts and text look the same on every
// machine. Set at start-up by the program and by the test mains alike.
#include <QFont>

namespace zorvek {

// The application's default font: DejaVu Sans, 10 pixels. Text drawn into pictures names
// its own font, but a QPainter on an image fills whatever that font leaves unset from this
// one, so it carries nothing beyond family and size.
QFont program_font();

// The font of the windows' controls: the program font drawn narrower, because the window
// layouts give their captions little room (a 57-pixel check box holds "preview").
QFont control_font();

}  // namespace zorvek
