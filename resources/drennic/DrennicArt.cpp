// Drennic's own pictures, painted at build time in the family look: so far the panel (2090), the about
// picture (5000) and the record button (5050 off, 5060 on). The frames below are those of Drennic.restext;
// every control's picture that covers its whole frame is to be painted over the panel as it lies under that
// frame.
#include "resources/shared/SolvaneLook.h"

#include <cmath>
#include <string>

namespace
{

using namespace look;

// ---- Frames of the layout (left, top, width, height in panel coordinates) -----------------------
constexpr int kPanelW = 520, kPanelH = 340;
struct Frame {
    int x, y, w, h;
};
constexpr Frame kWave{15, 56, 485, 97};
constexpr Frame kRecord{15, 172, 60, 20};
constexpr Frame kLoadSave{85, 172, 120, 20};
constexpr Frame kSync{215, 166, 40, 40};
constexpr Frame kEnvelope{270, 172, 80, 20};
constexpr Frame kPitchGrid{360, 172, 140, 20};
constexpr Frame kGrainSpeed{15, 222, 310, 18};
constexpr Frame kMonoStereo{340, 222, 110, 16};
constexpr Frame kFineTune{460, 224, 40, 12};
constexpr int kKnobX[5] = {30, 122, 214, 306, 398};
constexpr int kKnobY = 262;

using Paint = look::Cairo;

void Text(cairo_t* cr, double x, double y, const std::string& text, uint32_t rgb, Align align = Align::Left,
          double size = 9, bool bold = true, double spacing = 0)
{
    if (spacing > 0)
        Title(cr, x, y, text, rgb, align, size, spacing);
    else
        Label(cr, x, y, text, rgb, align, size, bold);
}

void Well(cairo_t* cr, const Frame& f, double pad, double r)
{
    Recess(cr, f.x - pad, f.y - pad, f.w + 2 * pad, f.h + 2 * pad, r);
}

// A small label above a control's frame.
void Caption(cairo_t* cr, const Frame& f, const char* text, Align align = Align::Left)
{
    const double x = align == Align::Centre ? f.x + f.w / 2.0 : f.x;
    Text(cr, x, f.y - 4, text, kLabel, align, 7.5, true, 0.8);
}

void PaintPanel(cairo_t* cr)
{
    PanelFace(cr, 0, 0, kPanelW, kPanelH);
    // Header band.
    cairo_rectangle(cr, 0, 0, kPanelW, 46);
    SetVertical(cr, 0, 0x2B2F35, 46, 0x1E2125);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 46, kPanelW, 1);
    SetColour(cr, kShade);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 47, kPanelW, 1);
    SetColour(cr, kHighlight, 0.35);
    cairo_fill(cr);
    Text(cr, 18, 29, "DRENNIC", kLabel, Align::Left, 19, true, 3.0);
    Text(cr, 20, 40, "GRANULAR SAMPLER", kAccent, Align::Left, 7.5, true, 2.2);
    cairo_rectangle(cr, 170, 22, 150, 1);
    SetColour(cr, kAccentDim);
    cairo_fill(cr);

    // The recording: the waveform's well (needles and the grain window are drawn inside it).
    Plate(cr, 6, 52, 508, 158, "");
    Well(cr, kWave, 2, 4);
    Caption(cr, kRecord, "RECORD");
    Caption(cr, kLoadSave, "FILE");
    Caption(cr, kSync, "SYNC", Align::Centre);
    Caption(cr, kEnvelope, "ENVELOPE");
    Caption(cr, kPitchGrid, "PITCH GRID");
    Well(cr, kPitchGrid, 1, 3);
    Well(cr, kEnvelope, 1, 3);

    // Grain controls: speed slider, mono-stereo width, fine tune, then the knobs.
    Plate(cr, 6, 212, 508, 122, "");
    Caption(cr, kGrainSpeed, "GRAIN SPEED");
    Text(cr, kGrainSpeed.x + kGrainSpeed.w, kGrainSpeed.y - 4, "SLOW  -  FAST", kLabelDim, Align::Right, 6.5,
         true, 0.6);
    Caption(cr, kMonoStereo, "MONO - STEREO");
    Caption(cr, kFineTune, "TUNE", Align::Centre);
    const char* names[5] = {"PITCH", "LENGTH", "SPEED RND", "PITCH RND", "WALK"};
    for (int i = 0; i < 5; ++i)
        Text(cr, kKnobX[i] + kKnobSize / 2.0, kKnobY - 4, names[i], kLabel, Align::Centre, 7.5, true, 0.8);

    Screw(cr, 6, 6, 3.5);
    Screw(cr, kPanelW - 6, 6, 3.5);
    Screw(cr, 6, kPanelH - 6, 3.5);
    Screw(cr, kPanelW - 6, kPanelH - 6, 3.5);
}

// The panel as it lies under a frame: the picture's (0, 0) is the frame's top-left.
void PanelUnder(cairo_t* cr, const Frame& f)
{
    cairo_save(cr);
    cairo_translate(cr, -f.x, -f.y);
    PaintPanel(cr);
    cairo_restore(cr);
}

// The record button over its frame: a raised key with an LED, lit red while recording.
void RecordButton(cairo_t* cr, bool on)
{
    PanelUnder(cr, kRecord);
    Button(cr, 1, 1, kRecord.w - 2, kRecord.h - 2, 4, on);
    Led(cr, 12, kRecord.h / 2.0, 3.5, on, 0xFF3B2F);
    Text(cr, 22, 14, "REC", on ? kLabel : kLabelDim, Align::Left, 8.5, true, 1.0);
}

} // namespace

SOLVANE_PICTURE(2090, kPanelW, kPanelH, "Drennic panel: waveform frame at x = 15, y = 56")
{
    Paint p(c);
    PaintPanel(p);
}

SOLVANE_PICTURE(5000, 360, 240, "about Drennic (the OK button where the dialog's item 1 lies)")
{
    Paint p(c);
    cairo_rectangle(p, 0, 0, 360, 240);
    SetVertical(p, 0, kPanelTop, 240, kPanelBottom);
    cairo_fill(p);
    cairo_rectangle(p, 0.5, 0.5, 359, 239);
    SetColour(p, kPanelEdge);
    cairo_set_line_width(p, 1);
    cairo_stroke(p);
    // A small field of grains: short amber windows of a wave, scattered along a line.
    for (int i = 0; i < 9; ++i) {
        const double cx = 60 + 30 * i, cy = 88 + 10 * std::sin(i * 1.7);
        cairo_move_to(p, cx - 12, cy);
        for (int k = 0; k <= 24; ++k) {
            const double t = k / 24.0;
            const double env = std::sin(M_PI * t);
            cairo_line_to(p, cx - 12 + k, cy - 9 * env * std::sin(2 * M_PI * 3 * t));
        }
        SetColour(p, kAccent, 0.35 + 0.07 * i);
        cairo_set_line_width(p, 1.3);
        cairo_stroke(p);
    }
    Text(p, 180, 58, "DRENNIC", kLabel, Align::Centre, 24, true, 4);
    Text(p, 180, 124, "GRANULAR SAMPLER", kAccent, Align::Centre, 9, true, 2.4);
    Text(p, 180, 150, "Records a few seconds of sound and replays it", kLabel, Align::Centre, 8.5, false);
    Text(p, 180, 163, "as clouds of grains, flowing or on the beat.", kLabel, Align::Centre, 8.5, false);
    Text(p, 20, 220, "Solvane  -  Korrin plug-in framework", kLabelDim, Align::Left, 7.5, true, 0.6);
    Button(p, 282, 204, kAboutOKWidth, kAboutOKHeight, 5, false);
    Text(p, 314, 219, "OK", kLabel, Align::Centre, 9, true);
}

SOLVANE_PICTURE(5050, kRecord.w, kRecord.h, "record button, not recording")
{
    Paint p(c);
    RecordButton(p, false);
}

SOLVANE_PICTURE(5060, kRecord.w, kRecord.h, "record button, recording")
{
    Paint p(c);
    RecordButton(p, true);
}
