// Gestalt: questions about the machine. Only what the system asks is answered.
#pragma once

#include "platform/toolbox/MacTypes.h"

enum : OSErr { gestaltUndefSelectorErr = -5551 };

constexpr OSType gestaltPowerPCProcessorFeatures = FourCC("ppcf");
constexpr int gestaltPowerPCHasVectorInstructions = 4; // bit number: value 0x10
constexpr OSType gestaltSystemVersion = FourCC("sysv");

// 'ppcf': the vector unit is present (our SIMD unit stands in for it). Bit 4 is set in the response
// and also in its most significant byte, so that the lowest-addressed byte carries 0x10 whichever
// byte order the caller reads it in. 'sysv': 0x1049. Anything else: gestaltUndefSelectorErr.
OSErr Gestalt(OSType selector, SInt32* response);
