/*
 * Draws and edits the equaliser display: 32 fader columns with their thumbs over spectrum curves,
 * a band-edge label strip, and two cut-off needles on a logarithmic ruler. Clicks land in DoClick,
 * which sends fader rows to ClickInFaders and the ruler rows to the needle drags; both write panel
 * parameters while they hold them overridden, then publish the value. Idle calls Draw at most
 * every third tick. Draw runs the spectrum analysis from the display feed, then paints grid,
 * curves, strip, ruler, needles, thumbs and the fading value label offscreen. Analyse and the
 * needle drags share fRestart, and Analyse rewrites both display multipliers after each analysis.
 */
#include "plugins/verrimond/editor/VerrimondControl.h"

#include "framework/core/KorrinDeliverable.h"
#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/ToolboxUtils.h"
#include "platform/toolbox/ui/CoreGraphics.h"
#include "platform/toolbox/ui/QDText.h"
#include "platform/toolbox/ui/Regions.h"
#include "platform/toolbox/TextUtils.h"
#include "platform/toolbox/Time.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/dsp/VerrimondParms.h"
#include "plugins/verrimond/dsp/VerrimondPlugInInfo.h"
#include "plugins/verrimond/editor/VerrimondControls.h"
#include "plugins/verrimond/editor/VerrimondEditModes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Colours of the spectrum and grid, the needle labels and the background; brightness scales some
// of them in Draw.
constexpr RGBColor kGreen{1024, 64256, 18176};
constexpr RGBColor kAverageGrey{45000, 45000, 55000};
constexpr RGBColor kLowColour{65535, 0, 4608};
constexpr RGBColor kHighColour{65535, 51712, 0};
constexpr RGBColor kBlack{0, 0, 0};
// Written into the PPM multiplier after every analysis.
constexpr float kPeakDecay = 0.97f;
constexpr double kLowestHz = VerrimondSpectrum::kLowestHz; // ruler column 0
constexpr int32_t kMinFFT = VerrimondSpectrum::kMinFFT, kMaxFFT = VerrimondSpectrum::kMaxFFT;

// Frame-relative rows of the ruler area (see the header) and of the drawing.
constexpr int kLowNeedleTop = 286, kLowNeedleBottom = 384;
constexpr int kHighNeedleTop = 304, kHighNeedleBottom = 406;
constexpr int kNeedleReach = 4;
constexpr int kBandStripTop = 272, kBandStripBottom = 301, kBandStripRight = 419;
constexpr int kRulerTop = 385, kRulerBottom = 406;
constexpr int kFaderLabelTop = 23; // a fader's gain label never sits above this frame row

// Replaces the Pascal string's contents with the C text rather than appending; the end-fader
// prefixes rely on this.
void PText(unsigned char* out, const char* text)
{
    CToPString(text, out);
}

// Appends C text to a Pascal string.
void PAppend(unsigned char* out, const char* text)
{
    Str255 more;
    CToPString(text, more);
    pstrcat(out, more);
}

// Frequency text of the band labels and the fader labels: above the limit in kHz, else in Hz.
void FrequencyText(float hz, unsigned char* out, int16_t kHzDecimals)
{
    // Appends to out rather than replacing it. For example, 12500 Hz appends 12.5 with the given
    // decimals and " kHz", while 440 Hz appends 440 and " Hz".
    Str255 number;
    if (hz >= 10000.0f) {
        FloatToPString(hz / 1000.0f, number, kHzDecimals);
        pstrcat(out, number);
        PAppend(out, " kHz");
    } else {
        FloatToPString(hz, number, 0);
        pstrcat(out, number);
        PAppend(out, " Hz");
    }
}

// A value label: a rounded box 8 x 8 at its corners around the text whose baseline starts at (x, y).
void DrawLabelBox(const unsigned char* text, RGBColor textColour, RGBColor frameColour, RGBColor fill, int x,
                  int y, int width)
{
    // The box runs from 9 rows above the baseline to 3 below, with 2 columns spare on each side.
    // Text 30 wide at (100, 50) gives the rows 41 to 53 and the columns 98 to 132.
    const Rect box{int16_t(y - 9), int16_t(x - 2), int16_t(y + 3), int16_t(x + width + 2)};
    RGBForeColor(&fill);
    PaintRoundRect(&box, 8, 8);
    RGBForeColor(&frameColour);
    FrameRoundRect(&box, 8, 8);
    RGBForeColor(&textColour);
    MoveTo(int16_t(x), int16_t(y));
    DrawString(text);
}

void Line(int x0, int y0, int x1, int y1)
{
    MoveTo(int16_t(x0), int16_t(y0));
    LineTo(int16_t(x1), int16_t(y1));
}

bool IsDigidesignBuild()
{
    return GetKorrinDeliverable().digidesign;
}

} // namespace

// fZeroWhenStale is true exactly when the deliverable's flag is clear; it goes to every spectrum
// analysis.
VerrimondControl::VerrimondControl() : fZeroWhenStale(!IsDigidesignBuild())
{
    // Every fader and cut-off it edits is touched by the display itself.
    fPanelTouches = false;
}

VerrimondControl::~VerrimondControl()
{
    // Disposes all eight loaded pictures and nulls each handle.
    for (PixMapHandle* p :
         {&fThumb, &fThumbMask, &fFirstThumb, &fBandStrip, &fLowNeedle, &fHighNeedle, &fLastThumb, &fRuler}) {
        DisposePixMapAndBits(*p);
        *p = nullptr;
    }
    // The clip region is made lazily by the first Draw, so it may not exist.
    if (fSavedClip) DisposeRgn(fSavedClip);
}

int16_t VerrimondControl::ParseExtraParams(char*)
{
    // The column blocks and the band edges are laid out for at most the design width: a wider frame
    // from a layout is narrowed to it.
    if (fFrame.right - fFrame.left > kDesignWidth) fFrame.right = fFrame.left + kDesignWidth;
    // Returns 0 for every layout.
    return 0;
}

void VerrimondControl::InitFromKCCInfo(int32_t variant)
{
    PellanControl::InitFromKCCInfo(variant);
    // The altivec flag only chooses which ruler picture to load.
    const bool altivec = fPanel && fPanel->GetParamLong(kVrmAltivecFlag) != 0;
    fThumb = LoadPict(7005);
    fFirstThumb = LoadPict(7025);
    fLastThumb = LoadPict(7026);
    fThumbMask = LoadPict(7010);
    fBandStrip = LoadPict(7030);
    fLowNeedle = LoadPict(7040);
    fHighNeedle = LoadPict(7041);
    fRuler = LoadPict(altivec ? 7032 : 7033);
    fReceivesClick = true;
    fNextDrawTick = fLabelUntil = TickCount();
    fRestart = 1;
    fStrokeTick = 0;
    fStrokeFader = 1;
    // Needs fThumb loaded first, because the thumb rectangles take their width from its bounds.
    UpdateControlRects();
    fSpectrum.Reset();
    // Without a panel the feed is made with no settings and the FFT size is not tuned in.
    KorrinSettings* settings = fPanel ? fPanel->GetSettings() : nullptr;
    fFeed = std::make_unique<VerrimondDisplayFeed>(settings);
    if (settings)
        if (KorrinParm* size = settings->GetParameter(kVrmDrawFFTSize)) TuneIn(size);
    // Uses the FFT size parameter, or 4096 without a panel.
    RemakeAnalysis();
    GetPublicValue();
    // -1 hides the fader value label until a fader is touched.
    fLabelFader = -1;
}

void VerrimondControl::RemakeAnalysis()
{
    // Draw remakes through here whenever the analysis size differs from the clamped size
    // parameter.
    fSpectrum.Remake(fPanel ? fPanel->GetParamLong(kVrmDrawFFTSize) : 4096);
}

void VerrimondControl::ReceiveMessage(Transceiver*, FourCharCode code, void*)
{
    // "dfsc" remakes the analysis; "saus" squares both display multipliers, so 0.97 becomes 0.9409
    // until Analyse writes them again.
    if (code == FourCC("dfsc")) {
        RemakeAnalysis();
    } else if (code == FourCC("saus") && fPanel) {
        const float s = fPanel->GetParamFloat(kVrmSauzigMultiplier);
        const float m = fPanel->GetParamFloat(kVrmPPMMultiplier);
        fPanel->SetParamFloat(kVrmSauzigMultiplier, s * s);
        fPanel->SetParamFloat(kVrmPPMMultiplier, m * m);
    }
}

int32_t VerrimondControl::MouseToValue(int32_t v, int32_t top)
{
    // Higher on screen gives a higher value. With top 0, a mouse row of 4 or less gives kMaxDrag,
    // and rows at or below kMaxDrag + 4 give 0.
    const int32_t c = std::clamp(v - 4, top, top + kMaxDrag);
    return kMaxDrag - (c - top);
}

int32_t VerrimondControl::Fader(int k)
{
    // Clamped to the fader range; 0 when there is no panel.
    return fPanel ? std::clamp(fPanel->GetParamLong(kVrmFirstFader + uint32_t(k)), kVrmFaderMin, kVrmFaderMax)
                  : 0;
}

void VerrimondControl::SetFader(int k, double value)
{
    // Out-of-range faders and non-finite values are dropped. Others are truncated toward zero and
    // clamped, so 12.9 stores 12.
    if (!fPanel || k < 0 || k >= kFaders || !std::isfinite(value)) return;
    const double limited = std::clamp(std::trunc(value), double(kVrmFaderMin), double(kVrmFaderMax));
    fPanel->SetParamLong(kVrmFirstFader + uint32_t(k), int32_t(limited));
}

int32_t VerrimondControl::EditMode()
{
    // Any stored mode outside 0 to 4 is clamped into that range.
    return fPanel ? std::clamp(fPanel->GetParamLong(kVrmFaderEditMode), 0, 4) : 0;
}

void VerrimondControl::ShowLabel(int k)
{
    fLabelFader = int16_t(k);
    fLabelUntil = TickCount() + kLabelTicks;
}

void VerrimondControl::UpdateControlRects()
{
    // Columns are 13 pixels apart. Fader k owns columns 2 to 15 past its 13k offset, and its thumb
    // is 9 rows tall with its top 263 minus the value below the frame top. Fader 2 at value 100
    // has its thumb left at frame.left + 30 and its top at frame.top + 163.
    Rect frame;
    GetFrame(&frame);
    const Rect thumb = PictBounds(fThumb);
    const int thumbWidth = thumb.right - thumb.left;
    for (int k = 0; k < kFaders; ++k) {
        fFaderRects[k] = Rect{frame.top, int16_t(frame.left + 13 * k + 2), frame.bottom,
                              int16_t(frame.left + 13 * k + 15)};
        const int value = Fader(k);
        const int16_t left = int16_t(frame.left + 13 * k + 4);
        fThumbRects[k] = Rect{int16_t(frame.top + 263 - value), left, int16_t(frame.top + 272 - value),
                              int16_t(left + thumbWidth)};
    }
}

// ---- Clicks ----------------------------------------------------------------------------------

void VerrimondControl::DoClick(Point* where, int32_t modifiers)
{
    // Works in frame-relative coordinates to match the needle columns set by Draw.
    if (!where || !fPanel) return;
    Rect frame;
    GetFrame(&frame);
    const int v = where->v - frame.top, h = where->h - frame.left;
    if (v > kLastFaderRow) {
        // The low and high needle row ranges overlap between 304 and 384, so a click there within
        // reach of both needles goes to the low one.
        if (v >= kLowNeedleTop && v <= kLowNeedleBottom && std::abs(h - fLowNeedleX) <= kNeedleReach)
            ClickInLeftNeedle(where, modifiers);
        else if (v >= kHighNeedleTop && v <= kHighNeedleBottom && std::abs(h - fHighNeedleX) <= kNeedleReach)
            ClickInRightNeedle(where, modifiers);
    } else {
        ClickInFaders(where, modifiers);
    }
    // Publishes after every click, including one that hits neither needle.
    PellanControl::MakeValuePublic();
}

void VerrimondControl::ClickInFaders(Point*, int32_t)
{
    // The gooeyness and the starting snapshot are read once per click; every step edits relative
    // to that snapshot.
    const float g = fPanel->GetParamFloat(kVrmGooeyness);
    vrm::FaderValues start;
    for (int k = 0; k < kFaders; ++k)
        start[size_t(k)] = Fader(k);
    Rect frame;
    GetFrame(&frame);
    // Overrides all faders for the whole drag and releases them after it.
    for (int k = 0; k < kFaders; ++k)
        fPanel->Override(kVrmFirstFader + uint32_t(k), true);

    // One step of the edit mode, passed to the panel fader by fader in the order the step sets them.
    const auto step = [&](int32_t mode, int k, int32_t t, int strokeFrom) {
        // The current faders are re-read for each step so that each edit starts from what the
        // panel holds now. Only the faders EditFaders lists are written, in its order.
        vrm::FaderValues faders;
        for (int j = 0; j < kFaders; ++j)
            faders[size_t(j)] = Fader(j);
        const vrm::FaderEdits edits = vrm::EditFaders(mode, k, t, start, g, strokeFrom, faders);
        for (int i = 0; i < edits.count; ++i) {
            const int j = edits.fader[size_t(i)];
            SetFader(j, faders[size_t(j)]);
        }
    };

    // StillDown reports the release once: after it, the button is up for good.
    bool down = true;
    // Once StillDown has reported the release, later checks return false without asking again.
    const auto stillDown = [this, &down] { return down && (down = StillDown()); };
    Point p;
    while (stillDown()) {
        GetMouse(&p);
        int32_t t = MouseToValue(p.v, frame.top);
        for (int k = 0; k < kFaders; ++k) {
            // The open interval makes the columns disjoint, so at most one fader takes each mouse
            // position.
            if (!(frame.left + 13 * k + 2 < p.h && p.h < frame.left + 13 * k + 15)) continue;
            const int32_t mode = EditMode();
            switch (mode) {
            case vrm::kFreeDraw: {
                // The stroke joins from its previous fader when that step came within the stroke time.
                const bool joins = TickCount() - fStrokeTick <= uint32_t(kStrokeTicks);
                step(mode, k, t, joins ? std::clamp(int(fStrokeFader), 0, kFaders - 1) : -1);
                // Remembers this fader and tick so the next free-draw step can join from here.
                fStrokeFader = int16_t(k);
                fStrokeTick = TickCount();
                break;
            }
            case vrm::kFlat:
            case vrm::kMagnetic:
                step(mode, k, t, -1);
                break;
            case vrm::kAmplify:
            case vrm::kExaggerate:
                // Steps from the same snapshot while the mode holds and the button is down; the faders
                // as they then stand are the snapshot from there on.
                do {
                    step(mode, k, t, -1);
                    ShowLabel(k);
                    if (EditMode() != mode || !stillDown()) break;
                    GetMouse(&p);
                    t = MouseToValue(p.v, frame.top);
                } while (true);
                // Refreshes the snapshot so later steps start from the amplified or exaggerated
                // result.
                for (int j = 0; j < kFaders; ++j)
                    start[size_t(j)] = Fader(j);
                break;
            default:
                break;
            }
            ShowLabel(k);
        }
        // Publishes on every pass of the drag loop, whether or not a fader column was hit.
        PellanControl::MakeValuePublic();
    }

    for (int k = 0; k < kFaders; ++k)
        fPanel->Override(kVrmFirstFader + uint32_t(k), false);
}

// Drags one needle: its cut-off follows the mouse one step per column; with Shift the other cut-off
// moves by the same number of steps. The low needle's mouse position is first kept inside the frame.
static void DragNeedle(VerrimondControl& control, KorrinControl* panel, Point* where, bool low,
                       int32_t& restart)
{
    // Each cut-off parameter holds a column number: the mouse column minus frame.left, clamped to
    // its own range. With frame.left 10, a mouse at 110 sets 100.
    const uint32_t own = low ? kVrmLoCutOff : kVrmHiCutOff, other = low ? kVrmHiCutOff : kVrmLoCutOff;
    const float ownMin = panel->GetParamFloatMin(own), ownMax = panel->GetParamFloatMax(own);
    const float otherMin = panel->GetParamFloatMin(other), otherMax = panel->GetParamFloatMax(other);
    Rect frame;
    control.GetFrame(&frame);
    // Both cut-offs are overridden because Shift can move the other one during the drag.
    panel->Override(kVrmLoCutOff, true);
    panel->Override(kVrmHiCutOff, true);
    // Only the low needle's column is clamped to the frame; the high one is taken as it stands.
    int32_t last = low ? std::clamp<int32_t>(where->h, frame.left, frame.right) : where->h;
    Point p;
    while (control.StillDown()) {
        control.GetMouse(&p);
        const int32_t h = low ? std::clamp<int32_t>(p.h, frame.left, frame.right) : p.h;
        // Polls without writing anything while the column is unchanged.
        if (h == last) continue;
        const int32_t dx = p.h - last;
        panel->SetParamFloat(own, std::clamp(float(h - frame.left), ownMin, ownMax));
        if (ShiftKeyDown())
            panel->SetParamFloat(other,
                                 std::clamp(panel->GetParamFloat(other) + float(dx), otherMin, otherMax));
        // Makes the next Analyse start its band averaging with a zero multiplier.
        restart = 1;
        last = h;
    }
    panel->Override(kVrmLoCutOff, false);
    panel->Override(kVrmHiCutOff, false);
}

void VerrimondControl::ClickInLeftNeedle(Point* where, int32_t)
{
    DragNeedle(*this, fPanel, where, true, fRestart);
}

void VerrimondControl::ClickInRightNeedle(Point* where, int32_t)
{
    DragNeedle(*this, fPanel, where, false, fRestart);
}

void VerrimondControl::Idle()
{
    // Draws only when the tick passes fNextDrawTick, which is set 2 ahead, so draws come at least
    // 3 ticks apart.
    const uint32_t t = TickCount();
    if (t > fNextDrawTick) {
        Draw();
        fNextDrawTick = t + 2;
    }
}

// ---- Drawing ---------------------------------------------------------------------------------

void VerrimondControl::Analyse(double h, int32_t width, float p)
{
    // The band edges may be null without a panel; the spectrum receives them either way.
    const float* freqs =
        fPanel ? static_cast<const float*>(fPanel->GetSettings()->GetParamPtr(kVrmFreqs)) : nullptr;
    const float s = fPanel->GetParamFloat(kVrmSauzigMultiplier);
    const float m = fPanel->GetParamFloat(kVrmPPMMultiplier);
    // After a restart the band multiplier is 0 for one analysis only, because fRestart is cleared
    // here.
    const float bandS = fRestart ? 0.0f : s;
    fRestart = 0;
    fSpectrum.Analyse(fFeed.get(), fZeroWhenStale, freqs, h, width, p, s, bandS, m);
    // The multipliers are overwritten after each analysis: the Sauzig one with the curve latency,
    // the PPM one with kPeakDecay. A "saus" message squares whatever was last written.
    fPanel->SetParamFloat(kVrmSauzigMultiplier, fPanel->GetParamFloat(kVrmCurveLatency));
    fPanel->SetParamFloat(kVrmPPMMultiplier, kPeakDecay);
}

void VerrimondControl::DrawCurves(int32_t width, int32_t height)
{
    GrafPtr port = QDCurrentPort();
    CGContextRef ctx = nullptr;
    // Draws nothing if no CG context can be opened on the current port.
    if (QDBeginCGContext(port, &ctx) != noErr || !ctx) return;
    const CGRect box = CGContextGetClipBoundingBox(ctx);
    const float x0 = box.origin.x, y0 = box.origin.y;
    CGContextSetShouldAntialias(ctx, true);
    CGContextSetLineWidth(ctx, 1.2f);
    // Draws no more columns than the spectrum holds, even in a wider frame.
    const int32_t columns = std::min(width, int32_t(VerrimondSpectrum::kColumns));
    const auto curve = [&](const std::vector<float>& levels, float base, float span) {
        CGContextBeginPath(ctx);
        for (int32_t x = 0; x < columns; ++x) {
            const float level = levels[size_t(x)];
            const float y = y0 + base + span * level;
            // A run of equal non-zero levels adds no points, so the line goes straight from the
            // run's start to the next differing level. Zero levels always add a point.
            if (x == 0)
                CGContextMoveToPoint(ctx, x0 + float(x), y);
            else if (level != levels[size_t(x - 1)] || level == 0.0f)
                CGContextAddLineToPoint(ctx, x0 + float(x), y);
        }
        CGContextStrokePath(ctx);
    };
    const float b = std::clamp(fPanel->GetParamFloat(kVrmBrightness), 0.0f, 1.0f);
    // The peak curve is green dimmed to 60% of the brightness.
    const RGBColor peak = ScaleColor(0.6f * b, kGreen);
    CGContextSetRGBStrokeColor(ctx, peak.red / 65535.0f, peak.green / 65535.0f, peak.blue / 65535.0f, 1.0f);
    // Peaks and band averages hang from the row that is kFaderRows above the bottom, spanning
    // kFaderRows rows. The log average spans 81 rows from row 21.
    curve(fSpectrum.Peaks(), float(height - kFaderRows), float(kFaderRows));
    CGContextSetRGBStrokeColor(ctx, kAverageGrey.red / 65536.0f, kAverageGrey.green / 65536.0f,
                               kAverageGrey.blue / 65536.0f, 1.0f);
    curve(fSpectrum.BandAverage(), float(height - kFaderRows), float(kFaderRows));
    curve(fSpectrum.LogAverage(), 21.0f, 81.0f);
    // Must pair with QDBeginCGContext before the port is used again.
    QDEndCGContext(port, &ctx);
}

void VerrimondControl::Draw()
{
    // h is the Nyquist frequency: a 44100 Hz rate gives 22050.
    if (!fPanel || !fPanel->GetSettings()) return;
    KorrinSettings* settings = fPanel->GetSettings();
    const double rate = fPanel->GetHost() ? fPanel->GetHost()->GetSampleRate() : 0.0;
    const double h = 0.5 * rate;
    const float* freqs = static_cast<const float*>(settings->GetParamPtr(kVrmFreqs));
    const float b = std::clamp(fPanel->GetParamFloat(kVrmBrightness), 0.0f, 1.0f);
    // The FFT size parameter may change without a "dfsc" message; the clamped value is compared so
    // the analysis follows it.
    if (fSpectrum.Size() != std::clamp(fPanel->GetParamLong(kVrmDrawFFTSize), kMinFFT, kMaxFFT))
        RemakeAnalysis();
    // Thumb rectangles are recomputed from the current fader values before anything is drawn.
    UpdateControlRects();
    Rect frame;
    GetFrame(&frame);
    const int32_t W = frame.right - frame.left, H = frame.bottom - frame.top;
    // No ring, no rate (or one whose ruler would not reach above 18 Hz) or no frame: nothing to draw.
    if (fSpectrum.Size() == 0 || !fFeed || !fFeed->Ring() || !(h > kLowestHz) || W <= 0 || H <= 0) return;

    const RGBColor grid = ScaleColor(0.6f * 0.6f * b, kGreen);
    const RGBColor labelText = ScaleColor(b, RGBColor{10000, 10000, 10000});
    const RGBColor faderLabel = ScaleColor(0.6f, kGreen);
    const RGBColor freqLabel = ScaleColor(0.8f, kAverageGrey);

    // BeginDraw here pairs with EndDraw at the end, even when there is no offscreen.
    fFeed->BeginDraw();
    if (!fSavedClip) fSavedClip = NewRgn(); // kept: a drawing allocates nothing once warm
    RgnHandle savedClip = fSavedClip;
    // The caller's clip is saved before ClipRect narrows it and is restored after drawing.
    GetClip(savedClip);
    StartOffscreen();
    Offscreen* off = GetOffscreen();
    if (off) {
        off->MakeOffCurrentPort();
        PixMapHandle dst = OffscreenPixMap(this);
        ClipRect(&frame);
        RGBForeColor(&kBlack);
        PaintRect(&frame);
        const int ox = frame.left, oy = frame.top;

        // Pixel ratio: column x of the ruler stands for 18 p^x Hz, column W for h.
        fPixelRatio = float(std::pow(h / kLowestHz, 1.0 / double(W)));
        const double lnP = std::log(double(fPixelRatio));

        // Grid between the fader columns, the 0 dB row and the ruler's octave lines.
        TextFont(21);
        TextSize(9);
        RGBForeColor(&grid);
        // Vertical grid lines fall every 13 columns, between the fader columns; the 0 dB line is
        // row 135.
        for (int x = 1; x < W; x += 13)
            Line(ox + x, oy, ox + x, oy + kFaderRows);
        Line(ox, oy + 135, ox + W - 1, oy + 135);
        Str255 text;
        for (double f = 25.0; f < h; f *= 2.0) {
            // Inverts the pixel ratio. With the numbers above, 25 Hz gives ln(25/22050)/0.01778 +
            // 400, about 18.5, truncated to column 18. Lines continue at 50, 100 Hz and so on
            // below h.
            const int x = int(std::trunc(std::log(f / h) / lnP + W));
            Line(ox + x, oy + 293, ox + x, oy + 386);
            FloatToPString(float(f), text, 0);
            MoveTo(int16_t(ox + x + 2), int16_t(oy + 363));
            DrawString(text);
        }

        // Must run before DrawCurves, which plots the levels this analysis leaves.
        Analyse(h, W, fPixelRatio);
        DrawCurves(W, H);

        // The band-label strip and the high needle's ruler.
        const Rect stripSrc = PictBounds(fBandStrip);
        Rect strip{int16_t(oy + kBandStripTop), int16_t(ox), int16_t(oy + kBandStripBottom),
                   int16_t(ox + kBandStripRight)};
        // The picture is scaled into the strip and ruler rectangles by CopyPixMapBits.
        CopyPixMapBits(fBandStrip, dst, &stripSrc, &strip);
        const Rect rulerSrc = PictBounds(fRuler);
        Rect ruler{int16_t(oy + kRulerTop), int16_t(ox), int16_t(oy + kRulerBottom),
                   int16_t(ox + kDesignWidth)};
        CopyPixMapBits(fRuler, dst, &rulerSrc, &ruler);

        // Band-edge labels: every fourth fader's lower edge.
        RGBForeColor(&labelText);
        // 52 columns is four faders, so each label names every fourth band edge, k = 0, 4, 8 and
        // so on.
        for (int x = 1, k = 0; x < W && k < kVrmFreqsCount; x += 52, k += 4) {
            text[0] = 1;
            text[1] = 0xC6; // the increment sign
            // A missing edge table shows as 0 Hz.
            FrequencyText(freqs ? freqs[k] : 0.0f, text, 1);
            MoveTo(int16_t(ox + x + 11), int16_t(oy + 281));
            DrawString(text);
        }

        // Needles: one column per cut-off step.
        fLowNeedleX = int16_t(std::trunc(fPanel->GetParamFloat(kVrmLoCutOff)));
        fHighNeedleX = int16_t(std::trunc(fPanel->GetParamFloat(kVrmHiCutOff)));
        fLowNeedleRect = Rect{int16_t(oy + 286), int16_t(ox + fLowNeedleX - 6), int16_t(oy + 298),
                              int16_t(ox + fLowNeedleX + 5)};
        fHighNeedleRect = Rect{int16_t(oy + 386), int16_t(ox + fHighNeedleX - 6), int16_t(oy + 398),
                               int16_t(ox + fHighNeedleX + 5)};
        const Rect lowSrc = PictBounds(fLowNeedle), highSrc = PictBounds(fHighNeedle);
        CopyPixMapBits(fLowNeedle, dst, &lowSrc, &fLowNeedleRect);
        CopyPixMapBits(fHighNeedle, dst, &highSrc, &fHighNeedleRect);

        // The cut-off frequencies by their needles.
        const auto cutOffText = [&](int x) {
            text[0] = 0;
            // Column x stands for h p^(x - W). Column W gives h, and column 18 in the example
            // above gives about 25 Hz.
            FloatToPString(float(h * std::pow(double(fPixelRatio), double(x - W))), text, 0);
            PAppend(text, " Hz");
        };
        cutOffText(fLowNeedleX);
        int width = StringWidth(text);
        RGBForeColor(&kLowColour);
        Line(ox + fLowNeedleX, oy + 302, ox + fLowNeedleX, oy + 383);
        // The low label sits right of its needle near the left edge (column 28 or less), otherwise
        // left of it.
        int lx = fLowNeedleX <= 28 ? fLowNeedleX + 3 : fLowNeedleX - width - 2;
        // The label positions are recorded as drawn.
        fLowLabelAt = Point{int16_t(oy + 318), int16_t(ox + lx)};
        DrawLabelBox(text, kLowColour, ScaleColor(0.5f, kLowColour), ScaleColor(0.3f, kLowColour), ox + lx,
                     oy + 318, width);
        cutOffText(fHighNeedleX);
        width = StringWidth(text);
        RGBForeColor(&kHighColour);
        Line(ox + fHighNeedleX, oy + 302, ox + fHighNeedleX, oy + 383);
        // The high label moves to the left of its needle when it would reach past the frame's
        // width.
        const int hx = fHighNeedleX > W - width - 2 ? fHighNeedleX - width - 2 : fHighNeedleX + 3;
        fHighLabelAt = Point{int16_t(oy + 333), int16_t(ox + hx)};
        DrawLabelBox(text, kHighColour, ScaleColor(0.5f, kHighColour), ScaleColor(0.3f, kHighColour), ox + hx,
                     oy + 333, width);

        // Thumbs through their mask.
        const Rect maskSrc = PictBounds(fThumbMask);
        for (int k = 0; k < kFaders; ++k) {
            // The first and last faders have their own thumb pictures; all three share one mask.
            PixMapHandle thumb = k == 0 ? fFirstThumb : k == kFaders - 1 ? fLastThumb : fThumb;
            const Rect src = PictBounds(thumb);
            CopyPixMapMask(thumb, fThumbMask, dst, &src, &maskSrc, &fThumbRects[k]);
        }

        // The value label of the fader touched last, fading out.
        const uint32_t now = TickCount();
        if (fLabelFader >= 0 && fLabelFader < kFaders && now < fLabelUntil) {
            const int k = fLabelFader;
            // Alpha is 1 until 8.4 ticks remain, then falls linearly to 0.3 at expiry. With 6
            // ticks left it is 0.8.
            const float a = std::min(float(fLabelUntil - now) / 12.0f + 0.3f, 1.0f);
            const int32_t position = Fader(k);
            text[0] = 0;
            if (position == 0) {
                PText(text, "-inf dB");
            } else {
                // The fader position is mapped through the 36 breakpoints to a gain, shown in dB;
                // position 0 is shown as -inf dB.
                const float x =
                    20.0f * std::log10(InterpolateBreakpoints(int16_t(position), gThumbBreakPoints, 36));
                // Only gains above 0 dB get a "+"; otherwise text stays empty from above.
                if (x > 0.0f) PText(text, "+");
                Str255 number;
                FloatToShortPString(x, number);
                pstrcat(text, number);
                PAppend(text, " dB");
            }
            const Rect& thumb = fThumbRects[k];
            // Puts a label left of the thumb unless it would cross the frame's left edge, then
            // puts it right of the thumb.
            const auto placeX = [&](int textWidth) {
                const int left = thumb.left - textWidth - 3;
                return left < frame.left ? thumb.right + 3 : left;
            };
            width = StringWidth(text);
            // The label sits 2 rows below the thumb, but never above row kFaderLabelTop.
            const int y = std::max(thumb.bottom + 2, oy + kFaderLabelTop);
            DrawLabelBox(text, ScaleColor(a, faderLabel), ScaleColor(0.6f, faderLabel),
                         ScaleColor(0.3f, faderLabel), placeX(width), y, width);
            text[0] = 0;
            float hz = 0.0f;
            // Inner faders show the midpoint of their two edges, so fader 5 shows (freqs[4] +
            // freqs[5]) / 2; the end faders show edges 0 and 30.
            if (freqs)
                hz = k == 0 ? freqs[0] : k == kFaders - 1 ? freqs[30] : (freqs[k - 1] + freqs[k]) / 2.0f;
            // PText replaces the text, so the end prefix comes first and FrequencyText appends
            // after it.
            if (k == 0) PText(text, "< ");
            if (k == kFaders - 1) PText(text, "> ");
            FrequencyText(hz, text, 2);
            width = StringWidth(text);
            // The frequency label sits 14 rows above the gain label.
            DrawLabelBox(text, ScaleColor(a, freqLabel), ScaleColor(0.5f, freqLabel),
                         ScaleColor(0.3f, freqLabel), placeX(width), y - 14, width);
        }
        // Copies the offscreen to the port before the offscreen is stopped.
        off->MakeOnCurrentPort();
    }
    // Stopped and the clip restored whether or not an offscreen was obtained.
    StopOffscreen();
    SetClip(savedClip);
    fFeed->EndDraw();
    ++fDrawCount;
}
