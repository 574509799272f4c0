// Quintavel's own pictures, painted at build time in the family look: the panel (5000), the about
// picture (5001, the veil's shape) and the about dialog's card (5002), the notch display's face (6065),
// the phase oval (6050 track, 6040/6070 ball and mask, 6030/6060 ring and mask), the LFO speed scales
// (6080 free, 6081 synced, 6082 synced sample and hold) and thumb (6085), the LFO shape strip (6128),
// the single-channel stand-in of the stereo knob (6020) and the help balloons (6201-6212).
//
// Every picture that a control copies over its whole frame is painted on top of the panel as it lies
// under that frame (PanelUnder), so controls and panel meet without a seam. The frames below are those
// of Quintavel.restext; the geometry inside each picture is what its control computes.
#include "resources/shared/PanelLook.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace look;

// Colours of the legend's left and right marks, painted onto the panel beside the notch display.
constexpr uint32_t kNotchYellow = 0xFFFC00; // the display's left marks, for the legend
constexpr uint32_t kNotchRed = 0xFF5E2D;    // ... and its right marks

// ---- Frames of the layout (left, top, width, height in panel coordinates) -----------------------
constexpr int kPanelW = 660, kPanelH = 354;
// Each picture that fills one of these frames is painted at the frame's width and height, and
// PanelUnder shifts the panel by the frame's x and y. For example, the display face is 352 x 84.
constexpr Frame kDisplay{24, 76, 352, 84};
constexpr Frame kChoice{404, 156, 120, 20};
constexpr Frame kOval{404, 76, 236, 54};
constexpr Frame kStereo{566, 156, 60, 60};
constexpr Frame kSpeed{404, 238, 212, 48};
// Four sweep knobs sit 90 px apart on one row, and their labels are centred 30 px in from each
// frame's left edge.
constexpr Frame kKnobs[4] = {{30, 234, kKnobSize, kKnobSize},
                             {120, 234, kKnobSize, kKnobSize},
                             {210, 234, kKnobSize, kKnobSize},
                             {300, 234, kKnobSize, kKnobSize}};
// The FEEDBACK slider takes the shared text slider's size, and its note on the panel starts 14 px
// past the slider's right edge.
constexpr Frame kFeedback{120, 316, kSliderTextWidth, kSliderTextHeight};

using Paint = look::Cairo;

// Colour and Vertical pass their arguments unchanged to SetColour and SetVertical.
void Colour(cairo_t* cr, uint32_t rgb, double alpha = 1.0)
{
    SetColour(cr, rgb, alpha);
}

void Vertical(cairo_t* cr, double y0, uint32_t top, double y1, uint32_t bottom, double alpha = 1.0)
{
    SetVertical(cr, y0, top, y1, bottom, alpha);
}

// ---- The panel ------------------------------------------------------------------------------------

// The whole panel face: graphite, header band, section plates, wells behind the displays, labels.
void PaintPanel(cairo_t* cr)
{
    // The panel is painted back to front: face, header band, title text, plates, wells and labels.
    // The corner screws come last so that nothing covers them.
    PanelFace(cr, 0, 0, kPanelW, kPanelH);
    HeaderBand(cr, kPanelW, 48);
    Text(cr, 22, 30, "QUINTAVEL", kLabel, Align::Left, 19, true, 3.0);
    Text(cr, 24, 42, "MULTI-NOTCH PHASER", kAccent, Align::Left, 7.5, true, 2.2);
    // The header's small amber rule between name and controls.
    cairo_rectangle(cr, 232, 24, 180, 1);
    // The rule is a filled 1-px rectangle on whole coordinates, so it lands exactly on pixel row
    // 24 with no half-pixel blur.
    Colour(cr, kAccentDim);
    cairo_fill(cr);

    // The plates are the notch section, the LFO column on the right, an untitled strip behind the
    // sweep knobs (y 214 to 296) and a full-width strip behind FEEDBACK (y 304 to 348).
    Plate(cr, 12, 56, 376, 152, "NOTCH POSITIONS");
    Plate(cr, 396, 56, 252, 240, "LFO");
    Plate(cr, 12, 214, 376, 82, "");
    Plate(cr, 12, 304, 636, 44, "");

    // Notch display: its well, the frequency scale under it and the legend.
    Well(cr, kDisplay, 3, 4);
    const char* khz[] = {"0", "5k", "10k", "15k", "20k"};
    for (int i = 0; i < 5; ++i) {
        // The ticks map 0 to 22050 Hz across the display's 352 px. 5k lands 79.8 px in (x about
        // 103.8) and 20k at x about 343.3, so 20k falls short of the right edge.
        const double x = kDisplay.x + 5000.0 * i * kDisplay.w / 22050.0;
        // The +0.5 centres the 1-px tick on a pixel column. Ticks run from 3 to 6 px below the
        // display, starting where the 3-px well pad ends.
        cairo_move_to(cr, x + 0.5, kDisplay.y + kDisplay.h + 3);
        cairo_line_to(cr, x + 0.5, kDisplay.y + kDisplay.h + 6);
        Colour(cr, kLabelDim);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // The first label is left aligned, so "0" starts at the display's left edge instead of
        // centring across it.
        Text(cr, x, kDisplay.y + kDisplay.h + 15, khz[i], kLabelDim, i == 0 ? Align::Left : Align::Centre,
             7.5, false);
    }
    // "Hz" is right aligned to the display's right edge, on the same baseline as the kHz labels.
    Text(cr, kDisplay.x + kDisplay.w, kDisplay.y + kDisplay.h + 15, "Hz", kLabelDim, Align::Right, 7.5,
         false);
    // Legend: left (yellow) and right (orange-red) channel marks.
    auto legend = [cr](double x, uint32_t colour, const char* what) {
        // Each legend mark is a 14-px line with a 4-px V dip in its middle, a small notch shape.
        // Its word starts 18 px to the right of x.
        cairo_move_to(cr, x, 66.5);
        cairo_line_to(cr, x + 4, 66.5);
        cairo_line_to(cr, x + 7, 70.5);
        cairo_line_to(cr, x + 10, 66.5);
        cairo_line_to(cr, x + 14, 66.5);
        Colour(cr, colour);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        Text(cr, x + 18, 70, what, kLabelDim, Align::Left, 7.5, true);
    };
    // LEFT starts at x 262 and RIGHT at x 318, both on the row above the display.
    legend(262, kNotchYellow, "LEFT");
    legend(318, kNotchRed, "RIGHT");

    // The notch count's row label, with its range 1 to 24 noted at x 212.
    Text(cr, 24, 197, "NOTCHES", kLabel, Align::Left, 8, true, 0.8);
    Text(cr, 212, 197, "1 - 24", kLabelDim, Align::Left, 7.5, false);

    // LFO section: oval well, shape, stereo offset, rate.
    Well(cr, kOval, 3, 6);
    // The section labels sit at y 150, just above kChoice and kStereo (both at y 156). The stereo
    // ends, -180 and +180, flank the knob's frame 4 px out on each side, at a baseline 34 px down.
    Text(cr, kChoice.x, 150, "SHAPE", kLabel, Align::Left, 8, true, 0.8);
    Text(cr, kStereo.x + kStereo.w / 2.0, 150, "STEREO", kLabel, Align::Centre, 8, true, 0.8);
    Text(cr, kStereo.x - 4, kStereo.y + 34, "-180", kLabelDim, Align::Right, 7, false);
    Text(cr, kStereo.x + kStereo.w + 4, kStereo.y + 34, "+180", kLabelDim, Align::Left, 7, false);
    // RATE sits above kSpeed (y 238). The hint is right aligned to the speed frame's right end,
    // 404 + 212.
    Text(cr, kSpeed.x, 231, "RATE", kLabel, Align::Left, 8, true, 0.8);
    Text(cr, kSpeed.x + 212, 231, "DRAG THE BALL TO HOLD", kLabelDim, Align::Right, 6.5, true, 0.6);

    // Sweep knobs: labels above, range notes below the plate's title line.
    const char* names[4] = {"LOW", "HIGH", "SPREAD", "MIX"};
    // The knob names are centred 30 px in from each knob frame, just above the frames at y 234.
    for (int i = 0; i < 4; ++i)
        Text(cr, kKnobs[i].x + 30, 230, names[i], kLabel, Align::Centre, 8, true, 0.8);

    Text(cr, 24, 329, "FEEDBACK", kLabel, Align::Left, 8, true, 0.8);
    Text(cr, kFeedback.x + kFeedback.w + 14, 329, "- inverts the notches", kLabelDim, Align::Left, 7.5,
         false);

    // Screws go in all four corners, since CornerScrews defaults to kAllCorners.
    CornerScrews(cr, kPanelW, kPanelH);
}

// ---- The notch display's face -----------------------------------------------------------------

void DisplayFace(cairo_t* cr)
{
    // The face covers its whole frame with its own opaque gradient, so no panel is laid under it.
    const double w = kDisplay.w, h = kDisplay.h;
    cairo_rectangle(cr, 0, 0, w, h);
    Vertical(cr, 0, 0x101215, h, 0x1A1D22);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    // Vertical lines mark each kHz with the same mapping as the panel's scale: k 1 at 15.5, k 5 at
    // 79.5, k 22 at 351.5. Every fifth line (5, 10, 15, 20 kHz) is brighter and lines up with the
    // panel's labelled ticks.
    for (int k = 1; k <= 22; ++k) {
        const double x = std::floor(k * 1000.0 * w / 22050.0) + 0.5;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, h);
        Colour(cr, 0xFFFFFF, k % 5 == 0 ? 0.10 : 0.04);
        cairo_stroke(cr);
    }
    for (int k = 1; k < 4; ++k) {
        // Three lines quarter the height. With h 84 they fall at 21.5, 42.5 and 63.5, and the
        // middle one is brighter.
        const double y = std::floor(k * h / 4) + 0.5;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y);
        Colour(cr, 0xFFFFFF, k == 2 ? 0.07 : 0.035);
        cairo_stroke(cr);
    }
    // A soft glass sheen along the top.
    cairo_rectangle(cr, 0, 0, w, h * 0.35);
    Vertical(cr, 0, 0xFFFFFF, h * 0.35, 0xFFFFFF);
    // The sheen is a linear pattern from 5% white at the top to clear at 35% of the height. It is
    // set as the fill's source, then destroyed once the fill is done.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h * 0.35);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// ---- The phase oval -------------------------------------------------------------------------------
// The ball (10 x 10) is drawn at frame + (8 + 207 p, 5 + 16 + 19 d sin(acos(2p - 1))), so its centre
// runs on the ellipse centred at (116.5, 26) with radii 103.5 and 19; the ring (12 x 16) at
// frame + (7 + ..., 2 + ...) shares that centre.
constexpr double kOvalCx = 116.5, kOvalCy = 26.0, kOvalRx = 103.5, kOvalRy = 19.0;

void OvalTrack(cairo_t* cr)
{
    // The oval well's background uses the same dark gradient as the display face.
    const double w = kOval.w, h = kOval.h;
    cairo_rectangle(cr, 0, 0, w, h);
    Vertical(cr, 0, 0x101215, h, 0x1A1D22);
    cairo_fill(cr);
    // End marks and the middle.
    cairo_set_line_width(cr, 1);
    for (double p : {0.0, 0.5, 1.0}) {
        // Marks at p 0, 0.5 and 1 fall at 13.5, 116.5 and 220.5. These are the x values the ball's
        // centre reaches at those phases (13 + 207 p).
        const double x = std::floor(kOvalCx - kOvalRx + 2 * kOvalRx * p) + 0.5;
        cairo_move_to(cr, x, kOvalCy - 4);
        cairo_line_to(cr, x, kOvalCy + 4);
        Colour(cr, kLabelDim, 0.6);
        cairo_stroke(cr);
    }
    // The groove.
    auto ellipse = [cr](double grow) {
        // The path is built on a unit circle under translate and scale, then the transform is
        // restored before stroking. That way the path keeps its elliptical shape while the line
        // widths set afterwards stay unscaled.
        cairo_save(cr);
        cairo_translate(cr, kOvalCx, kOvalCy);
        cairo_scale(cr, kOvalRx + grow, kOvalRy + grow);
        // new_path clears any current point; otherwise cairo_arc would draw a straight line from
        // that point to the arc's start.
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    };
    // The groove is three strokes over the same ellipse: a 5-px dark bed, a 2-px amber line inside
    // it, then a thin highlight 3.2 px outside.
    ellipse(0);
    cairo_set_line_width(cr, 5);
    Colour(cr, 0x050607);
    cairo_stroke(cr);
    ellipse(0);
    cairo_set_line_width(cr, 2);
    Colour(cr, kAccentDim);
    cairo_stroke(cr);
    ellipse(3.2);
    cairo_set_line_width(cr, 0.8);
    Colour(cr, kHighlight, 0.35);
    cairo_stroke(cr);
    // Which way the LFO runs on each half.
    auto arrow = [cr](double x, double y, double dir) {
        cairo_move_to(cr, x - 3 * dir, y - 2.5);
        cairo_line_to(cr, x + 2 * dir, y);
        cairo_line_to(cr, x - 3 * dir, y + 2.5);
        cairo_close_path(cr);
        Colour(cr, kLabelDim, 0.9);
        cairo_fill(cr);
    };
    // The arrows sit 7 px inside the ellipse's bottom and top, at y 38 and 14. A dir of 1 points
    // right on the lower half, and -1 mirrors the x offsets so the upper arrow points left.
    arrow(kOvalCx, kOvalCy + kOvalRy - 7, 1);
    arrow(kOvalCx, kOvalCy - kOvalRy + 7, -1);
    // The labels 0 and 1 mark the ends of the phase, 8 px inside each end of the ellipse.
    Text(cr, kOvalCx - kOvalRx + 8, kOvalCy + 3, "0", kLabelDim, Align::Left, 7, true);
    Text(cr, kOvalCx + kOvalRx - 8, kOvalCy + 3, "1", kLabelDim, Align::Right, 7, true);
}

void Ball(cairo_t* cr)
{
    // The radial gradient's bright point sits up and left of centre (3.8, 3.6 against 5, 5), which
    // makes the ball read as lit from above. kAccent's red, green and blue bytes are split out for
    // the middle stop.
    cairo_pattern_t* p = cairo_pattern_create_radial(3.8, 3.6, 0.5, 5, 5, 5);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.93, 0.78);
    cairo_pattern_add_color_stop_rgb(p, 0.45, ((kAccent >> 16) & 0xFF) / 255.0,
                                     ((kAccent >> 8) & 0xFF) / 255.0, (kAccent & 0xFF) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.32, 0.08);
    // A radius of 4.6 keeps the ball just inside its 10 x 10 picture.
    cairo_arc(cr, 5, 5, 4.6, 0, 2 * M_PI);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Ring(cairo_t* cr)
{
    cairo_save(cr);
    // The ring is an ellipse with radii 5 and 7 centred in the 12 x 16 picture. The transform is
    // restored before the stroke so the 1.6-px line isn't stretched.
    cairo_translate(cr, 6, 8);
    cairo_scale(cr, 5.0, 7.0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_line_width(cr, 1.6);
    Colour(cr, kAccentHot);
    cairo_stroke(cr);
}

// ---- The LFO speed slider -------------------------------------------------------------------------
// Thumb 20 x 16 at frame + (1 + 3 step, 2); its centre at 11 + 3 step. Track rows 2..18, the scale's
// marks below, the 14 x 14 sync zone at the bottom-left corner.
constexpr int kThumbW = 20, kThumbH = 16;

// A labelled scale position: step is the slider's 0 to 63 position, and text is what is printed
// under it.
struct Mark {
    int step;
    const char* text;
};

void SpeedScale(cairo_t* cr, const std::vector<Mark>& marks, const char* unit, bool synced)
{
    // The panel goes down first so the scale meets it without a seam. The three scales differ only
    // in their marks, unit and sync state.
    PanelUnder(cr, kSpeed, PaintPanel);
    // The groove runs from x 8 to 204 on row 10, the middle of track rows 2 to 18. Step 0's tick
    // sits at 11.5 and step 63's at 200.5.
    Groove(cr, 8, 204, 10, 5);
    for (int step = 0; step <= 63; ++step) {
        const double x = 11 + 3 * step + 0.5;
        bool labelled = false;
        // A step is labelled when any mark names it.
        for (const Mark& m : marks)
            labelled = labelled || m.step == step;
        // Synced scales put minor ticks at steps with remainder 0 or 4 mod 7 (0, 4, 7, 11, 14, 18
        // ...). Free scales tick every 5 steps instead. A labelled step always gets a tick.
        const bool snap = (step % 7 == 0) || (step % 7 == 4);
        if (!labelled && !(synced ? snap : step % 5 == 0)) continue;
        cairo_move_to(cr, x, 19);
        // Labelled ticks reach y 23 instead of 21 and are drawn brighter.
        cairo_line_to(cr, x, labelled ? 23 : 21);
        cairo_set_line_width(cr, 1);
        Colour(cr, labelled ? kLabel : kLabelDim, labelled ? 0.9 : 0.6);
        cairo_stroke(cr);
    }
    // Labels are centred on their tick's x, without the half-pixel offset the 1-px ticks need.
    for (const Mark& m : marks)
        Text(cr, 11 + 3 * m.step, 31, m.text, kLabelDim, Align::Centre, 7, false);
    // Sync zone: a small switch with its LED, and its label.
    Button(cr, 1, 35, 12, 12, 2.5, synced);
    Led(cr, 7, 41, 2.4, synced);
    Text(cr, 18, 45, "SYNC", synced ? kAccent : kLabelDim, Align::Left, 7.5, true, 0.8);
    // The unit is right aligned 1 px inside the frame's 212-px width.
    Text(cr, 211, 45, unit, kLabelDim, Align::Right, 7, false);
}

void SpeedThumb(cairo_t* cr)
{
    // Under the thumb: the track as it lies anywhere along its length.
    cairo_save(cr);
    // Shifting by -(1 + 3 × 30, 2), that is -91 and -2, paints the panel and groove as they lie
    // under the thumb at step 30.
    cairo_translate(cr, -(1 + 3 * 30), -2);
    PanelUnder(cr, kSpeed, PaintPanel);
    Groove(cr, 8, 204, 10, 5);
    cairo_restore(cr);
    // The thumb body is 18 px wide at x 1, leaving a 1-px margin on each side of the 20-px
    // picture. Its middle is at x 10.
    Thumb(cr, 1, 0, kThumbW - 2, kThumbH);
}

// ---- The LFO shape pop-up ------------------------------------------------------------------------

void ShapeIcon(cairo_t* cr, int shape, double x, double y, double w, double h)
{
    // Shape 1 is two sine cycles, 2 a triangle, 4 a half-cosine rise, 5 a ramp that climbs over
    // 80% of the width then holds, and any other value a five-step sample and hold.
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const double mid = y + h / 2;
    if (shape == 1 || shape == 4) {
        const int cycles = shape == 1 ? 2 : 1;
        // The curve is sampled at 41 points. Point 0 uses move_to and the rest use line_to.
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            // The sine starts at mid and goes up first because y grows downward. The one-shot's
            // half cosine runs from y + h at t 0 to y at t 1.
            const double yy = shape == 1 ? mid - h / 2 * std::sin(2 * M_PI * cycles * t)
                                         : y + h - h * (1 - std::cos(M_PI * t)) / 2;
            i ? cairo_line_to(cr, x + w * t, yy) : cairo_move_to(cr, x, yy);
        }
    } else if (shape == 2) {
        cairo_move_to(cr, x, mid);
        cairo_line_to(cr, x + w * 0.25, y);
        cairo_line_to(cr, x + w * 0.75, y + h);
        cairo_line_to(cr, x + w, mid);
    } else if (shape == 5) {
        cairo_move_to(cr, x, y + h);
        cairo_line_to(cr, x + w * 0.8, y);
        cairo_line_to(cr, x + w, y);
    } else {
        // Sample and hold is drawn as five flat runs of w/5, each joined to the one before by a
        // vertical jump at its start. The levels are fractions of the height measured down from y.
        const double levels[5] = {0.3, 0.9, 0.1, 0.65, 0.45};
        for (int i = 0; i < 5; ++i) {
            const double yy = y + h * levels[i];
            i ? cairo_line_to(cr, x + w * i / 5, yy) : cairo_move_to(cr, x, yy);
            cairo_line_to(cr, x + w * (i + 1) / 5, yy);
        }
    }
    Colour(cr, kAccent);
    cairo_stroke(cr);
    // Shapes 4 and 5 both end at the top-right corner (x + w, y), where a hot dot marks the stop.
    // For shape 4, y + h - h is that same top.
    if (shape >= 4) { // the one-shot's end stop
        cairo_arc(cr, x + w, shape == 4 ? y + h - h : y, 1.8, 0, 2 * M_PI);
        Colour(cr, kAccentHot);
        cairo_fill(cr);
    }
}

void ShapeRow(cairo_t* cr, int shape, double top)
{
    // names is indexed by shape directly, so slot 0 is a filler and real shapes run from 1 to 5.
    static const char* names[6] = {"", "Sine", "Triangle", "Sample & Hold", "One-shot sine", "One-shot tri"};
    cairo_save(cr);
    cairo_rectangle(cr, 0, top, kChoice.w, kChoice.h);
    // PanelUnder paints the whole panel, so without this clip each row would cover every row drawn
    // before it. The translate then lets the row paint in the frame's own coordinates.
    cairo_clip(cr);
    cairo_translate(cr, 0, top);
    PanelUnder(cr, kChoice, PaintPanel);
    // The half-pixel inset puts the 1-px outline on whole pixels. fill_preserve keeps the path for
    // that outline.
    RoundedRect(cr, 0.5, 0.5, kChoice.w - 1, kChoice.h - 1, 4);
    Vertical(cr, 0, 0x1A1D21, kChoice.h, 0x24282D);
    cairo_fill_preserve(cr);
    Colour(cr, kShade);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The icon gets a 20 x 10 box at (6, 5), and its name starts at x 32.
    ShapeIcon(cr, shape, 6, 5, 20, 10);
    Text(cr, 32, 14, names[shape], kLabel, Align::Left, 8, true);
    // A small 8-px down-pointing triangle near the right edge marks the control as a pop-up.
    cairo_move_to(cr, kChoice.w - 13, 8);
    cairo_line_to(cr, kChoice.w - 5, 8);
    cairo_line_to(cr, kChoice.w - 9, 13);
    cairo_close_path(cr);
    Colour(cr, kLabelDim);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace

SOLVANE_PICTURE(5000, kPanelW, kPanelH, "Quintavel panel (the bounds of 'DLOG' 128)")
{
    Paint p(c);
    // PaintPanel is the same painting every PanelUnder call lays under a control, so panel and
    // controls match pixel for pixel.
    PaintPanel(p);
}

SOLVANE_PICTURE(5001, kPanelW, kPanelH, "about picture: the shape of the veil over the panel, dark all over")
{
    Paint p(c);
    AboutVeil(p, kPanelW, kPanelH);
}

SOLVANE_PICTURE(5002, kAboutCardWidth, kAboutCardHeight,
                "about Quintavel's card, OK button at item 1 of 'DITL' 5001")
{
    Paint p(c);
    // The name's baseline is 62. The kind sits at 120, letter-spaced 2.4, and the two lines sit at
    // 150 and 163.
    const AboutCardText text{
        "QUINTAVEL",
        62,
        "MULTI-NOTCH PHASER",
        120,
        2.4,
        {"1 to 24 notches swept by a five-shape LFO,", "free or locked to the host's beat."},
        150};
    // The oval and its ball, as on the panel.
    AboutCard(p, text, [](cairo_t* cr) {
        cairo_save(cr);
        // The emblem is the oval at card scale, centred on the 360-px card at (180, 86) with radii
        // 120 and 26.
        cairo_translate(cr, 180, 86);
        cairo_scale(cr, 120, 26);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_set_line_width(cr, 2);
        Colour(cr, kAccentDim);
        cairo_stroke(cr);
        // The ball sits at angle 0.6 rad, about (279, 100.7), on the oval's lower right.
        cairo_arc(cr, 180 + 120 * std::cos(0.6), 86 + 26 * std::sin(0.6), 6, 0, 2 * M_PI);
        Colour(cr, kAccent);
        cairo_fill(cr);
    });
}

SOLVANE_PICTURE(6065, kDisplay.w, kDisplay.h, "notch display face: 0 to 22050 Hz across, grid every kHz")
{
    Paint p(c);
    DisplayFace(p);
}

SOLVANE_PICTURE(6050, kOval.w, kOval.h, "phase oval track: ellipse centre (116.5, 26), radii 103.5 x 19")
{
    Paint p(c);
    OvalTrack(p);
}

SOLVANE_PICTURE(6040, 10, 10, "phase oval ball")
{
    // The ball image and its mask are made from the same painting, so they line up pixel for
    // pixel. The ring pair below works the same way.
    Layer l(10, 10);
    Ball(l);
    l.WriteImage(c, kAccent);
}

SOLVANE_PICTURE(6070, 10, 10, "phase oval ball mask")
{
    Layer l(10, 10);
    Ball(l);
    l.WriteMask(c);
}

SOLVANE_PICTURE(6030, 12, 16, "phase oval ring: the one-shot's end")
{
    Layer l(12, 16);
    Ring(l);
    l.WriteImage(c, kAccentHot);
}

SOLVANE_PICTURE(6060, 12, 16, "phase oval ring mask")
{
    Layer l(12, 16);
    Ring(l);
    l.WriteMask(c);
}

SOLVANE_PICTURE(6080, kSpeed.w, kSpeed.h, "LFO speed scale, free running (Hz)")
{
    Paint p(c);
    // The labels fall every 10 steps, each roughly four times the one before, from .004 Hz at step
    // 0 to 16 Hz at 60.
    SpeedScale(p, {{0, ".004"}, {10, ".016"}, {20, ".06"}, {30, ".25"}, {40, "1"}, {50, "4"}, {60, "16"}},
               "Hz", false);
}

SOLVANE_PICTURE(6081, kSpeed.w, kSpeed.h, "LFO speed scale, synced (cycle in beats)")
{
    Paint p(c);
    // Each 7 steps halves the cycle: 128 beats at 0, 64 at 7, 32 at 14, down to 1 at 49 and 1/4 at
    // 63. All labels fall on multiples of 7, which are snap ticks.
    SpeedScale(p, {{0, "128"}, {14, "32"}, {28, "8"}, {42, "2"}, {49, "1"}, {56, "1/2"}, {63, "1/4"}},
               "beats", true);
}

SOLVANE_PICTURE(6082, kSpeed.w, kSpeed.h, "LFO speed scale, synced sample and hold (cycle in beats)")
{
    Paint p(c);
    // This scale also halves every 7 steps, but starts at 16 beats, eight times shorter than the
    // synced scale above. Step 28 is 1 beat and step 63 is 1/32.
    SpeedScale(p, {{0, "16"}, {14, "4"}, {28, "1"}, {35, "1/2"}, {42, "1/4"}, {49, "1/8"}, {63, "1/32"}},
               "beats", true);
}

SOLVANE_PICTURE(6085, kThumbW, kThumbH, "LFO speed thumb (grab point 10 px from its left edge)")
{
    Paint p(c);
    SpeedThumb(p);
}

SOLVANE_PICTURE(6128, kChoice.w, 5 * kChoice.h, "LFO shape strip: five rows of 120 x 20, shapes 1 to 5")
{
    Paint p(c);
    // Row tops are (shape - 1) × 20: shape 3 starts at 40, and the strip is 100 px high.
    for (int shape = 1; shape <= 5; ++shape)
        ShapeRow(p, shape, (shape - 1) * kChoice.h);
}

SOLVANE_PICTURE(6020, kStereo.w, kStereo.h, "stereo offset in the one-channel layout: no pair to offset")
{
    Paint p(c);
    PanelUnder(p, kStereo, PaintPanel);
    // The disc's radius is 20 in the 60 x 60 frame. The arc from 0.75π to 2.25π sweeps 270°
    // through left, top and right, leaving the bottom quarter open because cairo's angles run
    // clockwise with y down.
    cairo_arc(p, 30, 30, 20, 0, 2 * M_PI);
    Colour(p, kWell);
    cairo_fill_preserve(p);
    Colour(p, kShade);
    cairo_set_line_width(p, 1);
    cairo_stroke(p);
    cairo_arc(p, 30, 30, 23.5, 0.75 * M_PI, 2.25 * M_PI);
    Colour(p, kAccentDim, 0.6);
    cairo_set_line_width(p, 2);
    cairo_stroke(p);
    Text(p, 30, 33, "MONO", kLabelDim, Align::Centre, 8, true, 0.8);
}

SOLVANE_PICTURE(6201, 230, 46, "help: notch display")
{
    // Two-line balloons are 46 px high, and the three-line ones (6203, 6206) are 58.
    HelpBalloon(c, "NOTCH POSITIONS",
                {"Where the notches sit now, 0 to 22 kHz.", "Yellow: left channel, red: right."});
}
SOLVANE_PICTURE(6202, 230, 46, "help: notch count")
{
    HelpBalloon(c, "NOTCHES", {"How many notches the phaser cuts,", "from 1 to 24."});
}
SOLVANE_PICTURE(6203, 230, 58, "help: phase oval")
{
    HelpBalloon(c, "LFO",
                {"The ball shows the sweep. Drag it to hold", "and place the LFO; for one-shots drag the",
                 "ring to set where the sweep stops."});
}
SOLVANE_PICTURE(6204, 230, 46, "help: LFO shape")
{
    HelpBalloon(c, "SHAPE", {"Sine, triangle, sample & hold, or a", "one-shot sine or triangle."});
}
SOLVANE_PICTURE(6205, 230, 46, "help: stereo offset")
{
    HelpBalloon(c, "STEREO", {"How far the right channel's sweep", "runs from the left's, in degrees."});
}
SOLVANE_PICTURE(6206, 230, 58, "help: LFO rate")
{
    HelpBalloon(c, "RATE",
                {"Speed of the sweep. SYNC locks it to the", "host's beat; hold Command to leave the",
                 "musical steps. Option-click resets."});
}
SOLVANE_PICTURE(6207, 230, 46, "help: low")
{
    HelpBalloon(c, "LOW", {"Lowest frequency of the sweep,", "0.01 Hz to 2 kHz."});
}
SOLVANE_PICTURE(6208, 230, 46, "help: high")
{
    HelpBalloon(c, "HIGH", {"Highest frequency of the sweep,", "200 Hz to 20 kHz."});
}
SOLVANE_PICTURE(6209, 230, 46, "help: spread")
{
    HelpBalloon(c, "SPREAD", {"Width of the notches: more spread,", "wider and softer notches."});
}
SOLVANE_PICTURE(6210, 230, 46, "help: help button")
{
    HelpBalloon(c, "HELP", {"Shows what each control does", "as the pointer passes over it."});
}
SOLVANE_PICTURE(6211, 230, 46, "help: mix")
{
    HelpBalloon(c, "MIX", {"How much of the phased signal is", "added to the dry one."});
}
SOLVANE_PICTURE(6212, 230, 46, "help: feedback")
{
    HelpBalloon(c, "FEEDBACK",
                {"Feeds the notches back: deeper, ringing", "notches; negative values invert them."});
}
