// A horizontal slider for a float parameter with '-' and '+' areas, a zero mark and a read-out
// (layout keyword "KCSliderText"). Background 5005 over the frame, thumb 5007 through its mask 5008,
// the value with 3 decimals in white at the right. It draws straight into the current port. Areas, x
// from the frame's left L (right R), all of the frame's height:
//   '-' L..L+17   track L+26..R-82   zero L+170..L+182   '+' L+334..L+351   read-out R-50..R
// A click tries the thumb, then zero, '+', '-' and the track; the '-' and '+' areas step by 0.001,
// then by 0.003 per tick after 10 ticks, while the button is held. UI thread only.
//
// An empty range or a frame too narrow for a track (under 109 pixels) keeps the thumb at offset 0 and
// the value where it is. Typed text is read up to 31 characters.
#pragma once

#include "framework/editor/PellanControl.h"

class PellanSliderText : public virtual PellanControl
{
public:
    ~PellanSliderText() override;
    void InitFromKCCInfo(int32_t variant) override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void GetInitialText(unsigned char* text) override;
    bool CheckEditText(char** text) override;
    void SetValueFromText(char** text) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    void UpdateControlRects();
    void DoClickInSlider(Point* where, bool onThumb);
    void DoClickInMinRect(Point* where);
    void DoClickInPlusRect(Point* where);

    float GetValue() const { return fValue; }
    int16_t GetThumbOffset() const { return fThumbOffset; }
    const Rect& GetThumbRect() const { return fThumbRect; }
    const Rect& GetTextRect() const { return fTextRect; }

    static constexpr int16_t kBackgroundPict = 5005, kThumbPict = 5007, kMaskPict = 5008;

protected:
    void UpdateAreas();
    int32_t TrackWidth() const { return fTrackRect.right - fTrackRect.left; }
    void Step(float delta); // one auto-repeat step: clamp, publish, draw
    void Repeat(float sign);

    PixMapHandle fBackground = nullptr;
    PixMapHandle fThumb = nullptr;
    PixMapHandle fMask = nullptr;
    Rect fThumbRect{0, 0, 0, 0};
    Rect fPlusRect{0, 0, 0, 0}, fMinusRect{0, 0, 0, 0}, fTextRect{0, 0, 0, 0}, fTrackRect{0, 0, 0, 0},
        fZeroRect{0, 0, 0, 0};
    int16_t fThumbOffset = 0;
    float fValue = 0, fMax = 0, fMin = 0;
};
