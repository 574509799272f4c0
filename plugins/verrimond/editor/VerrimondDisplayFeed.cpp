/*
 * Carries out the drawing handshake: BeginDraw checks that a ring is published and raises the
 * drawing flag, ReadNewest copies from whichever ring is published at that moment, and EndDraw
 * lowers the drawing and redraw flags.
 */
#include "plugins/verrimond/editor/VerrimondDisplayFeed.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/RingBuffer.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"

#include <cstring>

namespace
{

void SetFlag(KorrinSettings* settings, uint32_t id, int32_t value)
{
    // Missing settings or a missing parameter make the write do nothing.
    if (KorrinParm* p = settings ? settings->GetParameter(id) : nullptr) p->SetLongValue(value);
}

} // namespace

RingBuffer* VerrimondDisplayFeed::Ring() const
{
    // A parameter that is not a PtrParm counts as no ring.
    auto* p = fSettings ? dynamic_cast<PtrParm*>(fSettings->GetParameter(kVrmDrawBuf)) : nullptr;
    return p ? static_cast<RingBuffer*>(p->GetPtrValue()) : nullptr;
}

bool VerrimondDisplayFeed::BeginDraw()
{
    if (!Ring()) return false;
    SetFlag(fSettings, kVrmDrawingFlag, 1);
    return true;
}

bool VerrimondDisplayFeed::ReadNewest(float* out, int32_t count, bool zeroWhenStale)
{
    // With nothing to copy, it only reports whether a ring exists and leaves out untouched.
    if (count <= 0) return Ring() != nullptr;
    RingBuffer* ring = Ring();
    if (!ring) {
        std::memset(out, 0, sizeof(float) * size_t(count));
        return false;
    }
    const int32_t put = ring->CopyNewest(out, count);
    if (zeroWhenStale && put == fLastPutPos) std::memset(out, 0, sizeof(float) * size_t(count));
    fLastPutPos = put;
    return true;
}

void VerrimondDisplayFeed::EndDraw()
{
    SetFlag(fSettings, kVrmDrawingFlag, 0);
    SetFlag(fSettings, kVrmRedrawFlag, 0);
}
