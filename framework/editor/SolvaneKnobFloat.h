// The rotary knob of every plug-in (layout keyword "KCSolvaneKnobFloat"), bound to a float parameter
// and drawn from the shared 33-frame strip (SolvaneKnobPictures.h). The turn is not linear in the
// value: position ^ exponent is drawn, with the exponent chosen so that the parameter's own centre
// sits at half turn. Dragging right or up turns it up (150 pixels for the full turn, 375 with
// Control held); Option-click returns the parameter to its default. UI thread only.
//
// A parameter whose centre is not strictly inside its range gets exponent 1 (a linear knob), and an
// empty range (min = max) draws and publishes the minimum without dividing by it.
#pragma once

#include "framework/editor/PellanControl.h"

class SolvaneKnobFloat : public virtual PellanControl
{
public:
    SolvaneKnobFloat();
    ~SolvaneKnobFloat() override;

    int16_t ParseExtraParams(char* extra) override;
    void InitFromKCCInfo(int32_t variant) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;
    virtual void DoClickKnob(Point* where, int32_t modifiers);
    void MakeValuePublic() override;
    void GetPublicValue() override;
    virtual void CalcValueToKnob();
    virtual void CalcKnobToValue();

    // The strip frame (0..32) that shows the current position.
    int32_t FrameIndex() const;
    double GetPosition() const { return fPosition; }
    double GetExponent() const { return fExponent; }
    float GetValue() const { return fValue; }

    static constexpr int32_t kFrames = 33;
    static constexpr int16_t kStripPict = 2002, kMaskPict = 2003, kBackgroundPict = 2004;

protected:
    double fPosition = 0; // 0..1 on the value scale
    double fCentreFraction = 0.5;
    double fExponent = 1;               // the drawn turn is position ^ exponent
    int32_t fDragRange = 150;           // pixels for the full turn
    int16_t fFirstDraw = 0;             // 0 until the panel under the knob was captured
    PixMapHandle fBackground = nullptr; // picture 2004, then the captured panel
    float fMin = 0, fMax = 100;
    float fValue = 15;
};
