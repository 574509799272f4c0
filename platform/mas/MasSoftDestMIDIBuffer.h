// The DevKit's soft-destination buffer: the MIDI a virtual destination received, taken out slice by
// slice on the real-time thread, in time order, with each event's offset inside its slice.
//
// One writer (the MIDI delivery, which CoreMIDI serialises per destination) and one reader (the
// real-time thread) meet in a fixed ring with atomic positions, so the real-time side never waits and
// never allocates. At each Focus the reader moves what arrived into its own time-ordered list; events
// for later slices wait there. When either is full new events are dropped and counted.
#pragma once

#include "platform/mas/MotuAudioSystem.h"

#include <atomic>
#include <cstdint>

struct MasMIDIPacket {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    int32_t offset; // sample offset inside the slice
};

class MasSoftDestMIDIBuffer
{
public:
    static constexpr uint32_t kCapacity = 1024; // the ring
    static constexpr uint32_t kPending = 256;   // events waiting for their slice

    // MIDI thread. `time`: engine sample time, 0 for "as soon as possible".
    bool Put(uint64_t time, uint8_t status, uint8_t data1, uint8_t data2);

    // Real-time thread: selects the events of the slice the context describes (`which` is 0).
    void Focus(MasHostContext* context, int32_t which);
    // The next event of the focused slice in time order; false when none is left. Events for later
    // slices stay queued; events from the past come at offset 0.
    bool NextPacketForCurBuffer(MasMIDIPacket* out);

    uint32_t Dropped() const { return fDropped.load(std::memory_order_relaxed); }

private:
    struct Event {
        uint64_t time;
        uint8_t status, data1, data2;
    };
    Event fRing[kCapacity] = {};
    std::atomic<uint32_t> fWrite{0}; // writer: MIDI thread; reader: real-time thread
    std::atomic<uint32_t> fRead{0};  // writer: real-time thread; reader: MIDI thread
    std::atomic<uint32_t> fDropped{0};
    Event fWaiting[kPending] = {}; // real-time thread only, sorted by time (stable)
    uint32_t fNumWaiting = 0;
    int64_t fSliceStart = 0;
    uint32_t fSliceFrames = 0;
};
