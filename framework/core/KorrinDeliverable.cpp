#include "framework/core/KorrinDeliverable.h"

#include "platform/toolbox/CoreFoundation.h"

namespace
{
// Written when the module loads (or by a test before it starts instances), read anywhere after.
KorrinDeliverableFacts gFacts;
} // namespace

const KorrinDeliverableFacts& GetKorrinDeliverable()
{
    return gFacts;
}

void SetKorrinDeliverable(const KorrinDeliverableFacts* facts)
{
    gFacts = facts ? *facts : KorrinDeliverableFacts{};
    SolvaneSetOwnBundleIdentifier(gFacts.identifier);
}
