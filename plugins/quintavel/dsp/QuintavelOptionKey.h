// The Option key as the notch bank sees it on the audio thread: one relaxed atomic load per sample of
// the modifier snapshot that the UI layer keeps up to date. Holding Option makes the left channel of a
// pair feed back its raw output instead of the smoothed one.
#pragma once

#include <atomic>

// Written by the UI layer (and tests) whenever the modifier keys change; read by the audio thread.
extern std::atomic<bool> gQuintavelOptionKey;

inline bool QuintavelOptionKeyDown()
{
    return gQuintavelOptionKey.load(std::memory_order_relaxed);
}
