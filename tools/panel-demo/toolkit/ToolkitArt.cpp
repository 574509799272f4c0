// The toolkit panel's own pictures: its background (6000), the about picture (5000, the veil's shape) and
// the about dialog's card (5001), and the shape pop-up's field (6001). The frames are those of
// toolkit.restext.
#include "resources/paint/SolvaneLook.h"

using namespace look;

SOLVANE_PICTURE(6000, 460, 280, "toolkit panel background")
{
    Cairo p(c);
    cairo_t* cr = p;
    PanelFace(cr, 0, 0, 460, 280, 0);
    for (auto [x, y] : {std::pair<double, double>{8, 8}, {452, 8}, {8, 272}, {452, 272}})
        Screw(cr, x, y, 3.2);
    // Header rule under the logo row.
    SetColour(cr, kShade, 0.8);
    cairo_rectangle(cr, 16, 56, 428, 1);
    cairo_fill(cr);
    SetColour(cr, kHighlight, 0.5);
    cairo_rectangle(cr, 16, 57, 428, 1);
    cairo_fill(cr);
    Title(cr, 386, 36, "TOOLKIT", kLabelDim, Align::Right, 9, 1.6);
    // Control labels.
    Title(cr, 70, 150, "DRIVE", kLabel, Align::Centre);
    Title(cr, 160, 150, "MIX", kLabel, Align::Centre);
    Title(cr, 252, 106, "ENABLE", kLabel, Align::Left);
    Title(cr, 320, 88, "STEPS", kLabel, Align::Left);
    Title(cr, 320, 130, "SHAPE", kLabel, Align::Left);
    Title(cr, 26, 176, "POSITION", kLabel, Align::Left);
    Title(cr, 26, 234, "OFFSET", kLabel, Align::Left);
    // Scale marks around the knobs.
    Label(cr, 44, 140, "0", kLabelDim, Align::Centre, 7, false);
    Label(cr, 96, 140, "10", kLabelDim, Align::Centre, 7, false);
    Label(cr, 134, 140, "0", kLabelDim, Align::Centre, 7, false);
    Label(cr, 186, 140, "100", kLabelDim, Align::Centre, 7, false);
    // A well behind the sliders' section.
    Recess(cr, 16, 164, 428, 104, 6, 0x2A2E34);
    Title(cr, 26, 176, "POSITION", kLabel, Align::Left);
    Title(cr, 26, 234, "OFFSET", kLabel, Align::Left);
}

SOLVANE_PICTURE(5000, 460, 280, "about picture: the shape of the veil over the panel, dark all over")
{
    Cairo p(c);
    AboutVeil(p, 460, 280);
}

SOLVANE_PICTURE(5001, 340, 206, "about the toolkit's card (the OK button where the dialog's item 1 lies)")
{
    Cairo p(c);
    cairo_t* cr = p;
    cairo_rectangle(cr, 0, 0, 340, 206);
    SetVertical(cr, 0, kPanelTop, 206, kPanelBottom);
    cairo_fill(cr);
    cairo_rectangle(cr, 0.5, 0.5, 339, 205);
    SetColour(cr, kPanelEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Two of the controls it shows, small: a knob and a slider.
    Knob(cr, 124, 80, 12, 0.62);
    Groove(cr, 160, 236, 80);
    Thumb(cr, 200, 73, kThumbSize, kThumbSize);
    Title(cr, 170, 44, "SOLVANE TOOLKIT", kLabel, Align::Centre, 20, 3.5);
    Title(cr, 170, 120, "SHARED CONTROLS", kAccent, Align::Centre, 9, 2.4);
    Label(cr, 170, 142, "One of every control the Solvane plug-ins share:", kLabel, Align::Centre, 8.5,
          false);
    Label(cr, 170, 155, "knobs, sliders, check box, help, pop-up and about.", kLabel, Align::Centre, 8.5,
          false);
    Title(cr, 20, 186, "Solvane  -  Korrin plug-in framework", kLabelDim, Align::Left, 7.5, 0.6);
    // The OK button (item 1: 262, 170 to 326, 192) in its up state.
    Button(cr, 262, 170, kAboutOKWidth, kAboutOKHeight, 5, false);
    Label(cr, 294, 185, "OK", kLabel, Align::Centre, 9, true);
}

SOLVANE_PICTURE(6001, 118, 18, "toolkit shape pop-up field (the shape's name is drawn over it)")
{
    Cairo p(c);
    cairo_t* cr = p;
    SetColour(cr, 0x2E3238);
    cairo_paint(cr);
    Recess(cr, 0, 0, 118, 18, 4, kWell);
    // The menu arrow at the right.
    cairo_move_to(cr, 104, 7);
    cairo_line_to(cr, 112, 7);
    cairo_line_to(cr, 108, 12);
    cairo_close_path(cr);
    SetColour(cr, kAccent);
    cairo_fill(cr);
    SetColour(cr, kShade, 0.9);
    cairo_rectangle(cr, 97, 3, 1, 12);
    cairo_fill(cr);
}
