// A horizontal slider for a long parameter (layout keyword "KCSimpleSlider"): track picture 6075 over
// the frame, thumb picture 6089 travelling frame width - 18 pixels, the value printed on the thumb.
// It draws straight into the current port. A click jumps the thumb's centre under the mouse; the drag
// publishes the rounded value and snaps the thumb to it. UI thread only.
//
// A frame too narrow to travel (18 pixels or less) or a parameter whose range is empty keeps the thumb
// at offset 0 and publishes the minimum.
#pragma once

#include "framework/editor/PellanControl.h"

class PellanSimpleSlider : public virtual PellanControl
{
public:
    ~PellanSimpleSlider() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;
    void InitFromKCCInfo(int32_t variant) override;

    void UpdateControlRects();
    void DoClickInSlider(Point* where);

    int16_t GetThumbOffset() const { return fThumbOffset; }
    int16_t GetTravel() const { return fTravel; }
    int32_t GetValue() const { return fValue; }
    const Rect& GetThumbRect() const { return fThumbRect; }

    static constexpr int16_t kTrackPict = 6075, kThumbPict = 6089;

protected:
    PixMapHandle fTrack = nullptr;
    PixMapHandle fThumb = nullptr;
    Rect fThumbRect{0, 0, 0, 0};
    int16_t fThumbOffset = 0;
    int32_t fMax = 0, fMin = 0;
    int32_t fValue = 0;
    int16_t fTravel = 0;
};
