// Parameter IDs of Quintavel. The ID equals the factory index for the public parameters; the private
// ones follow at 12 + index. Use the IDs, not the names: two parameters are called "LFO Direction"
// (9, the one-shot direction, public; 18, the running LFO direction, private), and "LeftA" holds a
// numerator while "RightA" holds a denominator.
#pragma once

#include "platform/toolbox/MacTypes.h"

enum QuintavelParamID : UInt32 {
    // Public, automatable unless noted.
    kQtvNotchCount = 0,
    kQtvFeedback = 1,
    kQtvLow = 2,
    kQtvHigh = 3,
    kQtvSpread = 4,
    kQtvWetDry = 5,
    kQtvLFOChoice = 6,
    kQtvLFOSpeed = 7,
    kQtvOneShotEnd = 8,       // consolable only
    kQtvOneShotDirection = 9, // public "LFO Direction": neither automatable nor consolable
    kQtvSyncToBeats = 10,
    kQtvStereoOffset = 11,

    // Private: traffic between the notch bank (audio thread) and the editor (UI thread).
    kQtvLFOPosition = 12,  // float 0..1 written by the bank, read by the bank and the phase oval
    kQtvUIFPosition = 13,  // float 0..1 written by the phase oval, read by the bank while holding
    kQtvLeftNum = 14,      // "LeftA": 3 floats b0 b1 b2 of bank 0's left section
    kQtvLeftDen = 15,      // "LeftB": 3 floats a0 a1 a2
    kQtvRightNum = 16,     // "rightB": 3 floats, right numerator (more than one output only)
    kQtvRightDen = 17,     // "RightA": 3 floats, right denominator
    kQtvLFODirection = 18, // running LFO direction, +1 / -1
    kQtvUIFDirection = 19, // direction the phase oval places while holding
    kQtvUserUpdate = 20,   // 1 for the block after an oval release or a shape change
    kQtvAtEnd = 21,        // a one-shot rests at its end
    kQtvHold = 22,         // the phase oval holds the LFO
};

// LFO shapes ("LFO Choice").
enum QuintavelShape : SInt32 {
    kQtvSine = 1,
    kQtvTriangle = 2,
    kQtvSampleAndHold = 3,
    kQtvOneShotSine = 4,
    kQtvOneShotTriangle = 5,
};

constexpr SInt32 kQtvNumParameters = 12;
constexpr SInt32 kQtvNumPrivateParms = 11;
constexpr SInt32 kQtvNumVariants = 12;
