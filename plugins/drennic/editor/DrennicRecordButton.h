// The record button: picture 5050 while not recording, 5060 while recording. A press in the frame
// toggles "Record" (control 1103) at once, without tracking the mouse. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

class DrennicRecordButton : public PellanControl
{
public:
    ~DrennicRecordButton() override;

    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    int32_t State() const { return fState; }

private:
    int32_t fState = 0;
    PixMapHandle fOff = nullptr; // 5050
    PixMapHandle fOn = nullptr;  // 5060
};
