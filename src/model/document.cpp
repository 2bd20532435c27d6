#include "model/document.h"

#include <algorithm>

namespace zorvek {

void Document::set_shown(int k, bool on) {
  LayerSlot& s = slot(k);
  if (s.preview == (on ? 1 : 0)) return;
  s.preview = on ? 1 : 0;
  emit settings_changed(k);
}

void Document::set_transparent(int k, bool on) {
  LayerSlot& s = slot(k);
  if (s.transparent == (on ? 1 : 0)) return;
  s.transparent = on ? 1 : 0;
  emit settings_changed(k);
}

void Document::set_key(int k, Colour c) {
  LayerSlot& s = slot(k);
  if (s.key == c) return;
  s.key = c;
  emit settings_changed(k);
}

void Document::set_opacity(int k, int value) {
  LayerSlot& s = slot(k);
  value = std::clamp(value, 0, 255);
  if (s.opacity == value) return;  // as a slider set to its own value raises nothing
  s.opacity = value;
  s.transparent = 0;
  emit settings_changed(k);
}

}  // namespace zorvek
