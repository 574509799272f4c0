// The mono-stereo width slider of Drennic's panel. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

// "Mono-stereo" (control 1097, 0..93). Track 5110, thumb 5007 through mask 5008 at frame left + 1 +
// offset; the offset (1..93) is the value. Option-click returns to the default (93).
class DrennicMonoStereo : public virtual PellanControl
{
public:
    static constexpr int16_t kFirst = 1, kLast = 93;
    static constexpr int16_t kGrab = 8; // a click off the thumb puts its left edge 7 pixels left of it

    ~DrennicMonoStereo() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    void UpdateControlRects();
    int16_t Offset() const { return fOffset; }
    const Rect& ThumbRect() const { return fThumbRect; }

private:
    int16_t fOffset = kLast;
    Rect fThumbRect{0, 0, 0, 0};
    PixMapHandle fTrack = nullptr; // 5110
    PixMapHandle fThumb = nullptr; // 5007
    PixMapHandle fMask = nullptr;  // 5008
};
