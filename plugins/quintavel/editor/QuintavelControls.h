// Quintavel's control factory. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"
#include "framework/editor/PixMapUtils.h"

// The phaser's control factory: a new control (owned by the caller) for one of the keywords
//   KCPellan, KCLFOSpeedSlider, KCLFOChoice, KCPhaseOval, KCSliderPlus, KCSliderText, KCNotchDisplay,
//   KCSolvaneCheckBox, KCSolvaneHelp, KCSolvaneKnobFloat, KCSimpleSlider, KCStereoPhaseDifference,
//   KCSolvane
// matched whole and case-sensitively, in that order; null for anything else. PellanControl::CreatePellan
// of every Quintavel deliverable is this function.
PellanControl* QuintavelCreatePellan(const char* keyword);

namespace qtv
{

// The toolkit's picture helpers (PixMapUtils), under the names the phaser's panel tests use.
using ::LoadPict;
using ::PictHeight;
using ::PictWidth;

} // namespace qtv
