// Verrimond's control factory and the picture helpers its controls share. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"
#include "platform/toolbox/ui/QuickDraw.h"

// The equaliser's control factory: a new control (owned by the caller) for one of the keywords
//   KCPellan, KCPirelControl, KCSolvaneCheckBox, KCVerrimondEditMode, KCSolvaneHelp,
//   KCSolvaneKnobFloat, KCSolvane
// matched whole and case-sensitively, in that order; null for anything else. PellanControl::CreatePellan
// of every Verrimond deliverable is this function. (Verrimond's bundles carry the edit-mode strip as
// pictures 7060/7061, so its layout uses no check box.)
PellanControl* VerrimondCreatePellan(const char* keyword);

namespace vrm
{

// The picture's own bounds; all zero for a missing one (null), so a control whose picture file is
// absent keeps working and draws nothing of it.
Rect PictBounds(PixMapHandle pict);
// Loads a picture inside the deliverable's resource scope (null when missing).
PixMapHandle LoadPict(int16_t id, int16_t depth = 0);
// The pixel map of the control's offscreen, null without one.
PixMapHandle OffscreenPixMap(PellanControl* control);

} // namespace vrm
