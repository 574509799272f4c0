// The drag of a horizontal picture slider whose thumb offset is its value (PellanSliderPlus and the
// plug-ins' sliders built the same way). UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

class PellanControl;

// Tracks the mouse from a click at `where` on `control` until the button comes up. A click inside
// `thumb` (the thumb's rectangle as last drawn) keeps its grab point: grab = where.h - frame left -
// offset; any other click takes `grab`. At the click and at every mouse position after it: offset =
// mouse h - frame left - grab, clamped to first..last, passed through `snap` when there is one, then
// control.MakeValuePublic(). The drag draws nothing.
void TrackSliderDrag(PellanControl& control, Point where, const Rect& thumb, int16_t& offset, int32_t grab,
                     int16_t first, int16_t last, int16_t (*snap)(int16_t) = nullptr);
