// Controls: the library's view of one plug-in parameter, a numbered object with a signed 32-bit value
// (-2147483648 bottom and off, 2147483647 top and on), a name of a given length, steps, a value text
// and an automatable flag. Host main thread, except that values may be read on any thread.
#pragma once

#include <cstdint>

#include "platform/digidesign/FicTypes.h"

// Stores the value and the record's defaults.
class CPluginControl
{
public:
    CPluginControl() = default;
    virtual ~CPluginControl() = default;
    CPluginControl(const CPluginControl&) = delete;
    CPluginControl& operator=(const CPluginControl&) = delete;

    virtual int32_t GetValue() { return fValue; }
    virtual void SetValue(int32_t value) { fValue = value; }
    virtual int32_t GetDefaultValue() { return fDefault; }
    virtual void SetDefaultValue(int32_t value) { fDefault = value; }
    virtual int32_t GetPriority() { return 0; }
    virtual int32_t GetOrientation() { return 0; }
    virtual int32_t GetControlType() { return 0; }
    virtual void GetUnitsString(char* out, int32_t max);

    int32_t GetIndex() const { return fIndex; }
    int32_t GetFlag() const { return fFlag; }

protected:
    int32_t fValue = 0;
    int32_t fDefault = 0;
    int32_t fIndex = 0;
    int32_t fFlag = 0;
    int32_t fSteps = 0;
    int32_t fAutomatable = 0;
    char fUnits[16] = {};
};

// The library's control with the virtual operations a plug-in overrides.
class CProcessControl : public CPluginControl
{
public:
    virtual OSType GetID();
    virtual int32_t GetNumSteps();
    virtual int32_t ConvertStringToValue(const char* text);
    virtual int32_t IsKeyValid(char key);
    // Writes at most `length` characters and a NUL into name (length + 1 bytes).
    virtual void GetNameOfLength(char* name, int32_t length, OSType request);
    // Writes at most `maximum` characters and a NUL into text (maximum + 1 bytes).
    virtual void GetValueString(char* text, int32_t maximum, int32_t value);
    virtual int32_t IsAutomatable();
    // Takes the record's descriptive fields (name, steps, default, automatable flag, units, index).
    virtual void InitMinimalControlSet(const PlugInControl* record);
};
