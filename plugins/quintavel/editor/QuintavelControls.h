// Quintavel's control factory and the small helpers its controls share. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"
#include "platform/toolbox/ui/QuickDraw.h"

// The phaser's control factory: a new control (owned by the caller) for one of the keywords
//   KCPellan, KCLFOSpeedSlider, KCLFOChoice, KCPhaseOval, KCSliderPlus, KCSliderText, KCNotchDisplay,
//   KCSolvaneCheckBox, KCSolvaneHelp, KCSolvaneKnobFloat, KCSimpleSlider, KCStereoPhaseDifference,
//   KCSolvane
// matched whole and case-sensitively, in that order; null for anything else. PellanControl::CreatePellan
// of every Quintavel deliverable is this function.
PellanControl* QuintavelCreatePellan(const char* keyword);

namespace qtv
{

// Width and height of a loaded picture; 0 x 0 for a missing one (null), so a control whose picture
// file is absent keeps working and draws nothing of it.
int16_t PictWidth(PixMapHandle pict);
int16_t PictHeight(PixMapHandle pict);
// The picture's own bounds (all zero for a missing one).
Rect PictBounds(PixMapHandle pict);
// Loads a picture inside the deliverable's resource scope (null when missing).
PixMapHandle LoadPict(int16_t id, int16_t depth = 0);
// The pixel map of the control's offscreen, null without one.
PixMapHandle OffscreenPixMap(PellanControl* control);

} // namespace qtv
