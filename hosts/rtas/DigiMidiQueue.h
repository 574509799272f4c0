// A bounded single-producer, single-consumer queue of MIDI messages: the library's MIDI thread pushes,
// the audio thread drains at the start of each render. Lock-free and allocation-free; a full queue
// drops the newest message.
#pragma once

#include <atomic>
#include <cstdint>

class DigiMidiQueue
{
public:
    struct Message {
        uint8_t status, data1, data2;
    };

    // MIDI thread.
    bool Push(Message m)
    {
        const uint32_t head = fHead.load(std::memory_order_relaxed);
        const uint32_t next = (head + 1) % kCapacity;
        if (next == fTail.load(std::memory_order_acquire)) return false;
        fSlots[head] = m;
        fHead.store(next, std::memory_order_release);
        return true;
    }

    // Audio thread.
    bool Pop(Message* m)
    {
        const uint32_t tail = fTail.load(std::memory_order_relaxed);
        if (tail == fHead.load(std::memory_order_acquire)) return false;
        *m = fSlots[tail];
        fTail.store((tail + 1) % kCapacity, std::memory_order_release);
        return true;
    }

private:
    static constexpr uint32_t kCapacity = 512;
    Message fSlots[kCapacity] = {};
    std::atomic<uint32_t> fHead{0}; // writer: MIDI thread; reader: audio thread
    std::atomic<uint32_t> fTail{0}; // writer: audio thread; reader: MIDI thread
};
