// Verrimond's own pictures, painted at build time in the family look: the panel (2000), the about
// picture (5000, the veil's shape) and the about dialog's card (5001), what the display and the
// edit-mode strip load: the fader thumbs (7005, fader 1's 7025, fader 32's 7026) and their mask (7010),
// the band-label strip (7030) with the low needle (7040), the ruler strip (7032 and 7033) with the high
// needle (7041), and the edit-mode strip (7061, with every button lit 7060); and the help balloons
// (6201-6206). The frames below are those of Verrimond.restext; the display's pictures have the exact
// sizes of the rectangles the display copies them into.
#include "resources/shared/PanelLook.h"

#include <cmath>
#include <string>

namespace
{

using namespace look;

// ---- Frames of the layout (left, top, width, height in panel coordinates) -----------------------
constexpr int kPanelW = 584, kPanelH = 462;
constexpr Frame kDisplay{16, 42, 418, 406};
constexpr Frame kEditMode{458, 78, 110, 85};
constexpr int kKnobX = 482;
constexpr int kKnobY[3] = {196, 286, 376};

// ---- Sizes of the display's pictures ------------------------------------------------------------
constexpr int kThumbW = 9, kThumbH = 9;     // thumb rows 263 - v .. 272 - v
constexpr int kStripW = 419, kStripH = 29;  // band-label strip: display rows 272..301
constexpr int kRulerW = 418, kRulerH = 21;  // ruler strip: display rows 385..406
constexpr int kNeedleW = 11, kNeedleH = 12; // needles: columns x - 6 .. x + 5
constexpr int kLowNeedleRow = 286 - 272;    // the low needle's top inside the band-label strip
constexpr int kHighNeedleRow = 386 - 385;   // the high needle's top inside the ruler strip
constexpr int kModeRows = 5, kModePitch = 17, kModeRowH = 12;

constexpr uint32_t kLowColour = 0xFF0012;  // the display's low cut-off colour
constexpr uint32_t kHighColour = 0xFFCA00; // ... and its high cut-off colour
constexpr uint32_t kSpectrumGreen = 0x04FB47;

constexpr uint32_t kSatinTop = 0xC3C8CF, kSatinBottom = 0x8F969F; // the display's metal strips

using Paint = look::Cairo;

void Caption(cairo_t* cr, double x, double y, const char* text, Align align = Align::Left)
{
    Text(cr, x, y, text, kLabel, align, 7.5, true, 0.8);
}

void PaintPanel(cairo_t* cr)
{
    PanelFace(cr, 0, 0, kPanelW, kPanelH);
    HeaderBand(cr, kPanelW, 36);
    Text(cr, 18, 25, "VERRIMOND", kLabel, Align::Left, 17, true, 3.0);
    Text(cr, 176, 24, "GRAPHIC EQUALISER / ANALYSER", kAccent, Align::Left, 7, true, 1.5);

    // The display: a deep well around its frame.
    Plate(cr, 6, 40, 438, 416, "");
    Recess(cr, kDisplay.x - 3, kDisplay.y - 3, kDisplay.w + 6, kDisplay.h + 6, 4, 0x050607);

    // The right column: edit modes and the three display knobs.
    Plate(cr, 448, 40, 130, 416, "");
    Caption(cr, kEditMode.x, kEditMode.y - 8, "EDIT MODE");
    cairo_rectangle(cr, kEditMode.x, kEditMode.y - 5, kEditMode.w, 1);
    SetColour(cr, kAccentDim);
    cairo_fill(cr);
    Text(cr, kEditMode.x, kEditMode.y + kEditMode.h + 14, "Hold: Cmd  Ctrl  Opt  Shift", kLabelDim,
         Align::Left, 7, false);
    const char* names[3] = {"AVERAGING", "MAGNET REACH", "BRIGHTNESS"};
    for (int i = 0; i < 3; ++i)
        Caption(cr, kKnobX + kKnobSize / 2.0, kKnobY[i] - 5, names[i], Align::Centre);

    CornerScrews(cr, kPanelW, kPanelH, kTopLeft | kBottomLeft | kBottomRight);
}

// A satin metal strip of the display, w x h, its face starting `row` rows above the picture's top (so
// a needle picture can paint the strip as it lies under the needle).
void Satin(cairo_t* cr, double w, double h, double row, double stripH)
{
    cairo_rectangle(cr, 0, 0, w, h);
    SetVertical(cr, -row, kSatinTop, stripH - row, kSatinBottom);
    cairo_fill(cr);
    // Fine brushing.
    for (int y = 0; y < int(h); ++y) {
        const double shade = std::fmod((y + row) * 0.6180339, 1.0);
        cairo_rectangle(cr, 0, y, w, 1);
        SetColour(cr, shade > 0.5 ? 0xFFFFFF : 0x000000, 0.035);
        cairo_fill(cr);
    }
    // A lit top edge and a shaded bottom edge.
    if (row == 0) {
        cairo_rectangle(cr, 0, 0, w, 1);
        SetColour(cr, 0xF2F4F7, 0.9);
        cairo_fill(cr);
    }
    if (row + h >= stripH) {
        cairo_rectangle(cr, 0, stripH - row - 1, w, 1);
        SetColour(cr, 0x3A3F46);
        cairo_fill(cr);
    }
}

// A needle: a pointer in the cut-off's colour, pointing up (the low needle, under the band labels)
// or down (the high needle, over the ruler), outlined for contrast on the metal.
void Needle(cairo_t* cr, uint32_t colour, bool pointsUp)
{
    const double cx = 5.5; // the needle's column x lies at picture column 6 (x - 6 .. x + 5)
    cairo_new_path(cr);
    if (pointsUp) {
        cairo_move_to(cr, cx, 1);
        cairo_line_to(cr, cx + 4.5, 8);
        cairo_line_to(cr, cx + 4.5, 11);
        cairo_line_to(cr, cx - 4.5, 11);
        cairo_line_to(cr, cx - 4.5, 8);
    } else {
        cairo_move_to(cr, cx, 11);
        cairo_line_to(cr, cx + 4.5, 4);
        cairo_line_to(cr, cx + 4.5, 1);
        cairo_line_to(cr, cx - 4.5, 1);
        cairo_line_to(cr, cx - 4.5, 4);
    }
    cairo_close_path(cr);
    SetColour(cr, colour);
    cairo_fill_preserve(cr);
    SetColour(cr, 0x1A1A1A, 0.85);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The needle's column, marked in white.
    cairo_rectangle(cr, cx - 0.5, pointsUp ? 3 : 2, 1, 6);
    SetColour(cr, 0xFFFFFF, 0.8);
    cairo_fill(cr);
}

// A fader thumb: a small cap of light metal with a dark centre line; the cut-off faders tinted.
void PaintThumb(cairo_t* cr, uint32_t tint, double tintAlpha)
{
    RoundedRect(cr, 0.5, 0.5, kThumbW - 1, kThumbH - 1, 2);
    SetVertical(cr, 0, kMetalTop, kThumbH, kMetalBottom);
    cairo_fill_preserve(cr);
    if (tintAlpha > 0) {
        SetColour(cr, tint, tintAlpha);
        cairo_fill_preserve(cr);
    }
    SetColour(cr, 0x202327);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_rectangle(cr, 1.5, 4, kThumbW - 3, 1);
    SetColour(cr, 0x15171A);
    cairo_fill(cr);
}

void ThumbPicture(Canvas& c, uint32_t tint, double tintAlpha)
{
    Layer layer(c.Width(), c.Height());
    PaintThumb(layer, tint, tintAlpha);
    layer.WriteImage(c, 0x000000);
}

// The edit-mode strip over its frame: five keys with an LED and the mode's name; lit, every LED
// glows and the key is pressed.
void EditModeStrip(cairo_t* cr, bool lit)
{
    PanelUnder(cr, kEditMode, PaintPanel);
    const char* modes[kModeRows] = {"FREE DRAW", "FLAT", "MAGNETIC", "AMPLIFY", "EXAGGERATE"};
    for (int m = 0; m < kModeRows; ++m) {
        const double y = kModePitch * m;
        Button(cr, 0.5, y + 0.5, kEditMode.w - 1, kModeRowH - 1, 3, lit);
        Led(cr, 8, y + kModeRowH / 2.0, 2.5, lit);
        Text(cr, 16, y + 9, modes[m], lit ? kAccentHot : kLabel, Align::Left, 7, true, 0.7);
    }
}

} // namespace

SOLVANE_PICTURE(2000, kPanelW, kPanelH, "Verrimond panel: display frame 418 x 406 at x = 16, y = 42")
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
                "about Verrimond's card (the OK button where the dialog's item 1 lies)")
{
    Paint p(c);
    const AboutCardText text{"VERRIMOND",
                             52,
                             "GRAPHIC EQUALISER  /  ANALYSER",
                             154,
                             2.0,
                             {"Thirty-two bands drawn by hand over the live",
                              "spectrum of the output, with low and high cut-offs."},
                             174};
    // A small display: faders over a spectrum.
    AboutCard(p, text, [](cairo_t* cr) {
        Recess(cr, 60, 70, 240, 62, 4, 0x050607);
        cairo_move_to(cr, 64, 126);
        for (int x = 0; x <= 232; ++x) {
            const double t = x / 232.0;
            const double y = 126 - 40 * std::exp(-8 * (t - 0.25) * (t - 0.25)) -
                             12 * std::exp(-60 * (t - 0.7) * (t - 0.7)) -
                             4 * std::sin(x * 0.9) * std::exp(-3 * t);
            cairo_line_to(cr, 64 + x, y);
        }
        SetColour(cr, kSpectrumGreen, 0.75);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        for (int k = 0; k < 18; ++k) {
            const double x = 68 + 13 * k, y = 100 - 18 * std::sin(k * 0.45);
            RoundedRect(cr, x, y, 7, 5, 1.5);
            SetVertical(cr, y, kMetalTop, y + 5, kMetalBottom);
            cairo_fill(cr);
        }
    });
}

SOLVANE_PICTURE(7005, kThumbW, kThumbH, "fader thumb")
{
    ThumbPicture(c, 0, 0);
}

SOLVANE_PICTURE(7025, kThumbW, kThumbH, "thumb of fader 1 (below the low cut-off)")
{
    ThumbPicture(c, kLowColour, 0.45);
}

SOLVANE_PICTURE(7026, kThumbW, kThumbH, "thumb of fader 32 (above the high cut-off)")
{
    ThumbPicture(c, kHighColour, 0.45);
}

SOLVANE_PICTURE(7010, kThumbW, kThumbH, "fader thumb mask (black takes the thumb)")
{
    Layer layer(c.Width(), c.Height());
    PaintThumb(layer, 0, 0);
    layer.WriteMask(c);
}

SOLVANE_PICTURE(7030, kStripW, kStripH, "band-label strip under the faders (display rows 272..301)")
{
    Paint p(c);
    Satin(p, kStripW, kStripH, 0, kStripH);
    // The low needle's track.
    cairo_rectangle(p, 0, kLowNeedleRow + 10, kStripW, 1);
    SetColour(p, 0x5C636C, 0.6);
    cairo_fill(p);
}

SOLVANE_PICTURE(7040, kNeedleW, kNeedleH, "low cut-off needle (on the band-label strip)")
{
    Paint p(c);
    Satin(p, kNeedleW, kNeedleH, kLowNeedleRow, kStripH);
    cairo_rectangle(p, 0, 10, kNeedleW, 1);
    SetColour(p, 0x5C636C, 0.6);
    cairo_fill(p);
    Needle(p, kLowColour, true);
}

static void Ruler(Canvas& c)
{
    Paint p(c);
    Satin(p, kRulerW, kRulerH, 0, kRulerH);
    cairo_rectangle(p, 0, kHighNeedleRow + 1, kRulerW, 1);
    SetColour(p, 0x5C636C, 0.6);
    cairo_fill(p);
    Text(p, kRulerW - 4, kRulerH - 4, "HIGH CUT", 0x3A3F46, Align::Right, 6.5, true, 0.8);
    Text(p, 4, kRulerH - 4, "Hz", 0x3A3F46, Align::Left, 6.5, true, 0.8);
}

SOLVANE_PICTURE(7032, kRulerW, kRulerH, "ruler strip of the high needle (display rows 385..406)")
{
    Ruler(c);
}

SOLVANE_PICTURE(7033, kRulerW, kRulerH, "ruler strip of the high needle (display rows 385..406)")
{
    Ruler(c);
}

SOLVANE_PICTURE(7041, kNeedleW, kNeedleH, "high cut-off needle (on the ruler strip)")
{
    Paint p(c);
    Satin(p, kNeedleW, kNeedleH, kHighNeedleRow, kRulerH);
    cairo_rectangle(p, 0, 1, kNeedleW, 1);
    SetColour(p, 0x5C636C, 0.6);
    cairo_fill(p);
    Needle(p, kHighColour, false);
}

SOLVANE_PICTURE(7061, kEditMode.w, kEditMode.h, "edit-mode strip: five modes 17 rows apart")
{
    Paint p(c);
    EditModeStrip(p, false);
}

SOLVANE_PICTURE(7060, kEditMode.w, kEditMode.h, "edit-mode strip, every mode lit (the current one is copied)")
{
    Paint p(c);
    EditModeStrip(p, true);
}

// ---- Help balloons (the layout's third field, in the order of its items) -----------------------------

SOLVANE_PICTURE(6201, kBalloonWidth, BalloonHeight(2), "help: help button")
{
    HelpBalloon(c, "HELP", {"Shows what each control does", "as the pointer passes over it."});
}
SOLVANE_PICTURE(6202, kBalloonWidth, BalloonHeight(6), "help: faders and cut-offs")
{
    HelpBalloon(c, "FADERS",
                {"32 faders over the spectrum of the output:", "drag over them to shape the curve as the",
                 "edit mode says. Below, the red needle sets", "\"loCutOff\" (fader 1 is all below it), the",
                 "yellow \"hiCutOff\" (fader 32 all above it).", "Drag one; with Shift held both move."});
}
SOLVANE_PICTURE(6203, kBalloonWidth, BalloonHeight(6), "help: edit mode")
{
    HelpBalloon(c, "EDIT MODE",
                {"\"Fader Edit Mode\": what a drag does. Free", "draw draws the curve, flat sets all alike,",
                 "magnetic pulls the neighbours along,", "amplify shifts all, exaggerate scales all.",
                 "Cmd, Ctrl, Opt, Shift and Cmd-Shift pick", "them in that order while held."});
}
SOLVANE_PICTURE(6204, kBalloonWidth, BalloonHeight(2), "help: curve latency")
{
    HelpBalloon(c, "AVERAGING",
                {"\"Curve Latency\": how slowly the spectrum", "curves follow the sound; left: at once."});
}
SOLVANE_PICTURE(6205, kBalloonWidth, BalloonHeight(2), "help: gooeyness")
{
    HelpBalloon(
        c, "MAGNET REACH",
        {"\"Gooeyness\": how many faders a magnetic", "drag pulls along, less the farther they lie."});
}
SOLVANE_PICTURE(6206, kBalloonWidth, BalloonHeight(2), "help: brightness")
{
    HelpBalloon(c, "BRIGHTNESS",
                {"\"Brightness\": how bright the display's", "grid, peak curve and labels are drawn."});
}
