// The five ways a drag in Verrimond's fader area moves the 32 faders, chosen by "Fader Edit Mode", as
// plain functions over fader values: the display (VerrimondControl) tracks the mouse and passes each
// step's result to the panel. A step is one position of the mouse over fader `clicked` (0..31), standing
// for the value `value` (0..263 from the mouse).
//
//   free draw   the clicked fader takes the value; a stroke that goes on from another fader within the
//               stroke time joins the two by a straight line through the faders between them, from the
//               faders' current values
//   flat        every fader takes the value (not below 0)
//   magnetic    the clicked fader moves by its change from the snapshot, the faders nearer to it than
//               "Gooeyness" by that change weighted by a raised cosine of their distance (1 at the
//               clicked fader, 0 at "Gooeyness" faders away), every other fader is its snapshot value
//   amplify     every fader is its snapshot value plus the clicked fader's change
//   exaggerate  every fader is its snapshot value times the clicked fader's ratio to its own snapshot
//               value; with the clicked fader at 0 in the snapshot there is no ratio and nothing moves
//
// The snapshot is the faders' values when the button went down (amplify and exaggerate take a new one
// when a stretch of their mode ends). A value a step sets is truncated toward zero and limited to
// 0..265, as the faders keep it.
#pragma once

#include <array>
#include <cstdint>

namespace vrm
{

enum FaderEditMode : int32_t {
    kFreeDraw = 0,
    kFlat = 1,
    kMagnetic = 2,
    kAmplify = 3,
    kExaggerate = 4,
};

constexpr int kEditedFaders = 32;
using FaderValues = std::array<int32_t, kEditedFaders>;

// The faders a step set, in the order it set them (the order the display passes them on to the host);
// each appears once at most.
struct FaderEdits {
    int count = 0;
    std::array<int8_t, kEditedFaders> fader{};
};

// One step of a drag in `mode`. `faders` holds the faders' values before the step and receives their
// values after it. `gooeyness` is magnetic's reach in faders. `strokeFrom` is, for free draw, the fader
// the stroke joins from (the fader of its previous step, when that step was within the stroke time), or
// -1 for a new stroke; the other modes ignore it. An unknown mode or a clicked fader outside 0..31 sets
// nothing.
FaderEdits EditFaders(int32_t mode, int clicked, int32_t value, const FaderValues& snapshot, float gooeyness,
                      int strokeFrom, FaderValues& faders);

} // namespace vrm
