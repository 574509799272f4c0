// Drennic's control factory. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"
#include "platform/toolbox/ui/QuickDraw.h"

// The granular plug-in's control factory: a new control (owned by the caller) for one of the keywords
//   KCPellan, KCWaveDisplay, KCSliderPlus, KCRecordButton, KCSliderText, KCEnvelopChoice, KCPitchGrid,
//   KCLoadSave, KCDNSyncChoice, KCGrainSpeed, KCMonoStereo, KCSolvaneCheckBox, KCSolvaneHelp,
//   KCSolvaneKnobFloat, KCSimpleSlider, KCFineTune, KCSolvane
// matched whole and case-sensitively, in that order; null for anything else. PellanControl::CreatePellan
// of every Drennic deliverable is this function.
PellanControl* DrennicCreatePellan(const char* keyword);

namespace dnc
{

// The picture's own bounds; all zero for a missing one (null), so a control whose picture file is
// absent keeps working and draws nothing of it.
Rect PictBounds(PixMapHandle pict);
// Loads a picture inside the deliverable's resource scope (null when missing).
PixMapHandle LoadPict(int16_t id, int16_t depth = 0);
// The pixel map of the control's offscreen, null without one.
PixMapHandle OffscreenPixMap(PellanControl* control);
// Copies the whole of a picture into `frame` of the control's offscreen; nothing for a missing one.
void DrawPict(PellanControl* control, PixMapHandle pict, const Rect& frame);

} // namespace dnc
