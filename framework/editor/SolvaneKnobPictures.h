// The knob strips every knob of a deliverable draws from: picture 2002 (33 knob images, 32 bits) and
// picture 2003 (their masks), loaded from the deliverable's Resources by the first plug-in description
// and freed with the last: each description holds a KnobPictureHolder (framework/core), which reaches
// the two functions below through the editor link (EditorLink.h). UI or host thread, never the audio
// thread; the caller serialises them (the holders count under a lock).
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

#include <cstdint>

extern PixMapHandle gSolvaneKnobPict; // picture 2002, null until loaded or when missing
extern PixMapHandle gSolvaneMaskPict; // picture 2003, null until loaded or when missing

// Loads both strips inside the deliverable's resource scope, replacing any loaded before. A missing
// picture leaves its global null (logged by the loader); knobs then draw only the panel under them.
void SolvaneLoadKnobPictures(int16_t knobPictID, int16_t maskPictID);
// Frees both strips; the globals become null.
void SolvaneDisposeKnobPictures();
