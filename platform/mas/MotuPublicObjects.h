// The MAS host's public objects framework as plug-ins use it: idle chores. A shared library of the
// host (see MotuAudioSystem.h).
//
// Main thread only. The host's idle loop calls Idle() on every registered chore once per tick
// (frequency 1). Registering adds a reference, cancelling releases it at once: a cancelled chore is
// never called again, even when it is cancelled from inside another chore's Idle.
#pragma once

#include "platform/mas/MasInterfaces.h"
#include "platform/mas/MotuAudioSystem.h"

MOTU_API void MPO_RegisterIdleChore(IMotuIdleChore* chore);
MOTU_API void MPO_CancelIdleChore(IMotuIdleChore* chore);

// ==== The host's side ==============================================================================
namespace MotuPublicObjects
{
// One tick of the idle loop: every chore registered when the tick starts and still registered when
// its turn comes. Returns how many were called.
MOTU_API int RunIdleChores();
MOTU_API int CountIdleChores();
} // namespace MotuPublicObjects
