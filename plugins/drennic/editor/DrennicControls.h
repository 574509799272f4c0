// Drennic's control factory. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

// The granular plug-in's control factory: a new control (owned by the caller) for one of the keywords
//   KCPellan, KCWaveDisplay, KCSliderPlus, KCRecordButton, KCSliderText, KCEnvelopChoice, KCPitchGrid,
//   KCLoadSave, KCDNSyncChoice, KCGrainSpeed, KCMonoStereo, KCSolvaneCheckBox, KCSolvaneHelp,
//   KCSolvaneKnobFloat, KCSimpleSlider, KCFineTune, KCSolvane
// matched whole and case-sensitively, in that order; null for anything else. PellanControl::CreatePellan
// of every Drennic deliverable is this function.
//
// The plug-in's own controls (waveform, record button, load and save, sync choice, envelope choice,
// pitch grid, grain speed, mono-stereo, fine tune) are not built yet: their keywords give a plain
// control, which binds to its parameter and draws nothing, so the panel builds whole from its layout.
PellanControl* DrennicCreatePellan(const char* keyword);
