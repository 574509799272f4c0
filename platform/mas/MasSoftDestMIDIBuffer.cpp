/*
 * Events reach a lock-free ring through Put. At each Focus they move into a time-sorted pending
 * list, and NextPacketForCurBuffer hands out the focused slice's events with their offsets.
 */
#include "platform/mas/MasSoftDestMIDIBuffer.h"

#include <cstring>

bool MasSoftDestMIDIBuffer::Put(uint64_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint32_t write = fWrite.load(std::memory_order_relaxed);
    const uint32_t read = fRead.load(std::memory_order_acquire);
    // Positions only grow and wrap at 2^32. Because 1024 divides 2^32, write % kCapacity stays
    // continuous. For example, write 1030 and read 6 give 1024, which means the ring is full.
    if (write - read >= kCapacity) {
        fDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    fRing[write % kCapacity] = Event{time, status, data1, data2};
    fWrite.store(write + 1, std::memory_order_release);
    return true;
}

void MasSoftDestMIDIBuffer::Focus(MasHostContext* context, int32_t)
{
    int64_t start = 0;
    uint32_t frames = 0;
    MasHostContext_GetSlice(context, &start, &frames);
    fSliceStart = start;
    fSliceFrames = frames;
    uint32_t read = fRead.load(std::memory_order_relaxed);
    const uint32_t write = fWrite.load(std::memory_order_acquire);
    for (; read != write; ++read) {
        const Event e = fRing[read % kCapacity];
        if (fNumWaiting == kPending) {
            fDropped.fetch_add(1, std::memory_order_relaxed);
            // The event is still taken from the ring, so the read position moves past it.
            continue;
        }
        uint32_t at = fNumWaiting; // after every event of the same or an earlier time
        // With waiting times 10, 20 and 30, a new 20 lands before 30 and after the old 20.
        while (at > 0 && fWaiting[at - 1].time > e.time)
            --at;
        std::memmove(&fWaiting[at + 1], &fWaiting[at], (fNumWaiting - at) * sizeof(Event));
        fWaiting[at] = e;
        ++fNumWaiting;
    }
    fRead.store(read, std::memory_order_release);
}

bool MasSoftDestMIDIBuffer::NextPacketForCurBuffer(MasMIDIPacket* out)
{
    if (fNumWaiting == 0) return false;
    const Event& e = fWaiting[0];
    const int64_t end = fSliceStart + int64_t(fSliceFrames);
    // Time-0 events sort first, so a later-slice head means every remaining event is later too.
    // For a slice at 1000 with 256 frames, an event at 1300 waits, one at 1100 gets offset 100 and
    // one at 900 gets offset 0.
    if (e.time != 0 && int64_t(e.time) >= end) return false; // a later slice's
    int64_t offset = e.time == 0 ? 0 : int64_t(e.time) - fSliceStart;
    if (offset < 0) offset = 0;
    if (out) *out = MasMIDIPacket{e.status, e.data1, e.data2, int32_t(offset)};
    --fNumWaiting;
    std::memmove(&fWaiting[0], &fWaiting[1], fNumWaiting * sizeof(Event));
    return true;
}
