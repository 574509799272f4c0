// The LFO speed slider: a horizontal picture slider for "LFO Speed" (steps 0..63, 3 pixels a step) with
// a 14 x 14 zone at its bottom-left corner that toggles "Sync to beats". While synced it shows the
// beat scale (the sample-and-hold one for that shape) and snaps to the steps that index whole powers
// of two and their 4/3 multiples in the cycle-length table, unless Command is held. Option-click sets
// the bound parameter's default. Bound to control 1060 ("LFO Speed"). UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

class QTV_LFOSpeedSlider : public virtual PellanControl
{
public:
    static constexpr int16_t kPixelsPerStep = 3;
    static constexpr int16_t kMaxPosition = 189; // step 63
    static constexpr int16_t kSyncZone = 14;
    static constexpr int16_t kGrab = 10; // a track click puts the thumb's left edge this far left of it

    ~QTV_LFOSpeedSlider() override;

    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    void UpdateControlRects();
    void DoClickInThumb(Point* where);

    // The synced snap of a thumb position (pixels): with r = (position / 3) mod 7, r 1 or 5 goes back
    // one step, r 3 or 6 forward one, r 2 back two.
    static int16_t Snap(int16_t position);

    int32_t GetValue() const { return fValue; }
    int16_t GetPosition() const { return fPosition; }
    int32_t GetSynced() const { return fSynced; }
    const Rect& GetThumbRect() const { return fThumbRect; }
    const Rect& GetTrackRect() const { return fTrackRect; }
    const Rect& GetSyncZone() const { return fSyncZone; }
    // The scale picture the next draw shows (6080 free, 6081 synced, 6082 synced sample and hold).
    int16_t CurrentScaleID();

private:
    // Snapped when synced and Command is up.
    int16_t SnapIfSynced(int16_t position);

    int32_t fValue = 0;
    PixMapHandle fSyncedScale = nullptr;   // 6081
    PixMapHandle fSyncedSHScale = nullptr; // 6082
    PixMapHandle fFreeScale = nullptr;     // 6080
    PixMapHandle fThumb = nullptr;         // 6085
    Rect fThumbRect{0, 0, 0, 0};
    Rect fTrackRect{0, 0, 0, 0};
    Rect fSyncZone{0, 0, 0, 0};
    int16_t fPosition = 0;
    int32_t fSynced = 0;
};
