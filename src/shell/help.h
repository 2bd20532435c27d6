#pragma once
// Help > Keyboard shortcuts and Help > About: windows of their own beside the main window,
// not modal, so the program goes on working while they are open. Each is made at its first
// use, kept (hidden) when the user closes it and brought to the front at the next.
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace zorvek {

// The gestures that no control shows: where to press, drag or drop, and what it does.
struct Gesture {
  QString where;
  QString does;
};
const QList<Gesture>& gestures();

// Lists every key of the actions of `main` (each with what it does) and the gestures.
// Returns the window, named "keyboard_shortcuts"; its tables are "shortcut_table" and
// "gesture_table".
QDialog* show_keyboard_shortcuts(QWidget* main);
// The program's name, version and licence, in the window "about" (its text "about_text").
QDialog* show_about(QWidget* main);

// What the key of the action named `action` (an object name of the menus' actions) does,
// in plain words; empty for an action this does not know.
QString shortcut_meaning(const QString& action);
// The About box's text.
QString about_text();

}  // namespace zorvek
