// The stereo offset knob: a long knob on "Stereo offset" (-180..180 degrees, control 1025), turning
// linearly about its centre 0. In the one-channel layout (variant 0) there is no pair to offset: it
// shows picture 6020 in its frame instead, ignores clicks and shows no help. UI thread only.
#pragma once

#include "framework/editor/LongValueKnob.h"

class QTV_StereoPhaseDifference : public LongValueKnob
{
public:
    ~QTV_StereoPhaseDifference() override;

    void InitFromKCCInfo(int32_t variant) override;
    void Draw() override;
    int16_t ParseExtraParams(char* extra) override;
    void DoClick(Point* where, int32_t modifiers) override;
    // Option-click returns the offset to its default (0): the float knob's reset sets the float value,
    // which a long knob neither shows nor publishes.
    void DoClickKnob(Point* where, int32_t modifiers) override;
    void ShowHelpBalloon() override;

private:
    bool OneChannel();
    PixMapHandle fMonoPict = nullptr; // 6020
};
