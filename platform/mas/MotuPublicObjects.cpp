/*
 * Keeps the idle-chore registry for the host's main thread. Registering appends a chore once and
 * takes a reference; cancelling erases it and drops that reference. Each tick calls Idle on every
 * chore still registered.
 */
#include "platform/mas/MotuPublicObjects.h"

#include <algorithm>
#include <vector>

namespace
{
// Holds one reference per entry, and no chore appears twice.
std::vector<IMotuIdleChore*> gChores; // main thread only
} // namespace

void MPO_RegisterIdleChore(IMotuIdleChore* chore)
{
    if (!chore || std::find(gChores.begin(), gChores.end(), chore) != gChores.end()) return;
    chore->AddRef();
    gChores.push_back(chore);
}

void MPO_CancelIdleChore(IMotuIdleChore* chore)
{
    auto it = std::find(gChores.begin(), gChores.end(), chore);
    if (it == gChores.end()) return;
    gChores.erase(it);
    chore->Release();
}

namespace MotuPublicObjects
{
int RunIdleChores()
{
    // The snapshot keeps an Idle that registers or cancels chores from disturbing the loop; the
    // check below skips any cancelled since the tick began.
    std::vector<IMotuIdleChore*> tick = gChores;
    int called = 0;
    for (IMotuIdleChore* chore : tick) {
        if (std::find(gChores.begin(), gChores.end(), chore) == gChores.end()) continue;
        chore->AddRef(); // alive through its own Idle, even if it cancels itself there
        chore->Idle();
        chore->Release();
        ++called;
    }
    return called;
}

int CountIdleChores()
{
    return int(gChores.size());
}
} // namespace MotuPublicObjects
