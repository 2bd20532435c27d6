#pragma once
// The tools that act at one point of the target layer: circle, box, ellipse, spray,
// colour pick and fill. The pointer handlers stamp on every left press and on every move
// while the left button is held, so a drag leaves a trail of stamps.
#include <QString>
#include <cstdint>
#include <optional>
#include <random>

#include "platform/colour.h"
#include "model/tool_id.h"
#include "model/tool_state.h"
#include "tools/stroke.h"

namespace zorvek {

class Surface;

// Uniform numbers in [0, 1) for the spray, injectable so that tests can script the dots.
class UnitRandom {
 public:
  virtual ~UnitRandom() = default;
  virtual double next() = 0;
};

// The program's spray source: a fixed seed, so the same strokes give the same dots on
// every run. Each number is k / 2^24 from 24 random bits, which can never reach 1.
class SeededRandom final : public UnitRandom {
 public:
  static constexpr std::uint32_t kSeed = std::mt19937::default_seed;
  double next() override;

 private:
  std::mt19937 engine_{kSeed};
};

// Each spray stamp draws this many dots, within this many pixels right of and below the point.
constexpr int kSprayDots = 26;
constexpr double kSprayReach = 100;
// The fill tool aims beyond the bitmap's far corner: its outer size taken in 1/15 pixel.
constexpr double kLayoutUnitsPerPixel = 15;

// What the palette holds at the time of the stamp, read afresh on every call.
struct StampInputs {
  std::optional<Tool> tool;  // nothing when no tool is selected
  Colour colour = 0;         // the fore colour
  QString radius;            // circle radius
  QString width_c;           // half width of box and ellipse
  QString height_c;          // half height of box and ellipse
  bool fill = false;         // the `Fill` check box
  UnitRandom* random = nullptr;  // the spray draws no dots without a source
};

// The tool and the fields a stamp reads at the moment it is made (no spray source).
StampInputs stamp_inputs(const ToolState& state);

// Stamps the selected tool at p on `bitmap`. Fields are read by their leading number
// (0 when there is none). The ellipse leaves the bitmap's fill state set: later circles
// and outline boxes on it fill their insides with that ellipse's colour until an ellipse
// without Fill. The result is the colour the pick tool read; nothing for the other tools
// or a point outside the bitmap.
std::optional<Colour> stamp_shape(LayerPoint p, Surface& bitmap, const StampInputs& in);

}  // namespace zorvek
