#pragma once
// The colour palette `color_form`: 48 swatches; clicking one makes it the fore colour.
#include <QButtonGroup>
#include <QToolButton>
#include <array>

#include "platform/colour.h"
#include "platform/form.h"

namespace zorvek {

class Commands;

class ColourPalette : public Form {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 144;
  static constexpr int kClientHeight = 104;
  static constexpr int kSwatches = 48;

  explicit ColourPalette(Commands& commands);
  void load() override;

  QToolButton* swatch(int n) const { return swatches_[std::size_t(n - 1)]; }  // Option<n>
  static Colour swatch_colour(int n);

 private:
  Commands& commands_;
  QButtonGroup* group_;
  std::array<QToolButton*, kSwatches> swatches_{};
};

}  // namespace zorvek
