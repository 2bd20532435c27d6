#pragma once
// The system these tests set up: its font matching answers the family names below with a
// symbol font whose digits and letters are pictures, as a system with a dingbats font
// installed answers "Impact" (through its alias for decorative faces).
#include <QStringList>

#include "support/test_fonts.h"

namespace zorvek::testing {

// A family name the tests type into the text settings.
inline const QString kTypedMissing = QStringLiteral("Zorvek Missing Family");

// Every family name the program gives a font, the typed name, and the digits font, whose
// missing letters the system then draws as pictures too.
inline const QStringList kAnsweredWithPictures = {
    QStringLiteral("Impact"), QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
    QStringLiteral("Stencil Std"), kTypedMissing, kDigitsFamily};

}  // namespace zorvek::testing
