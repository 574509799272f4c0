// Library controls over framework parameters: DigiParmControl presents one parameter, BypassControl
// the bypass 'byps'. Control values are signed 32-bit: -2147483648 is the bottom of the range and
// off, 2147483647 the top and on; the full range stands for the parameter's normalised 0..1.
//
// Threads: host main thread (automation playback, the editor's echo, names and texts).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/digidesign/CPluginControl.h"

class DigiKorrinHost;
class KorrinParm;

class DigiParmControl : public CProcessControl
{
public:
    // Stores parameter and host, then InitMinimalControlSet(record). The parameter may be null.
    DigiParmControl(const PlugInControl* record, KorrinParm* parm, DigiKorrinHost* host);

    OSType GetID() override;
    int32_t GetNumSteps() override;
    int32_t ConvertStringToValue(const char* text) override;
    int32_t IsKeyValid(char key) override;
    void GetNameOfLength(char* name, int32_t length, OSType request) override;
    void GetValueString(char* text, int32_t maximum, int32_t value) override;
    int32_t IsAutomatable() override;
    void InitMinimalControlSet(const PlugInControl* record) override;
    int32_t GetValue() override;
    // Host automation: ignored without a parameter or while the editor touches it.
    void SetValue(int32_t value) override;

    static float ValueToNormalized(int32_t value);
    // Clamped to 0..1 first; a NaN gives the bottom of the range.
    static int32_t NormalizedToValue(double normalised);
    static bool ValueToBool(int32_t value) { return value > 0; }
    static int32_t BoolToValue(bool flag) { return flag ? INT32_MAX : INT32_MIN; }

    KorrinParm* GetParmObject() const { return fParm; }
    // A two-state long parameter (type 1, nature 1, at most 0..1), which the library sees as on/off.
    static bool IsSwitch(KorrinParm* parm);
    // The control value that stands for the parameter's value as the process reads it (clamped): a
    // switch by BoolToValue, other longs and floats by NormalizedToValue. 0 for other kinds.
    static int32_t ControlValueOf(KorrinParm* parm);

    // Host main thread. Gives the control the value its parameter has now, when the parameter changed
    // since the control last stood for it (a chunk, the editor or the process set it past the
    // control), without setting the parameter. A parameter the editor touches is left alone unless
    // `evenIfTouched`. True when the control's value changed.
    bool ShowParameter(bool evenIfTouched = false);

protected:
    // Remembers the parameter's current value as the one the control stands for.
    void NoteShown();

    KorrinParm* fParm;
    DigiKorrinHost* fHost;

private:
    // The parameter's value the control stands for: a long, or a float's bits, in the low 32 bits;
    // kNothingShown before the first. Writers: SetValue (the host's echo may come from any thread)
    // and ShowParameter; reader: ShowParameter.
    static constexpr uint64_t kNothingShown = ~uint64_t(0);
    std::atomic<uint64_t> fShown{kNothingShown};
};

class BypassControl : public DigiParmControl
{
public:
    using DigiParmControl::DigiParmControl;

    OSType GetID() override;
    int32_t GetNumSteps() override { return 2; }
    void GetNameOfLength(char* name, int32_t length, OSType request) override;
    int32_t IsAutomatable() override { return 1; }
    int32_t GetValue() override;
    // Stored also while touched; a value that is not negative turns the bypass on.
    void SetValue(int32_t value) override;
};
