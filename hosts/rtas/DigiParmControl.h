// Library controls over framework parameters: DigiParmControl presents one parameter, BypassControl
// the bypass 'byps'. Control values are signed 32-bit: -2147483648 is the bottom of the range and
// off, 2147483647 the top and on; the full range stands for the parameter's normalised 0..1.
//
// Threads: host main thread (automation playback, the editor's echo, names and texts).
#pragma once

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

protected:
    KorrinParm* fParm;
    DigiKorrinHost* fHost;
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
