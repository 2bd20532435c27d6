/*
 * Shows 48 colour buttons in six rows of eight and hands the chosen colour to Commands as the fore
 * colour. A swatch's number, 1 to 48, is its object name suffix and its group id, while the arrays
 * count from 0, hence the n - 1 at each access.
 */
#include "tools/colour_palette.h"

#include "model/commands.h"

namespace zorvek {

namespace {

// Row by row as shown. Entry 40, swatch 41, must stay black because the constructor presses it as
// the initial colour.
constexpr std::array<Colour, ColourPalette::kSwatches> kFaces = {
    0x00FFFFFF, 0x00C0C0FF, 0x00C0E0FF, 0x00C0FFFF, 0x00C0FFC0, 0x00FFFFC0, 0x00FFC0C0, 0x00FFC0FF,
    0x00E0E0E0, 0x008080FF, 0x0080C0FF, 0x0080FFFF, 0x0080FF80, 0x00FFFF80, 0x00FF8080, 0x00FF80FF,
    0x00C0C0C0, 0x000000FF, 0x000080FF, 0x0000FFFF, 0x0000FF00, 0x00FFFF00, 0x00FF0000, 0x00FF00FF,
    0x00808080, 0x000000C0, 0x000040C0, 0x0000C0C0, 0x0000C000, 0x00C0C000, 0x00C00000, 0x00C000C0,
    0x00404040, 0x00000080, 0x00004080, 0x00008080, 0x00008000, 0x00FFFF00, 0x00FF0000, 0x00FF00FF,
    0x00000000, 0x00000040, 0x00404080, 0x00004040, 0x00004000, 0x00404000, 0x00400000, 0x00800080,
};

}  // namespace

// n must lie in 1 to 48; the index is not checked.
Colour ColourPalette::swatch_colour(int n) { return kFaces[std::size_t(n - 1)]; }

ColourPalette::ColourPalette(Commands& commands)
    : Form(QStringLiteral("color_form"), QStringLiteral(" color :"), FrameKind::fixed_tool,
           QSize(kClientWidth, kClientHeight)),
      commands_(commands),
      group_(new QButtonGroup(this)) {
  set_closable(false);
  group_->setExclusive(true);
  for (int n = 1; n <= kSwatches; ++n) {
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("Option%1").arg(n));
    b->setText(QStringLiteral(" "));
    b->setCheckable(true);
    b->setToolTip(QStringLiteral("Paint in this colour (it becomes the fore colour)"));
    const int r = (n - 1) / 8;
    const int c = (n - 1) % 8;
    // Swatch 10 has r = 1 and c = 1, so it sits at (24, 24). Buttons 17 wide at steps of 16
    // overlap by one pixel, sharing a border line.
    b->setGeometry(8 + 16 * c, 8 + 16 * r, 17, 17);
    const QColor face = QColor::fromRgb(resolve(kFaces[std::size_t(n - 1)]));
    b->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid #808080; }"
                                    "QToolButton:checked { border: 2px inset #000000; }")
                         .arg(face.name()));
    group_->addButton(b, n);
    swatches_[std::size_t(n - 1)] = b;
  }
  // Done before the signals are connected, so building the palette does not set the fore colour.
  swatch(41)->setChecked(true);  // black, the initial fore colour
  // A swatch chosen by the program counts as a click; so does clicking the one that is
  // already pressed, which picks its colour again after the fore colour changed elsewhere.
  connect(group_, &QButtonGroup::idToggled, this, [this](int n, bool on) {
    // A change of swatch also reports the old one going off, which must not set its colour.
    if (on) commands_.set_fore_colour(swatch_colour(n));
  });
  connect(group_, &QButtonGroup::idClicked, this,
          [this](int n) { commands_.set_fore_colour(swatch_colour(n)); });
}

void ColourPalette::load() { commands_.place_right_column(); }

}  // namespace zorvek
