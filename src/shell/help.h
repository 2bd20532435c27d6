#pragma once
// Help > Keyboard shortcuts and Help > About.
class QWidget;

namespace zorvek {

void show_keyboard_shortcuts(QWidget* parent);
void show_about(QWidget* parent);

}  // namespace zorvek
