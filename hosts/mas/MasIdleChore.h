// An idle chore of the adapter: calls its owner on every tick of the MAS host's idle loop (frequency
// 1) until the owner stops it. The owner holds one reference and the host's chore list another.
//
// Host main thread only.
#pragma once

#include "hosts/mas/MasUnknown.h"
#include "platform/mas/MasInterfaces.h"
#include "platform/mas/MotuCOM.h"

#include <cstdint>

class MasIdleChore : public MasUnknown<IMotuIdleChore, kIMotuIdleChoreUUID>
{
public:
    using Tick = void (*)(void* owner);
    // Registers itself with the host's chore list.
    MasIdleChore(Tick tick, void* owner);
    bool IsOneShot() override { return false; }
    int32_t GetFrequency() override { return 1; }
    void Idle() override;
    // The owner is going: cancels the chore (even from inside another chore's Idle), so that a tick
    // the loop still holds calls nothing, and releases the owner's reference. Call it once.
    void Stop();

private:
    Tick fTick;
    void* fOwner; // not owned; null once stopped
};
