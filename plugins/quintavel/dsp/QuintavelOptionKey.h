// The Option key as the notch bank sees it on the audio thread: a relaxed atomic load of the modifier
// snapshot that the UI layer keeps up to date, once a sample or, for the few-section banks that run four
// samples at a time, once a run between two control updates (at most 123 samples). Holding Option makes the
// left channel of a pair feed back its raw output instead of the smoothed one.
#pragma once

#include <atomic>

// Written on the UI thread by the editor's notch display at every idle of the panel (and by tests);
// read by the audio thread. With no editor open nothing feeds the key state, and it stays as last set.
extern std::atomic<bool> gQuintavelOptionKey;

inline bool QuintavelOptionKeyDown()
{
    return gQuintavelOptionKey.load(std::memory_order_relaxed);
}
