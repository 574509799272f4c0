// The toolkit panel's own pictures: its background (6000) and its about picture (5000).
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

// The about dialog's face, 340 x 206, painted whole and cut into the picture items around the OK
// button (item 1 at 138..202 x 178..200): the dialog draws its items in order, so none may cover it.
void PaintAboutFace(Canvas& c, int left, int top)
{
    Canvas whole(340, 206);
    whole.MakeCurrent();
    {
        Cairo p(whole);
        cairo_t* cr = p;
        PanelFace(cr, 0, 0, 340, 206, 0);
        Title(cr, 170, 56, "SOLVANE TOOLKIT", 0xE8EBEF, Align::Centre, 14, 2.0);
        Label(cr, 170, 80, "The shared controls of the Solvane plug-ins", kLabel, Align::Centre, 9, false);
        Label(cr, 170, 96, "Knobs, sliders, check box, help, pop-up, about", kLabelDim, Align::Centre, 9,
              false);
        Led(cr, 170, 124, 3, true);
        SetColour(cr, kShade, 0.8);
        cairo_rectangle(cr, 16, 166, 308, 1);
        cairo_fill(cr);
        SetColour(cr, kHighlight, 0.5);
        cairo_rectangle(cr, 16, 167, 308, 1);
        cairo_fill(cr);
    }
    c.Copy(whole, MakeRect(left, top, left + c.Width(), top + c.Height()),
           MakeRect(0, 0, c.Width(), c.Height()));
}

SOLVANE_PICTURE(5000, 340, 178, "toolkit about picture, above the OK button")
{
    PaintAboutFace(c, 0, 0);
}
SOLVANE_PICTURE(5010, 138, 28, "toolkit about picture, left of the OK button")
{
    PaintAboutFace(c, 0, 178);
}
SOLVANE_PICTURE(5011, 138, 28, "toolkit about picture, right of the OK button")
{
    PaintAboutFace(c, 202, 178);
}
SOLVANE_PICTURE(5012, 64, 6, "toolkit about picture, under the OK button")
{
    PaintAboutFace(c, 138, 200);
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
