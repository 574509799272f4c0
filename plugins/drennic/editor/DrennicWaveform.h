// The waveform display of Drennic's panel (layout keyword KCWaveDisplay): the recording as its
// 472-column overview, the red (left) and yellow (right) needles that bound the region the grains are
// read from, and the grain window walking between them. The needles' handles and the window can be
// dragged; a sound file dropped onto the display is loaded (through "DrennicFileParam").
//
// It keeps no recording of its own. Each drawing reads the overview afresh through the process's
// pointer in private parameter 18 (never kept between drawings: the process replaces its buffers when
// the sample rate changes) and copies it before drawing, so a value the audio thread writes meanwhile
// only shows at the next drawing. The editor/process handshake: parameter 20 asks for a drawing (the
// display clears it when it draws), 22 is held at 1 while the overview is read, 23 and 24 tell the
// process that the window is being dragged. UI thread only.
#pragma once

#include "framework/editor/DragAndDrop.h"

class DrennicWaveform : public DropZone
{
public:
    static constexpr int kColumns = 472;
    static constexpr int16_t kWaveLeft = 6, kWaveTop = 14, kWaveRight = 478, kWaveBottom = 82;
    static constexpr int16_t kHandle = 13, kNeedleWidth = 76;
    // The grab point of the grain window lies this far right of its left edge.
    static constexpr int16_t kWindowGrab = 14;

    ~DrennicWaveform() override;

    int16_t ParseExtraParams(char* extra) override;
    void Draw() override;
    void Idle() override;
    void DoClick(Point* where, int32_t modifiers) override;
    void GetPublicValue() override;
    OSErr DragReceiver(DragItemList* items) override;

    void UpdateControlRects();
    // Draws when parameter 20 asks for it.
    void DoDraw();

    const Rect& WaveRect() const { return fWaveRect; }
    const Rect& LeftHandle() const { return fLeftHandle; }
    const Rect& RightHandle() const { return fRightHandle; }
    const Rect& BetweenNeedles() const { return fBetween; }
    int32_t WindowLeft() const { return fWindowLeft; }
    int32_t WindowWidth() const { return fWindowWidth; }

private:
    void DrawCurtainNeedles();
    void DoClickInLeftCurtainNeedle();
    void DoClickInRightCurtainNeedle();
    void DoClickInLoopRect();
    void SetWaveRect();
    // The overview the process publishes, or null.
    const float* OverviewPointer() const;

    PixMapHandle fBackground = nullptr;                        // 5002
    PixMapHandle fLeftNeedle = nullptr, fLeftMask = nullptr;   // 5020, 5011
    PixMapHandle fRightNeedle = nullptr, fRightMask = nullptr; // 5010, 5021
    PixMapHandle fWindow = nullptr, fWindowMask = nullptr;     // 1137, 1133
    Rect fWaveRect{0, 0, 0, 0};
    Rect fLeftHandle{0, 0, 0, 0}, fRightHandle{0, 0, 0, 0};
    Rect fLeftNeedleRect{0, 0, 0, 0}, fRightNeedleRect{0, 0, 0, 0};
    Rect fBetween{0, 0, 0, 0};
    int32_t fWindowLeft = 0;
    int32_t fWindowWidth = 0;
    float fLeftNeedlePos = 0.0f, fRightNeedlePos = 0.0f;
    bool fRegistered = false;
};
