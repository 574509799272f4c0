// The grain-speed slider of Drennic's panel. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

// "Grain speed" (control 1011, 1..286): track 5006, thumb 5007 through mask 5008 at frame left +
// offset; the offset in pixels is the value. In rhythmic mode ("Rhythmic or Flowing" = 1, as read by
// the last draw) the track shows 14 cells (every other one shaded) and a drag snaps to the cells,
// whose values are the process's 14 rhythmic note values.
class DrennicSliderGrainSpeed : public virtual PellanControl
{
public:
    static constexpr int16_t kFirst = 1, kLast = 286;
    static constexpr int16_t kSteps = 14;
    static constexpr int16_t kGrab = 7; // a click off the thumb puts its left edge 7 pixels left of it

    ~DrennicSliderGrainSpeed() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    void UpdateControlRects();
    // The step cell's offset for an offset of the smooth range (single precision, as the cells are
    // drawn): 1..21 give 2, 170 gives 171, 275..286 give 276.
    static int16_t Snap(int16_t offset);
    // The width of a cell, 296/14 pixels.
    static float StepWidth() { return 296.0f / float(kSteps); }

    int16_t Offset() const { return fOffset; }
    int32_t Rhythmic() const { return fRhythmic; }

private:
    void Track(Point* where, bool stepped);

    int16_t fOffset = kFirst;
    int32_t fRhythmic = 0;
    Rect fThumbRect{0, 0, 0, 0};
    PixMapHandle fTrack = nullptr; // 5006
    PixMapHandle fThumb = nullptr; // 5007
    PixMapHandle fMask = nullptr;  // 5008
};
