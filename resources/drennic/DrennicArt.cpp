// Drennic's own pictures, painted at build time in the family look: the panel (2090), the about
// picture (5000, the veil's shape) and the about dialog's card (5001), the pictures its controls load,
// and the help balloons (6201-6215). The frames below are those of Drennic.restext; every control's
// picture that covers its whole frame is to be painted over the panel as it lies under that frame.
#include "resources/shared/PanelLook.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

using namespace look;

// ---- Frames of the layout (left, top, width, height in panel coordinates) -----------------------
constexpr int kPanelW = 520, kPanelH = 340;
constexpr Frame kWave{15, 56, 485, 97};
constexpr Frame kRecord{15, 172, 60, 20};
constexpr Frame kLoadSave{85, 172, 120, 20};
constexpr Frame kSync{215, 166, 64, 40};
constexpr Frame kEnvelope{290, 175, 80, 15};
constexpr Frame kPitchGrid{380, 172, 120, 20};
constexpr Frame kGrainSpeed{15, 222, kSliderPlusWidth, kSliderPlusHeight};
constexpr Frame kMonoStereo{340, 222, 110, 16};
constexpr Frame kFineTune{466, 222, 30, 16};
// The pop-ups leave the last 14 pixels of their frames to the panel, which shows their arrows.
constexpr int kArrowMargin = 14;
// The sync switch's key (both of its areas are the key's size, at frame left + 1).
constexpr int kSyncKeyW = 16, kSyncKeyH = 19;
// The fine-tune buttons: '-' at 0..8, reset at 11..19, '+' at width - 8..width.
constexpr int kTuneButtonW = 8;
constexpr int kTuneButtonX[3] = {0, 11, kFineTune.w - kTuneButtonW};
constexpr int kKnobX[5] = {30, 122, 214, 306, 398};
constexpr int kKnobY = 262;

using Paint = look::Cairo;

// A small label above a control's frame.
void Caption(cairo_t* cr, const Frame& f, const char* text, Align align = Align::Left)
{
    const double x = align == Align::Centre ? f.x + f.w / 2.0 : f.x;
    Text(cr, x, f.y - 4, text, kLabel, align, 7.5, true, 0.8);
}

// The arrow of a pop-up in the last kArrowMargin pixels of its frame.
void PopUpArrow(cairo_t* cr, const Frame& f)
{
    const double x0 = f.x + f.w - kArrowMargin;
    cairo_rectangle(cr, x0, f.y, kArrowMargin, f.h);
    SetVertical(cr, f.y, kCapTop, f.y + f.h, kCapBottom);
    cairo_fill(cr);
    cairo_rectangle(cr, x0, f.y, 1, f.h);
    SetColour(cr, kShade);
    cairo_fill(cr);
    const double cx = x0 + kArrowMargin / 2.0 + 0.5, cy = f.y + f.h / 2.0 + 1;
    cairo_move_to(cr, cx - 3.5, cy - 2);
    cairo_line_to(cr, cx + 3.5, cy - 2);
    cairo_line_to(cr, cx, cy + 2.5);
    cairo_close_path(cr);
    SetColour(cr, kAccent);
    cairo_fill(cr);
}

void PaintPanel(cairo_t* cr)
{
    PanelFace(cr, 0, 0, kPanelW, kPanelH);
    HeaderBand(cr, kPanelW, 46);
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
    PopUpArrow(cr, kPitchGrid);
    PopUpArrow(cr, kEnvelope);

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

    CornerScrews(cr, kPanelW, kPanelH);
}

// The record button over its frame: a raised key with an LED, lit red while recording.
void RecordButton(cairo_t* cr, bool on)
{
    PanelUnder(cr, kRecord, PaintPanel);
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

SOLVANE_PICTURE(5000, kPanelW, kPanelH, "about picture: the shape of the veil over the panel, dark all over")
{
    Paint p(c);
    AboutVeil(p, kPanelW, kPanelH);
}

SOLVANE_PICTURE(5001, kAboutCardWidth, kAboutCardHeight,
                "about Drennic's card (the OK button where the dialog's item 1 lies)")
{
    Paint p(c);
    const AboutCardText text{
        "DRENNIC",
        58,
        "GRANULAR SAMPLER",
        124,
        2.4,
        {"Records a few seconds of sound and replays it", "as clouds of grains, flowing or on the beat."},
        150};
    // A small field of grains: short amber windows of a wave, scattered along a line.
    AboutCard(p, text, [](cairo_t* cr) {
        for (int i = 0; i < 9; ++i) {
            const double cx = 60 + 30 * i, cy = 88 + 10 * std::sin(i * 1.7);
            cairo_move_to(cr, cx - 12, cy);
            for (int k = 0; k <= 24; ++k) {
                const double t = k / 24.0;
                const double env = std::sin(M_PI * t);
                cairo_line_to(cr, cx - 12 + k, cy - 9 * env * std::sin(2 * M_PI * 3 * t));
            }
            SetColour(cr, kAccent, 0.35 + 0.07 * i);
            cairo_set_line_width(cr, 1.3);
            cairo_stroke(cr);
        }
    });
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

// ---- Rhythmic or flowing ----------------------------------------------------------------------

// The switch's key, lit: an amber face in the slot (the slot's floor around it).
static void SyncKey(cairo_t* cr, double x, double y, bool lit)
{
    Button(cr, x + 1, y + 1, kSyncKeyW - 2, kSyncKeyH - 2, 3, lit);
    Led(cr, x + kSyncKeyW / 2.0, y + kSyncKeyH / 2.0, 3, lit);
}

SOLVANE_PICTURE(5070, kSync.w, kSync.h, "rhythmic/flowing switch: slot and labels")
{
    Paint p(c);
    PanelUnder(p, kSync, PaintPanel);
    Recess(p, 0, 0, kSyncKeyW + 2, kSync.h, 3);
    SyncKey(p, 1, 0, false);
    SyncKey(p, 1, kSync.h - 1 - kSyncKeyH, false);
    Text(p, kSyncKeyW + 6, 13, "FLOW", kLabel, Align::Left, 7.5, true, 0.6);
    Text(p, kSyncKeyW + 6, kSync.h - 7, "RHYTHM", kLabel, Align::Left, 7.5, true, 0.6);
}

SOLVANE_PICTURE(5073, kSyncKeyW, kSyncKeyH, "rhythmic/flowing switch: the lit key")
{
    Paint p(c);
    cairo_rectangle(p, 0, 0, kSyncKeyW, kSyncKeyH);
    SetColour(p, kWell);
    cairo_fill(p);
    SyncKey(p, 0, 0, true);
}

// ---- Mono-stereo ------------------------------------------------------------------------------

SOLVANE_PICTURE(5110, kMonoStereo.w, kMonoStereo.h, "mono-stereo track")
{
    Paint p(c);
    PanelUnder(p, kMonoStereo, PaintPanel);
    Recess(p, 0, 0, kMonoStereo.w, kMonoStereo.h, 4);
    // The thumb's centre travels 1 + 1 + 7 .. 1 + 93 + 7.
    Groove(p, 9, 101, kMonoStereo.h / 2.0 + 1, 4);
    cairo_t* cr = p;
    cairo_set_line_width(cr, 1);
    for (int k = 0; k <= 4; ++k) {
        const double x = 9 + 23 * k + 0.5;
        SetColour(cr, kLabelDim, 0.6);
        cairo_move_to(cr, x, 13);
        cairo_line_to(cr, x, 15);
        cairo_stroke(cr);
    }
}

// ---- Fine tune --------------------------------------------------------------------------------

// One fine-tune button at x of the frame: '-', reset (a dot) or '+'.
static void TuneButton(cairo_t* cr, int which, bool pressed)
{
    const double x = kTuneButtonX[which], w = kTuneButtonW, h = kFineTune.h;
    Button(cr, x, 0, w, h, 2, pressed);
    const uint32_t ink = pressed ? kAccent : kLabel;
    const double cx = x + w / 2.0, cy = h / 2.0 + (pressed ? 0.5 : 0);
    SetColour(cr, ink);
    if (which == 1) {
        cairo_arc(cr, cx, cy, 1.6, 0, 2 * M_PI);
        cairo_fill(cr);
        return;
    }
    cairo_rectangle(cr, cx - 2.5, cy - 0.6, 5, 1.2);
    cairo_fill(cr);
    if (which == 2) {
        cairo_rectangle(cr, cx - 0.6, cy - 2.5, 1.2, 5);
        cairo_fill(cr);
    }
}

SOLVANE_PICTURE(5031, kFineTune.w, kFineTune.h, "fine tune: '-', reset, '+'")
{
    Paint p(c);
    PanelUnder(p, kFineTune, PaintPanel);
    for (int i = 0; i < 3; ++i)
        TuneButton(p, i, false);
}

// A pressed button, painted over the panel as it lies under the button's area.
static void PressedTuneButton(Canvas& c, int which)
{
    Paint p(c);
    cairo_translate(p, -kTuneButtonX[which], 0);
    PanelUnder(p, kFineTune, PaintPanel);
    TuneButton(p, which, true);
}

SOLVANE_PICTURE(5032, kTuneButtonW, kFineTune.h, "fine tune: '-' pressed")
{
    PressedTuneButton(c, 0);
}

SOLVANE_PICTURE(5033, kTuneButtonW, kFineTune.h, "fine tune: reset pressed")
{
    PressedTuneButton(c, 1);
}

SOLVANE_PICTURE(5034, kTuneButtonW, kFineTune.h, "fine tune: '+' pressed")
{
    PressedTuneButton(c, 2);
}

// ---- Waveform display -------------------------------------------------------------------------
// The wave area lies at +6..+478 across and +14..+82 down; the needles' handles above it (left, red)
// and below it (right, yellow); the grain window spans the wave area's height plus a pixel each side.
constexpr int kWaveL = 6, kWaveT = 14, kWaveR = 478, kWaveB = 82;
constexpr int kNeedleW = 76, kNeedleH = 13, kNeedleAt = 7;
constexpr int kGrainW = 16, kGrainH = kWaveB - kWaveT + 2;
constexpr uint32_t kRedNeedle = 0xE5483B, kYellowNeedle = 0xF2CF3A;

SOLVANE_PICTURE(5002, kWave.w, kWave.h, "waveform display: screen, needle lanes")
{
    Paint p(c);
    cairo_t* cr = p;
    PanelUnder(cr, kWave, PaintPanel);
    Recess(cr, 0, 0, kWave.w, kWave.h, 4, kWell);
    // The screen of the overview: a dark floor with a faint level grid.
    cairo_rectangle(cr, kWaveL, kWaveT, kWaveR - kWaveL, kWaveB - kWaveT);
    SetVertical(cr, kWaveT, 0x0D1410, kWaveB, 0x111A14);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    for (int k = 1; k < 4; ++k) {
        const double y = kWaveB - (kWaveB - kWaveT) * k / 4.0 + 0.5;
        SetColour(cr, 0x2A3A2E, 0.7);
        cairo_move_to(cr, kWaveL, y);
        cairo_line_to(cr, kWaveR, y);
        cairo_stroke(cr);
    }
    for (int k = 1; k < 8; ++k) {
        const double x = kWaveL + (kWaveR - kWaveL) * k / 8.0 + 0.5;
        SetColour(cr, 0x2A3A2E, 0.45);
        cairo_move_to(cr, x, kWaveT);
        cairo_line_to(cr, x, kWaveB);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, kWaveL - 0.5, kWaveT - 0.5, kWaveR - kWaveL + 1, kWaveB - kWaveT + 1);
    SetColour(cr, kShade);
    cairo_stroke(cr);
    // The needles' lanes.
    for (double y : {1.0, double(kWave.h - 15)}) {
        cairo_rectangle(cr, kWaveL, y + 5, kWaveR - kWaveL, 3);
        SetColour(cr, 0x0A0B0D, 0.8);
        cairo_fill(cr);
    }
}

// A needle's handle (13 x 13 with its point on the needle's column) and the curtain edge running from
// it into the wave, on a transparent layer. `up`: the right needle's handle below the wave points up.
static void Needle(cairo_t* cr, double at, bool up, uint32_t colour)
{
    // The curtain edge: a line towards the other needle, fading out.
    const double edgeY = up ? 1.5 : kNeedleH - 1.5;
    cairo_pattern_t* fade =
        cairo_pattern_create_linear(at, 0, up ? at - (kNeedleW - 14) : at + (kNeedleW - 14), 0);
    cairo_pattern_add_color_stop_rgba(fade, 0, ((colour >> 16) & 0xFF) / 255.0,
                                      ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0, 0.9);
    cairo_pattern_add_color_stop_rgba(fade, 1, ((colour >> 16) & 0xFF) / 255.0,
                                      ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0, 0.0);
    cairo_set_source(cr, fade);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, at, edgeY);
    cairo_line_to(cr, up ? 0 : kNeedleW, edgeY);
    cairo_stroke(cr);
    cairo_pattern_destroy(fade);
    // The handle: a rounded pointer, lit from the top.
    const double x = at - 6, w = 12, top = 0.5, h = kNeedleH - 1;
    cairo_new_path(cr);
    if (up) {
        cairo_move_to(cr, at, top);
        cairo_line_to(cr, x + w, top + 5);
        cairo_line_to(cr, x + w, top + h - 2);
        cairo_arc(cr, x + w - 2, top + h - 2, 2, 0, M_PI / 2);
        cairo_arc(cr, x + 2, top + h - 2, 2, M_PI / 2, M_PI);
        cairo_line_to(cr, x, top + 5);
    } else {
        cairo_arc(cr, x + 2, top + 2, 2, M_PI, 1.5 * M_PI);
        cairo_arc(cr, x + w - 2, top + 2, 2, 1.5 * M_PI, 2 * M_PI);
        cairo_line_to(cr, x + w, top + h - 5);
        cairo_line_to(cr, at, top + h);
        cairo_line_to(cr, x, top + h - 5);
    }
    cairo_close_path(cr);
    SetVertical(cr, top, colour, top + h, (colour >> 1) & 0x7F7F7F);
    cairo_fill_preserve(cr);
    SetColour(cr, kShade, 0.9);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The needle's own column, a bright tick through the handle.
    cairo_rectangle(cr, at - 0.5, up ? top + 3 : top + 1, 1, h - 4);
    SetColour(cr, 0xFFFFFF, 0.85);
    cairo_fill(cr);
}

static void LeftNeedle(cairo_t* cr)
{
    Needle(cr, kNeedleAt + 0.5, false, kRedNeedle);
}
static void RightNeedle(cairo_t* cr)
{
    Needle(cr, kNeedleW - kNeedleAt + 0.5, true, kYellowNeedle);
}

SOLVANE_PICTURE(5020, kNeedleW, kNeedleH, "waveform: left (red) needle")
{
    Layer layer(c.Width(), c.Height());
    LeftNeedle(layer);
    layer.WriteImage(c, kWell);
}

SOLVANE_PICTURE(5011, kNeedleW, kNeedleH, "waveform: left needle mask")
{
    Layer layer(c.Width(), c.Height());
    LeftNeedle(layer);
    layer.WriteMask(c);
}

SOLVANE_PICTURE(5010, kNeedleW, kNeedleH, "waveform: right (yellow) needle")
{
    Layer layer(c.Width(), c.Height());
    RightNeedle(layer);
    layer.WriteImage(c, kWell);
}

SOLVANE_PICTURE(5021, kNeedleW, kNeedleH, "waveform: right needle mask")
{
    Layer layer(c.Width(), c.Height());
    RightNeedle(layer);
    layer.WriteMask(c);
}

// The grain window: a veil of amber over the wave with a brighter grip along its top; stretched to the
// window's width when drawn.
static void GrainWindow(cairo_t* cr)
{
    cairo_rectangle(cr, 0, 0, kGrainW, kGrainH);
    SetColour(cr, kAccent, 0.22);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, kGrainW, 4);
    SetColour(cr, kAccent, 0.9);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, kGrainH - 2, kGrainW, 2);
    SetColour(cr, kAccent, 0.6);
    cairo_fill(cr);
}

SOLVANE_PICTURE(1137, kGrainW, kGrainH, "waveform: grain window")
{
    Layer layer(c.Width(), c.Height());
    GrainWindow(layer);
    layer.WriteImage(c, kAccent);
}

SOLVANE_PICTURE(1133, kGrainW, kGrainH, "waveform: grain window mask")
{
    Layer layer(c.Width(), c.Height());
    GrainWindow(layer);
    layer.WriteMask(c);
}

// ---- Envelope choice and menu -----------------------------------------------------------------
// Strip 6128: the four shapes, 15 rows each, every 17 rows, as wide as the choice's frame less its
// arrow. Menu rows 6130..6133 (highlighted 6134..6137), all of one size.
constexpr int kStripW = kEnvelope.w - kArrowMargin, kStripH = 17 * 4 - 2;
constexpr int kEnvRowW = 120, kEnvRowH = 22;
const char* const kEnvelopeNames[4] = {"TRIANGLE", "SQUARE", "SHARP ATTACK", "COSINE"};
const char* const kEnvelopeShort[4] = {"TRI", "SQUARE", "SHARP", "COSINE"};

// The level (0..1) of envelope `shape` (1..4) at t in 0..1.
static double EnvelopeAt(int shape, double t)
{
    switch (shape) {
    case 1:
        return 1.0 - std::fabs(2.0 * t - 1.0);
    case 2:
        return std::min({1.0, t / 0.12, (1.0 - t) / 0.12});
    case 3:
        if (t < 0.05) return t / 0.05;
        if (t < 0.25) return 1.0 - 0.8 * (t - 0.05) / 0.2;
        if (t < 0.7) return 0.2;
        return 0.2 * (1.0 - (t - 0.7) / 0.3);
    default:
        return 0.5 - 0.5 * std::cos(2.0 * M_PI * t);
    }
}

// The shape's outline, filled below, in the box (x, y, w, h).
static void EnvelopeShape(cairo_t* cr, int shape, double x, double y, double w, double h, uint32_t colour)
{
    cairo_move_to(cr, x, y + h);
    for (int k = 0; k <= 64; ++k) {
        const double t = k / 64.0;
        cairo_line_to(cr, x + w * t, y + h - h * EnvelopeAt(shape, t));
    }
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
    SetColour(cr, colour, 0.3);
    cairo_fill_preserve(cr);
    SetColour(cr, colour);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

SOLVANE_PICTURE(6128, kStripW, kStripH, "envelope choice: the four shapes, every 17 rows")
{
    Paint p(c);
    cairo_t* cr = p;
    SetColour(cr, kWell);
    cairo_paint(cr);
    for (int shape = 1; shape <= 4; ++shape) {
        const double top = 17 * shape - 17;
        cairo_rectangle(cr, 0, top, kStripW, 15);
        SetVertical(cr, top, kWell, top + 15, kWellLight);
        cairo_fill(cr);
        EnvelopeShape(cr, shape, 3, top + 2.5, 22, 10, kAccent);
        Text(cr, 29, top + 11, kEnvelopeShort[shape - 1], kDisplayText, Align::Left, 7, true, 0.3);
    }
}

static void EnvelopeRow(cairo_t* cr, int shape, bool hilited)
{
    cairo_rectangle(cr, 0, 0, kEnvRowW, kEnvRowH);
    if (hilited)
        SetVertical(cr, 0, kAccentHot, kEnvRowH, kAccent);
    else
        SetVertical(cr, 0, kPanelTop, kEnvRowH, kPanelBottom);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, kEnvRowH - 1, kEnvRowW, 1);
    SetColour(cr, kShade, 0.6);
    cairo_fill(cr);
    const uint32_t ink = hilited ? kTextOnMetal : kAccent;
    EnvelopeShape(cr, shape, 8, 4, 30, 14, ink);
    Text(cr, 46, 15, kEnvelopeNames[shape - 1], hilited ? kTextOnMetal : kLabel, Align::Left, 8, true, 0.4);
}

SOLVANE_PICTURE(6130, kEnvRowW, kEnvRowH, "envelope menu: triangle")
{
    Paint p(c);
    EnvelopeRow(p, 1, false);
}
SOLVANE_PICTURE(6131, kEnvRowW, kEnvRowH, "envelope menu: square")
{
    Paint p(c);
    EnvelopeRow(p, 2, false);
}
SOLVANE_PICTURE(6132, kEnvRowW, kEnvRowH, "envelope menu: sharp attack")
{
    Paint p(c);
    EnvelopeRow(p, 3, false);
}
SOLVANE_PICTURE(6133, kEnvRowW, kEnvRowH, "envelope menu: cosine")
{
    Paint p(c);
    EnvelopeRow(p, 4, false);
}
SOLVANE_PICTURE(6134, kEnvRowW, kEnvRowH, "envelope menu: triangle, highlighted")
{
    Paint p(c);
    EnvelopeRow(p, 1, true);
}
SOLVANE_PICTURE(6135, kEnvRowW, kEnvRowH, "envelope menu: square, highlighted")
{
    Paint p(c);
    EnvelopeRow(p, 2, true);
}
SOLVANE_PICTURE(6136, kEnvRowW, kEnvRowH, "envelope menu: sharp attack, highlighted")
{
    Paint p(c);
    EnvelopeRow(p, 3, true);
}
SOLVANE_PICTURE(6137, kEnvRowW, kEnvRowH, "envelope menu: cosine, highlighted")
{
    Paint p(c);
    EnvelopeRow(p, 4, true);
}

// ---- Load and save ----------------------------------------------------------------------------
// Two keys over the frame: load on the left half, save on the right, the middle column between them
// (it belongs to neither).
constexpr int kLoadSaveMid = kLoadSave.w - kLoadSave.w / 2;

static void LoadSaveKeys(cairo_t* cr, int pressed) // 0 load, 1 save, 2 none
{
    PanelUnder(cr, kLoadSave, PaintPanel);
    const struct {
        double x, w;
        const char* label;
        bool down;
    } keys[2] = {{0, double(kLoadSaveMid), "LOAD", pressed == 0},
                 {double(kLoadSaveMid + 1), double(kLoadSave.w - kLoadSaveMid - 1), "SAVE", pressed == 1}};
    for (const auto& k : keys) {
        Button(cr, k.x + 1, 1, k.w - 2, kLoadSave.h - 2, 4, k.down);
        Text(cr, k.x + k.w / 2, 14 + (k.down ? 0.5 : 0), k.label, k.down ? kAccent : kLabel, Align::Centre, 8,
             true, 1.0);
    }
}

SOLVANE_PICTURE(5120, kLoadSave.w, kLoadSave.h, "load and save: idle")
{
    Paint p(c);
    LoadSaveKeys(p, 2);
}

SOLVANE_PICTURE(5122, kLoadSave.w, kLoadSave.h, "load and save: load pressed")
{
    Paint p(c);
    LoadSaveKeys(p, 0);
}

SOLVANE_PICTURE(5121, kLoadSave.w, kLoadSave.h, "load and save: save pressed")
{
    Paint p(c);
    LoadSaveKeys(p, 1);
}

// ---- Help balloons (the layout's third field, in the order of its items) -----------------------------

SOLVANE_PICTURE(6201, kBalloonWidth, BalloonHeight(2), "help: help button")
{
    HelpBalloon(c, "HELP", {"Shows what each control does", "as the pointer passes over it."});
}
SOLVANE_PICTURE(6202, kBalloonWidth, BalloonHeight(4), "help: waveform")
{
    HelpBalloon(c, "RECORDING",
                {"The last 4.65 s recorded. Grains are read", "between the red and the yellow needle:",
                 "drag them, or the grain window to move", "the read point. Drop a sound file to load it."});
}
SOLVANE_PICTURE(6203, kBalloonWidth, BalloonHeight(3), "help: record button")
{
    HelpBalloon(c, "RECORD",
                {"\"Record\": while lit, the input (stereo", "mixed to mono) is recorded over the oldest",
                 "part of the recording. Click: on or off."});
}
SOLVANE_PICTURE(6204, kBalloonWidth, BalloonHeight(3), "help: load and save")
{
    HelpBalloon(c, "FILE",
                {"LOAD puts an AIFF, WAV or SD2 file into", "the recording; SAVE writes the recording",
                 "to an AIFF file."});
}
SOLVANE_PICTURE(6205, kBalloonWidth, BalloonHeight(4), "help: rhythmic or flowing")
{
    HelpBalloon(c, "SYNC",
                {"\"Rhythmic or Flowing\": flowing grains", "start at a free rate, rhythmic ones on the",
                 "host's beat. Each sets grain speed, length,", "speed random and envelope to suit."});
}
SOLVANE_PICTURE(6206, kBalloonWidth, BalloonHeight(3), "help: envelope")
{
    HelpBalloon(c, "ENVELOPE",
                {"\"Envelope\": the shape of every grain,", "triangle, square, sharp attack or cosine.",
                 "Click to choose; Option-click: square."});
}
SOLVANE_PICTURE(6207, kBalloonWidth, BalloonHeight(3), "help: pitch grid")
{
    HelpBalloon(c, "PITCH GRID",
                {"\"Pitch grid\": puts each grain's pitch on the", "next note at or above it in the chosen",
                 "chord or scale; seamless leaves it free."});
}
SOLVANE_PICTURE(6208, kBalloonWidth, BalloonHeight(3), "help: grain speed")
{
    HelpBalloon(c, "GRAIN SPEED",
                {"\"Grain speed\": how often grains start,", "1 to 2000 a second when flowing; when",
                 "rhythmic, note values from 1/1 to 1/128."});
}
SOLVANE_PICTURE(6209, kBalloonWidth, BalloonHeight(3), "help: mono-stereo")
{
    HelpBalloon(c, "MONO - STEREO",
                {"\"Mono-stereo\": at the right the outputs", "stay apart; to the left each takes in more",
                 "of the others. Option-click: all the way right."});
}
SOLVANE_PICTURE(6210, kBalloonWidth, BalloonHeight(3), "help: fine tune")
{
    HelpBalloon(c, "TUNE",
                {"\"Fine-tune Param\": grain pitch times 0.667", "to 1.5. Hold - or + to move it; the middle",
                 "or an Option-click resets it to 1."});
}
SOLVANE_PICTURE(6211, kBalloonWidth, BalloonHeight(2), "help: pitch")
{
    HelpBalloon(c, "PITCH",
                {"\"Pitch\": the grains' pitch, from three", "octaves down to three octaves up."});
}
SOLVANE_PICTURE(6212, kBalloonWidth, BalloonHeight(2), "help: grain length")
{
    HelpBalloon(c, "LENGTH",
                {"\"Grain length\": how long each grain lasts,", "from about 1 ms to a third of a second."});
}
SOLVANE_PICTURE(6213, kBalloonWidth, BalloonHeight(2), "help: grain speed random")
{
    HelpBalloon(c, "SPEED RND",
                {"\"Grain speed random\": delays each grain", "by a random time, up to about 0.7 s."});
}
SOLVANE_PICTURE(6214, kBalloonWidth, BalloonHeight(2), "help: pitch random")
{
    HelpBalloon(c, "PITCH RND",
                {"\"Pitch Random\": raises each grain's pitch", "by a random amount, more to the right."});
}
SOLVANE_PICTURE(6215, kBalloonWidth, BalloonHeight(3), "help: walk")
{
    HelpBalloon(c, "WALK",
                {"\"Walk\": how the read point moves between", "the needles: 1 at the pace of the recording,",
                 "0 holds still, below 0 runs backwards."});
}
