// Drennic's control factory and the picture drawing its controls share. UI thread only.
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

// Copies the whole of a picture into `frame` of the control's offscreen; nothing for a missing picture
// or outside StartOffscreen and StopOffscreen.
void DrawPict(PellanControl* control, PixMapHandle pict, const Rect& frame);

} // namespace dnc
