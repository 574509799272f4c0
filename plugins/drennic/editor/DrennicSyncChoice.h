// The rhythmic/flowing switch of Drennic's panel. UI thread only.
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
