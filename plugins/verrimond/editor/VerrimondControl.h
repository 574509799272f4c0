// Verrimond's display (keyword "KCPirelControl", control 6000): 32 faders drawn over a live spectrum
// of the plug-in's output, and below them a logarithmic frequency ruler with the needles of the low
// and the high cut-off. Dragging in the fader area edits the faders by the current "Fader Edit Mode";
// dragging a needle moves its cut-off. UI thread only.
//
// Geometry (relative to the frame's top-left corner; the layout puts the frame at panel y = 42 and
// makes it 418 wide, so one ruler column is one cut-off step):
//   fader k (0..31, parameter 6 + k): click column x = 13k + 2 .. 13k + 15, thumb 13k + 4 over the
//   thumb's width, rows 263 - value .. 272 - value; the mouse at row y stands for 263 - (y - 4),
//   limited to 0..263. Rows 0..272 take fader clicks; below them the low needle is hit in rows
//   286..384, the high needle in rows 304..406, each within 4 columns of the needle.
//
// Drawing (at most every 2 ticks from Idle): the newest "draw fft size" samples of the display ring
// are analysed (VerrimondSpectrum) into a band-aligned average, its peak and a log-axis average per
// column, drawn as three antialiased curves. The ring's address is read from "DrawBuf" for each
// drawing and never kept (VerrimondDisplayFeed). A drag in the fader area moves the faders by the edit
// mode's rule (VerrimondEditModes), step by step from the snapshot taken at the press.
//
// The display touches (Override) the faders and cut-offs it edits itself; the panel does not touch
// its bound parameter (loCutOff) around the click.
#pragma once

#include "framework/editor/PellanControl.h"
#include "plugins/verrimond/editor/VerrimondDisplayFeed.h"
#include "plugins/verrimond/editor/VerrimondSpectrum.h"

#include <memory>

class VerrimondControl : public virtual PellanControl
{
public:
    static constexpr int kFaders = 32;
    static constexpr int kDesignWidth = 418;  // widest frame provided for (the layout's width)
    static constexpr int kFaderRows = 273;    // level 0 lies on this row, level 1 on row 0
    static constexpr int kLastFaderRow = 272; // clicks at or above this frame row edit faders
    static constexpr int kMaxDrag = 263;      // values a drag can give: 0..263
    static constexpr int kLabelTicks = 180;   // a fader's value label shows this long
    static constexpr int kStrokeTicks = 9;    // free draw joins strokes this close in time

    VerrimondControl();
    ~VerrimondControl() override;

    int16_t ParseExtraParams(char* extra) override;
    void InitFromKCCInfo(int32_t variant) override;
    void DoClick(Point* where, int32_t modifiers) override;
    void Draw() override;
    void Idle() override;
    void ReceiveMessage(Transceiver* sender, FourCharCode code, void* data) override;

    // The 32 fader and thumb rectangles from the frame and the faders' values.
    void UpdateControlRects();

    // Level of an amplitude (VerrimondSpectrum::LevelOf).
    static float LevelOf(const float* table, float v) { return VerrimondSpectrum::LevelOf(table, v); }
    // The fader value a mouse at panel row v stands for (0..263) in a frame whose top is `top`.
    static int32_t MouseToValue(int32_t v, int32_t top);

    // For tests: the per-column levels of the last drawing, the level table, where the needles and
    // the labels are, and which analysis mode (zeros when no new samples) is in use.
    const float* Peaks() const { return fSpectrum.Peaks().data(); }
    const float* BandAverage() const { return fSpectrum.BandAverage().data(); }
    const float* LogAverage() const { return fSpectrum.LogAverage().data(); }
    const float* LevelTable() const { return fSpectrum.LevelTable().data(); }
    const Rect& FaderRect(int k) const { return fFaderRects[k]; }
    const Rect& ThumbRect(int k) const { return fThumbRects[k]; }
    int16_t LowNeedleX() const { return fLowNeedleX; }
    int16_t HighNeedleX() const { return fHighNeedleX; }
    int16_t LabelFader() const { return fLabelFader; }
    bool RestartPending() const { return fRestart != 0; }
    int32_t FFTSize() const { return fSpectrum.Size(); }
    int32_t DrawCount() const { return fDrawCount; }
    // Where the last drawing put the cut-off labels' text (panel coordinates of the text's start).
    Point LowLabelAt() const { return fLowLabelAt; }
    Point HighLabelAt() const { return fHighLabelAt; }
    // Zeroing the analysis when the ring has not moved: the Audio Unit, MAS and VST builds do, the
    // Digidesign build analyses the last samples again (chosen from the deliverable at construction).
    void SetZeroWhenStale(bool zero) { fZeroWhenStale = zero; }

private:
    void ClickInFaders(Point* where, int32_t modifiers);
    void ClickInLeftNeedle(Point* where, int32_t modifiers);
    void ClickInRightNeedle(Point* where, int32_t modifiers);
    void RemakeAnalysis(); // the analysis buffer and the display FFT at "draw fft size"
    int32_t EditMode();
    int32_t Fader(int k);
    void SetFader(int k, double value); // truncated toward zero, limited to 0..265
    void ShowLabel(int k);
    // One drawing's analysis: the spectrum into the per-column levels. h = half the sample rate.
    void Analyse(double h, int32_t width, float pixelRatio);
    void DrawCurves(int32_t width, int32_t height);

    uint32_t fStrokeTick = 0;
    int16_t fStrokeFader = 1;
    PixMapHandle fThumb = nullptr;      // 7005
    PixMapHandle fThumbMask = nullptr;  // 7010
    PixMapHandle fFirstThumb = nullptr; // 7025, fader 1
    PixMapHandle fBandStrip = nullptr;  // 7030
    PixMapHandle fLowNeedle = nullptr;  // 7040
    PixMapHandle fHighNeedle = nullptr; // 7041
    PixMapHandle fLastThumb = nullptr;  // 7026, fader 32
    PixMapHandle fRuler = nullptr;      // 7032 or 7033
    Rect fLowNeedleRect{0, 0, 0, 0}, fHighNeedleRect{0, 0, 0, 0};
    Rect fFaderRects[kFaders] = {};
    Rect fThumbRects[kFaders] = {};
    VerrimondSpectrum fSpectrum;
    float fPixelRatio = 1.0f;
    int16_t fLabelFader = -1;
    uint32_t fLabelUntil = 0;
    int16_t fLowNeedleX = 0, fHighNeedleX = 0;
    int32_t fRestart = 1;
    uint32_t fNextDrawTick = 0;
    std::unique_ptr<VerrimondDisplayFeed> fFeed;
    bool fZeroWhenStale = true;
    int32_t fDrawCount = 0;
    Point fLowLabelAt{0, 0}, fHighLabelAt{0, 0};
    RgnHandle fSavedClip = nullptr; // the port's clip, kept across a drawing
};
