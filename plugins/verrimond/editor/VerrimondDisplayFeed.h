// The display's side of the handshake with Verrimond's process. Editor thread only.
//
// The process makes its display ring when it makes its buffers, then publishes the ring's address in
// "DrawBuf" (a whole pointer, stored with release); it withdraws the address before it frees the ring.
// The feed reads the address afresh (acquire) for every call and keeps no copy of it between calls, so
// a drawing never reaches a ring the process has already disposed of: buffers are disposed on the host
// thread outside drawing, never while a drawing runs.
//
// The samples themselves are written by the audio thread while the display reads them: a read may be
// torn (part of one block, part of the next), which a display tolerates; the ring's write position is
// atomic, so the copy never leaves the ring.
#pragma once

#include <cstdint>

class KorrinSettings;
class RingBuffer;

class VerrimondDisplayFeed
{
public:
    explicit VerrimondDisplayFeed(KorrinSettings* settings) : fSettings(settings) {}

    // The ring published now, or null when the process has none (not made yet, or disposed).
    RingBuffer* Ring() const;

    // Starts a drawing: with a ring published, "Drawing flag" = 1 and true; without one, no flag is
    // touched and false (nothing is to be drawn).
    bool BeginDraw();
    // Copies the newest count samples the process put in the ring into out, oldest first (samples a
    // ring too small to hold count are zeros). With zeroWhenStale, out is all zeros instead when
    // the ring's write position has not moved since the previous read (no new audio). Returns false,
    // with out all zeros, when no ring is published.
    bool ReadNewest(float* out, int32_t count, bool zeroWhenStale);
    // Ends a drawing: "Drawing flag" = 0 and "Redraw flag" = 0.
    void EndDraw();

private:
    KorrinSettings* fSettings;
    int32_t fLastPutPos = -1; // write position at the previous read; -1 before the first
};
