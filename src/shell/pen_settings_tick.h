#pragma once
// The canvas timer's work: keeps the brush outline, the rubber band, the pens of the
// canvas and of all five layer bitmaps, and the layer frames in step with the tool
// palette and "resize layers".

namespace zorvek {

class Workspace;

void pen_settings_tick(Workspace& ws);

}  // namespace zorvek
