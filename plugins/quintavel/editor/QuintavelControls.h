// Quintavel's control factory. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

// The phaser's control factory: a new control (owned by the caller) for one of the keywords
//   KCPellan, KCLFOSpeedSlider, KCLFOChoice, KCPhaseOval, KCSliderPlus, KCSliderText, KCNotchDisplay,
//   KCSolvaneCheckBox, KCSolvaneHelp, KCSolvaneKnobFloat, KCSimpleSlider, KCStereoPhaseDifference,
//   KCSolvane
// matched whole and case-sensitively, in that order; null for anything else. PellanControl::CreatePellan
// of every Quintavel deliverable is this function.
PellanControl* QuintavelCreatePellan(const char* keyword);
