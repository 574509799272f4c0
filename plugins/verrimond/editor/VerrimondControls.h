// Verrimond's control factory. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

// The equaliser's control factory: a new control (owned by the caller) for one of the keywords
//   KCPellan, KCPirelControl, KCSolvaneCheckBox, KCVerrimondEditMode, KCSolvaneHelp,
//   KCSolvaneKnobFloat, KCSolvane
// matched whole and case-sensitively, in that order; null for anything else. PellanControl::CreatePellan
// of every Verrimond deliverable is this function. (Verrimond's bundles carry the edit-mode strip as
// pictures 7060/7061, so its layout uses no check box.)
PellanControl* VerrimondCreatePellan(const char* keyword);
