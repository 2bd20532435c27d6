#pragma once
// How the program names itself to the desktop: the application name (which also names
// its cache folder), the desktop entry the task bar matches its windows with, and the
// window icon in every size the desktop files offer.
#include <QIcon>
#include <QString>
#include <memory>

class QSettings;

namespace zorvek {

// The desktop entry's name without ".desktop"; also the icon's name in the theme.
inline constexpr const char* kDesktopId = "org.zorvek.Zorvek";

// The licence the program is given under, as the metainfo's project_license names it.
inline constexpr const char* kLicenceId = "LicenseRef-proprietary";

// The program's version, the build's project version ("0.1").
QString program_version();
// The licence in words for the About box ("proprietary").
QString licence_text();

// What the program keeps between runs (the recent files): the user's settings file named
// after the program and its organisation, or the program alone when no organisation is
// set (~/.config/zorvek/zorvek.conf on Linux).
std::unique_ptr<QSettings> program_settings();

// The program icon, from the PNG sizes built into the program.
QIcon program_icon();
// Sets the application name, the desktop file name and the window icon. Called once at
// start-up, after the application object exists.
void set_program_identity();

}  // namespace zorvek
