// The fixture plug-in of the Audio Unit tests, built into the au-fixture bundles exactly as a real
// deliverable is built: the test panel's description and editor (tests/framework/editor/TestPanel)
// with three parameter kinds more, three variants (1 -> 1, 2 -> 2, 1 -> 2; the last makes no process), a
// process that passes its input times "Gain" and records what the adapter told it, and a latency of 64
// samples.
//
// The bundle exports, beside the component entries, C functions that report the recordings.
#pragma once

#include <cstdint>

struct AuFixtureProbe {
    double tempo;
    int32_t samplesToNextBeat;
    double quarterFraction;
    int32_t samplePosition;
    int32_t transportState;
    int32_t transportChanged;
    int32_t blocks;        // Process calls since the process was made
    uint32_t largestBlock; // the largest frame count Render saw
    int32_t midiStatus;    // the last MIDI message the process received (-1: none)
    int32_t midiData1;
    int32_t midiData2;
    int32_t clearTails; // ClearTails calls since the process was made
    int32_t processes;  // processes made so far in this module
    double sampleRate;
};

enum : uint32_t { kFixtureLabel = 6, kFixtureMemo = 7, kFixtureFile = 8, kFixtureNumParameters = 9 };
constexpr int32_t kFixtureLatency = 64;
// Controllers (status 0xB0) with which the process changes its own parameters to the value of the
// controller: "Level" set directly on the parameter, "Level" through the settings (as an edit),
// "Level" through the settings with a touch and release around it, "Switch" through the settings.
enum : unsigned char {
    kFixtureSetLevel = 20,
    kFixturePutLevel = 21,
    kFixtureForceLevel = 22,
    kFixturePutSwitch = 23
};

extern "C" {
// The live process's recordings (zeros with midiStatus -1 when there is none).
void AuFixtureGetProbe(AuFixtureProbe* out);
// Live effect instances of this module (KorrinAUBase::fReferenceCount).
int32_t AuFixtureInstances(void);
// Registered toolbox classes and live controls of this module's window server.
int32_t AuFixtureToolboxClasses(void);
int32_t AuFixtureControls(void);
// The test panel's log of this module (lines joined by '\n', cut to capacity); ClearLog empties it.
int32_t AuFixtureLog(char* out, int32_t capacity);
void AuFixtureClearLog(void);
// The modifiers of the last click a recorder control of the test panel received.
int32_t AuFixtureLastClickModifiers(void);
// Touches (on) or releases a parameter in the live process's settings, as a held control does.
void AuFixtureTouch(uint32_t id, int32_t on);
// Puts a value into the live process's settings as the editor's controls do (SetParamLong or
// SetParamFloat: an automatable parameter goes to the host through the view), whatever the value.
void AuFixturePutLong(uint32_t id, int32_t value);
void AuFixturePutFloat(uint32_t id, float value);
}
using AuFixtureTouchFn = void (*)(uint32_t, int32_t);
using AuFixturePutLongFn = void (*)(uint32_t, int32_t);
using AuFixturePutFloatFn = void (*)(uint32_t, float);
using AuFixtureLogFn = int32_t (*)(char*, int32_t);
using AuFixtureClearLogFn = void (*)(void);
using AuFixtureGetProbeFn = void (*)(AuFixtureProbe*);
using AuFixtureCountFn = int32_t (*)(void);
