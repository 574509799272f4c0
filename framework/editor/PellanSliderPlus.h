// A horizontal slider whose thumb offset is its value (layout keyword "KCSliderPlus"): the offset runs
// 1..286 pixels and is published as the float value 1..286, for parameters of that range. Track 5006,
// thumb 5007 (5008 is loaded with them and not drawn). The drag only publishes; the thumb is redrawn
// on every panel idle. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

class PellanSliderPlus : public virtual PellanControl
{
public:
    ~PellanSliderPlus() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void Idle() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    void UpdateControlRects();

    int16_t GetThumbOffset() const { return fThumbOffset; }
    const Rect& GetThumbRect() const { return fThumbRect; }

    static constexpr int16_t kTrackPict = 5006, kThumbPict = 5007, kMaskPict = 5008;
    static constexpr int16_t kFirst = 1, kLast = 286;
    static constexpr int16_t kGrab = 7; // a click off the thumb puts its left edge 7 pixels left of it

protected:
    PixMapHandle fTrack = nullptr;
    PixMapHandle fThumb = nullptr;
    PixMapHandle fMask = nullptr;
    Rect fThumbRect{0, 0, 0, 0};
    int16_t fThumbOffset = kFirst;
};
