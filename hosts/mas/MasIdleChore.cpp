/*
 * Registers with the host on construction; Idle forwards ticks while an owner remains; Stop
 * cancels, clears and releases.
 */
#include "hosts/mas/MasIdleChore.h"

#include "platform/mas/MotuPublicObjects.h"

MasIdleChore::MasIdleChore(Tick tick, void* owner) : fTick(tick), fOwner(owner)
{
    MPO_RegisterIdleChore(this);
}

void MasIdleChore::Idle()
{
    if (fOwner) fTick(fOwner);
}

void MasIdleChore::Stop()
{
    MPO_CancelIdleChore(this);
    fOwner = nullptr;
    Release();
}
