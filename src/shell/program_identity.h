#pragma once
// How the program names itself to the desktop: the application name (which also names
// its cache folder), the desktop entry the task bar matches its windows with, and the
// window icon in every size the desktop files offer.
#include <QIcon>
#include <QString>

namespace zorvek {

// The desktop entry's name without ".desktop"; also the icon's name in the theme.
inline constexpr const char* kDesktopId = "org.zorvek.Zorvek";

// The program icon, from the PNG sizes built into the program.
QIcon program_icon();
// Sets the application name, the desktop file name and the window icon. Called once at
// start-up, after the application object exists.
void set_program_identity();

}  // namespace zorvek
