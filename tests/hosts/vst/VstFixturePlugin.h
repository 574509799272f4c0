// A small plug-in for testing the VST adapter without a real effect: a level (float 0..2, centre 1),
// a count (long 1..24, linear), a switch and a private flag; variants 1->1, 2->2 and 6->6; a process
// that scales every input by the level, reports 300 samples of latency, and on a note-on sets the
// count from the note (note 60 -> 13), so MIDI routing can be checked from outside. Controller 7
// makes the next render move the level itself through the settings (value / 64), and controller 8
// the count with a forced set (touch, value, release), as a plug-in whose design moves its own
// parameters on the audio thread does; controller 9 makes the next render set the level directly on
// its parameter object (value / 64), past the settings, as a process following MIDI does.
#pragma once

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinProcess.h"

#include <atomic>

class FixtureProcess : public KorrinProcess
{
public:
    ~FixtureProcess() override { DisposeBuffers(); }
    OSStatus InitBuffers() override;
    void DisposeBuffers() override;
    int32_t GetLatency() override { return 300; }
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override;

protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override;

private:
    // Written by ReceiveMidi, taken by the next Render; -1: nothing to move.
    std::atomic<int32_t> fPushLevel{-1};
    std::atomic<int32_t> fPushCount{-1};
    std::atomic<int32_t> fSetLevel{-1};
};
