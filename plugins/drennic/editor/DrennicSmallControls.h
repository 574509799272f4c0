// Drennic's small controls: the rhythmic/flowing switch, the mono-stereo width slider and the
// fine-tune buttons. Each is bound to one parameter by its control ID and loads its pictures when the
// layout item is parsed; a missing picture draws nothing. UI thread only.
#pragma once

#include "framework/editor/PellanControl.h"

// "Rhythmic or Flowing" (control 1085; 0 flowing, 1 rhythmic). Background 5070 over the frame, the lit
// key 5073 in the flowing area (top) or the rhythmic area (bottom), both the key's size at frame left
// + 1. Switching mode first sends the mode's preset of grain speed, length, speed random and envelope
// through the panel (so the host sees them), then the mode.
class DrennicSyncChoice : public virtual PellanControl
{
public:
    struct Preset {
        float grainSpeed, grainLength, speedRandom;
        int32_t envelope;
    };
    static constexpr Preset kFlowing{225.0f, 175.0f, 270.0f, 2};
    static constexpr Preset kRhythmic{171.0f, 161.0f, 1.0f, 3};

    ~DrennicSyncChoice() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    Rect FlowingArea();
    Rect RhythmicArea();
    int32_t State() const { return fState; }

private:
    void LoadPreset(const Preset& preset);

    int32_t fState = 0;
    PixMapHandle fBack = nullptr; // 5070
    PixMapHandle fKey = nullptr;  // 5073
};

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

// "Fine-tune Param" (control 1104). Three buttons over background 5031: '-' at frame left .. +8,
// reset at +11 .. +19, '+' at right - 8 .. right, each the frame's height, drawn pressed with 5032,
// 5033 and 5034. Held, '-' and '+' step the value by 0.001 every tick (1/60 s) while the mouse stays
// on them; reset holds it at 1.0; Option-click gives the default.
class DrennicFineTune : public virtual PellanControl
{
public:
    static constexpr float kStep = 0.001f;
    static constexpr float kHighest = 1.5f;

    ~DrennicFineTune() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void GetPublicValue() override;
    void MakeValuePublic() override;

    float Value() const { return fValue; }
    const Rect& MinusArea() const { return fMinus; }
    const Rect& ResetArea() const { return fReset; }
    const Rect& PlusArea() const { return fPlus; }

private:
    enum Button { kMinus, kResetButton, kPlus };
    void Hold(Button button);

    float fValue = 1.0f;
    Rect fMinus{0, 0, 0, 0}, fReset{0, 0, 0, 0}, fPlus{0, 0, 0, 0};
    bool fPressed[3] = {false, false, false};
    PixMapHandle fBack = nullptr;      // 5031
    PixMapHandle fPressedPict[3] = {}; // 5032 '-', 5033 reset, 5034 '+'
};
