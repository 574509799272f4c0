// The MAS test plug-in: the test plug-in (one parameter of every kind, a gain with the gain control
// and 300 samples of look-ahead, variants 1 -> 1 and 2 -> 2) with the test panel as its editor, and
// a process that marks every MIDI note-on in its output: 1.0 is added at the event's sample offset, so
// a host sees where in the slice the event arrived.
//
// Its MIDI controllers move parameters inside the slice the ways the plug-ins' processes do (value v):
//   20  Gain = v / 64 through the settings (SetParamFloat, as a filter design pushes a parameter)
//   21  Steps = v through the settings (SetParamLong; above 24 the parameter reads 24)
//   22  Gain = v / 64 through the settings with a touch and release around it (the forced set)
//   23  Gain = v / 64 on the parameter itself (as a MIDI handler sets it)
//
// Environment switches for failure tests (read when the plug-in is asked):
//   MAS_FIXTURE_NO_DESCRIPTION  CreatePlugInDescription returns null
//   MAS_FIXTURE_NO_PROCESS      the description makes no process
//   MAS_FIXTURE_FAIL_INIT       the process's buffers cannot be made (-108)
#pragma once

#include "tools/support/testplug/TestPlugInInfo.h"

class MasFixtureInfo : public TestPlugInInfo
{
public:
    MasFixtureInfo();
    int32_t GetMainDLOG_ID(int32_t) override { return 128; }
    int32_t GetBackgroundPictID(int32_t) override { return 128; }
    KorrinParm* GetParameter(int32_t index) override;
    KorrinProcess* MakeProcess(int32_t variant) override;
};

class MasFixtureProcess : public TestPlugProcess
{
public:
    OSStatus InitBuffers() override;
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset) override;

protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override;

private:
    static constexpr int kMaxMarks = 64;
    int32_t fMarks[kMaxMarks] = {}; // audio thread only
    int fNumMarks = 0;
};
