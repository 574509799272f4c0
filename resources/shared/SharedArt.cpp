// The pictures every plug-in shares: the knob strip and its mask, the sliders, the check box, the help
// button, the family logo and the about dialog's OK button. Sizes are the shared controls' own (see
// SolvaneLook.h); a plug-in that paints a picture of the same ID replaces it in its own bundle.
#include "resources/paint/SolvaneLook.h"

#include <cmath>

namespace
{

using namespace look;

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kUnder = 0x2E3238; // behind masked pictures, where the mask keeps the panel

void PaintKnobStrip(Layer& layer)
{
    // Frame i shows value i / (kKnobFrames - 1), so the first frame shows 0 and the last shows 1.
    // Each centre sits 5 + half a knob from the left and half a knob below KnobFrameTop(i), with a
    // radius of 19.5.
    for (int i = 0; i < kKnobFrames; ++i) {
        const double cx = 5 + kKnobSize / 2.0, cy = KnobFrameTop(i) + kKnobSize / 2.0;
        Knob(layer, cx, cy, 19.5, double(i) / double(kKnobFrames - 1));
    }
}

// The text slider's thumb (and the slider plus's), with its shadow, on a transparent layer.
void PaintThumb(Layer& layer)
{
    // The thumb fills its square. The grip line runs down the centre from y 3 to kThumbSize - 4.
    Thumb(layer, 0, 0, kThumbSize, kThumbSize);
    cairo_t* cr = layer;
    // A centre grip line.
    cairo_set_line_width(cr, 1);
    SetColour(cr, 0x3A3F46, 0.9);
    cairo_move_to(cr, kThumbSize / 2.0, 3);
    cairo_line_to(cr, kThumbSize / 2.0, kThumbSize - 4);
    cairo_stroke(cr);
}

void PaintLogo(Layer& layer)
{
    cairo_t* cr = layer;
    // Emblem: a ring with a rising arc inside, in amber, on a dark disc.
    const double cx = 16, cy = 16, r = 12.5;
    // The shadow goes first so the disc covers it. fill_preserve keeps the disc's path for the
    // amber rim. Then the curve rises from lower left to upper right, and a dot marks the centre.
    DropShadow(cr, cx, cy, r, 1.2, 0.6);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    SetVertical(cr, cy - r, 0x3C4149, cy + r, 0x17191C);
    cairo_fill_preserve(cr);
    SetColour(cr, kAccent);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.2);
    cairo_move_to(cr, cx - 7, cy + 4);
    cairo_curve_to(cr, cx - 3, cy - 7, cx + 3, cy + 7, cx + 7, cy - 4);
    SetColour(cr, kAccentHot);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, 2.0, 0, 2 * kPi);
    SetColour(cr, kAccent);
    cairo_fill(cr);
    // Wordmark.
    Title(cr, 34, 20, "SOLVANE", 0xE8EBEF, Align::Left, 12.5, 1.6);
    Title(cr, 35, 29, "AUDIO", kAccent, Align::Left, 6.5, 2.4);
}

void PaintHelp(Canvas& c, bool on)
{
    Cairo p(c);
    // kUnder is painted over the whole picture first, so it shows outside the button's rounded
    // corners.
    SetColour(p, kUnder);
    cairo_paint(p);
    Button(p, 0, 0, kHelpWidth, kHelpHeight, 4, on);
    // When on, the LED and label drop 1 px to match the pressed button.
    const double shift = on ? 1 : 0;
    Led(p, 8.5, 8.5 + shift, 2.6, on);
    Label(p, 24.5, 12.5 + shift, "HELP", on ? kAccent : kLabel, Align::Centre, 8, true);
}

void PaintCheckBox(Canvas& c, bool on)
{
    Cairo p(c);
    SetColour(p, kUnder);
    cairo_paint(p);
    Recess(p, 1, 1, kCheckBoxSize - 2, kCheckBoxSize - 2, 3, kWell);
    // An unchecked box is only the recess.
    if (!on) return;
    cairo_t* cr = p;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Glow, then the mark.
    cairo_move_to(cr, 4.2, 8.4);
    cairo_line_to(cr, 7.0, 11.2);
    cairo_line_to(cr, 12.0, 4.6);
    SetColour(cr, kAccent, 0.35);
    cairo_set_line_width(cr, 4.2);
    cairo_stroke_preserve(cr);
    SetColour(cr, kAccent);
    cairo_set_line_width(cr, 2.0);
    cairo_stroke(cr);
}

void PaintOK(Canvas& c, bool down)
{
    Cairo p(c);
    // The button sits near the card's bottom (y 204 of 240), where the card's gradient ends in
    // kPanelBottom.
    SetColour(p, kPanelBottom);
    cairo_paint(p);
    AboutOKButton(p, 0, 0, down);
}

} // namespace

// ---- Knob ----------------------------------------------------------------------------------------

SOLVANE_PICTURE(2002, kKnobStripWidth, kKnobStripHeight,
                "knob strip: 33 frames of 60 x 60 at x 5, y 2 + 66 i")
{
    Layer layer(c.Width(), c.Height());
    PaintKnobStrip(layer);
    // Image and mask are made from the same painting, so each knob frame lines up with its mask.
    layer.WriteImage(c, kUnder);
}

SOLVANE_PICTURE(2003, kKnobStripWidth, kKnobStripHeight, "knob strip mask (black takes the knob)")
{
    Layer layer(c.Width(), c.Height());
    PaintKnobStrip(layer);
    layer.WriteMask(c);
}

SOLVANE_PICTURE(2004, kKnobSize, kKnobSize, "knob capture buffer (the panel under the knob)")
{
    // The capture buffer is only filled with kUnder.
    c.Fill(kUnder);
}

// ---- Sliders -------------------------------------------------------------------------------------

SOLVANE_PICTURE(5005, kSliderTextWidth, kSliderTextHeight,
                "text slider: - area, track, zero mark, + area, read-out")
{
    Cairo p(c);
    cairo_t* cr = p;
    SetColour(cr, kUnder);
    cairo_paint(cr);
    // Along x: the '-' button spans 0 to 18, the groove 24 to 328, the '+' button 334 to 352 and
    // the read-out 358 to 408.
    const double mid = kSliderTextHeight / 2.0;
    // '-' and '+' buttons.
    Button(cr, 0, 0.5, 18, 17, 3.5, false);
    Button(cr, 334, 0.5, 18, 17, 3.5, false);
    cairo_set_line_width(cr, 1.6);
    SetColour(cr, kLabel);
    cairo_move_to(cr, 5, mid - 0.5);
    cairo_line_to(cr, 13, mid - 0.5);
    // The plus sign's vertical stroke at 343 sits at the middle of the 334 to 352 button.
    cairo_move_to(cr, 339, mid - 0.5);
    cairo_line_to(cr, 347, mid - 0.5);
    cairo_move_to(cr, 343, mid - 4.5);
    cairo_line_to(cr, 343, mid + 3.5);
    cairo_stroke(cr);
    // Scale ticks under the track, the zero mark brighter.
    cairo_set_line_width(cr, 1);
    for (int k = 0; k <= 10; ++k) {
        // The ticks fall at 26.5 + 30 k for k from 0 to 10, ending at 326.5. k 5 at 176.5 is the
        // zero, and the triangle at the top marks the same x.
        const double x = 26 + 30 * k + 0.5;
        SetColour(cr, k == 5 ? kAccent : kLabelDim, k == 5 ? 1.0 : 0.7);
        cairo_move_to(cr, x, k == 5 ? 12 : 13);
        cairo_line_to(cr, x, 17);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, 176.5 - 3, 1);
    cairo_line_to(cr, 176.5 + 3, 1);
    cairo_line_to(cr, 176.5, 4.5);
    cairo_close_path(cr);
    SetColour(cr, kAccent);
    cairo_fill(cr);
    Groove(cr, 24, 328, mid - 1, 4);
    // Read-out well for the value (white text drawn by the control).
    Recess(cr, 358, 0, 50, 18, 3, kWell);
}

SOLVANE_PICTURE(5006, kSliderPlusWidth, kSliderPlusHeight, "slider plus: track")
{
    Cairo p(c);
    SetColour(p, kUnder);
    cairo_paint(p);
    Recess(p, 0, 0, kSliderPlusWidth, kSliderPlusHeight, 4, kWell);
    Groove(p, 6, kSliderPlusWidth - 6, kSliderPlusHeight / 2.0, 4);
    cairo_t* cr = p;
    cairo_set_line_width(cr, 1);
    for (int k = 0; k <= 10; ++k) {
        // The ticks fall at 8.5 + 28.5 k, so k 10 lands at 293.5.
        const double x = 8 + 28.5 * k + 0.5;
        SetColour(cr, kLabelDim, 0.6);
        cairo_move_to(cr, x, 14);
        cairo_line_to(cr, x, 16);
        cairo_stroke(cr);
    }
}

SOLVANE_PICTURE(5007, kThumbSize, kThumbSize, "slider thumb")
{
    Layer layer(c.Width(), c.Height());
    PaintThumb(layer);
    // Unlike the knob and logo, this image is written over kWell rather than kUnder.
    layer.WriteImage(c, kWell);
}

SOLVANE_PICTURE(5008, kThumbSize, kThumbSize, "slider thumb mask")
{
    Layer layer(c.Width(), c.Height());
    PaintThumb(layer);
    layer.WriteMask(c);
}

SOLVANE_PICTURE(6075, kSimpleSliderWidth, kSimpleSliderHeight, "simple slider: track")
{
    Cairo p(c);
    SetColour(p, kUnder);
    cairo_paint(p);
    Recess(p, 0, 0, kSimpleSliderWidth, kSimpleSliderHeight, 4, kWell);
    Groove(p, 6, kSimpleSliderWidth - 6, kSimpleSliderHeight / 2.0, 4);
}

SOLVANE_PICTURE(6089, kSimpleThumbWidth, kSimpleThumbHeight,
                "simple slider: thumb (the value is printed on it)")
{
    Cairo p(c);
    // The thumb is painted on kWell rather than kUnder.
    SetColour(p, kWell);
    cairo_paint(p);
    Thumb(p, 0, 0, kSimpleThumbWidth, kSimpleThumbHeight);
}

// ---- Buttons -------------------------------------------------------------------------------------

SOLVANE_PICTURE(6035, kHelpWidth, kHelpHeight, "help button, help off")
{
    PaintHelp(c, false);
}

SOLVANE_PICTURE(6036, kHelpWidth, kHelpHeight, "help button, help on")
{
    PaintHelp(c, true);
}

SOLVANE_PICTURE(7060, kCheckBoxSize, kCheckBoxSize, "check box, on")
{
    PaintCheckBox(c, true);
}

SOLVANE_PICTURE(7061, kCheckBoxSize, kCheckBoxSize, "check box, off")
{
    PaintCheckBox(c, false);
}

// ---- Logo and about ------------------------------------------------------------------------------

SOLVANE_PICTURE(700, kLogoWidth, kLogoHeight, "family logo")
{
    Layer layer(c.Width(), c.Height());
    PaintLogo(layer);
    layer.WriteImage(c, kUnder);
}

SOLVANE_PICTURE(701, kLogoWidth, kLogoHeight, "family logo mask, also the logo's capture buffer")
{
    Layer layer(c.Width(), c.Height());
    PaintLogo(layer);
    layer.WriteMask(c);
}

SOLVANE_PICTURE(129, kAboutOKWidth, kAboutOKHeight, "about dialog OK button, up")
{
    PaintOK(c, false);
}

SOLVANE_PICTURE(130, kAboutOKWidth, kAboutOKHeight, "about dialog OK button, down")
{
    PaintOK(c, true);
}
