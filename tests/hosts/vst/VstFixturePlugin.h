// A small plug-in for testing the VST adapter without a real effect: a level (float 0..2, centre 1),
// a count (long 1..24, linear), a switch and a private flag; variants 1->1, 2->2 and 6->6; a process
// that scales every input by the level, reports 300 samples of latency, and on a note-on sets the
// count from the note (note 60 -> 13), so MIDI routing can be checked from outside.
#pragma once

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinProcess.h"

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
};
