/*
 * These functions build the shared panel vocabulary on the Solvane look's primitives, and each
 * draws straight into the caller's cairo context. PanelUnder saves and restores the transform
 * around the panel painter it is given, so callers keep their own coordinates afterwards.
 */
#include "resources/shared/PanelLook.h"

namespace look
{

void Text(cairo_t* cr, double x, double y, const std::string& text, uint32_t rgb, Align align, double size,
          bool bold, double spacing)
{
    // A positive spacing sends the text to Title, and bold is then not passed on. A zero spacing
    // sends it to Label.
    if (spacing > 0)
        Title(cr, x, y, text, rgb, align, size, spacing);
    else
        Label(cr, x, y, text, rgb, align, size, bold);
}

void Well(cairo_t* cr, const Frame& f, double pad, double r)
{
    // For example, kDisplay (24, 76, 352, 84) with pad 3 gives a recess at (21, 73), 358 x 90.
    Recess(cr, f.x - pad, f.y - pad, f.w + 2 * pad, f.h + 2 * pad, r);
}

void PanelUnder(cairo_t* cr, const Frame& f, void (*paintPanel)(cairo_t*))
{
    cairo_save(cr);
    // The translate puts the panel point (f.x, f.y) at the picture's origin.
    cairo_translate(cr, -f.x, -f.y);
    paintPanel(cr);
    cairo_restore(cr);
}

void HeaderBand(cairo_t* cr, double width, double height)
{
    cairo_rectangle(cr, 0, 0, width, height);
    SetVertical(cr, 0, 0x2B2F35, height, 0x1E2125);
    cairo_fill(cr);
    // The shaded line sits at y = height and the lit line just below it; with height 48 they fall
    // on rows 48 and 49.
    cairo_rectangle(cr, 0, height, width, 1);
    SetColour(cr, kShade);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, height + 1, width, 1);
    SetColour(cr, kHighlight, 0.35);
    cairo_fill(cr);
}

void CornerScrews(cairo_t* cr, double width, double height, int corners)
{
    if (corners & kTopLeft) Screw(cr, 6, 6, 3.5);
    if (corners & kTopRight) Screw(cr, width - 6, 6, 3.5);
    if (corners & kBottomLeft) Screw(cr, 6, height - 6, 3.5);
    if (corners & kBottomRight) Screw(cr, width - 6, height - 6, 3.5);
}

void AboutCard(cairo_t* cr, const AboutCardText& text, const std::function<void(cairo_t*)>& emblem)
{
    cairo_rectangle(cr, 0, 0, kAboutCardWidth, kAboutCardHeight);
    SetVertical(cr, 0, kPanelTop, kAboutCardHeight, kPanelBottom);
    cairo_fill(cr);
    // The half-pixel inset puts the 1-px border on whole pixels.
    cairo_rectangle(cr, 0.5, 0.5, kAboutCardWidth - 1, kAboutCardHeight - 1);
    SetColour(cr, kPanelEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The emblem is drawn before the text, so the text lies on top of it.
    emblem(cr);
    const double centre = kAboutCardWidth / 2.0;
    Text(cr, centre, text.nameY, text.name, kLabel, Align::Centre, 24, true, 4);
    Text(cr, centre, text.kindY, text.kind, kAccent, Align::Centre, 9, true, text.kindSpacing);
    Text(cr, centre, text.linesY, text.lines[0], kLabel, Align::Centre, 8.5, false);
    Text(cr, centre, text.linesY + 13, text.lines[1], kLabel, Align::Centre, 8.5, false);
    Text(cr, 20, 220, "Solvane  -  Korrin plug-in framework", kLabelDim, Align::Left, 7.5, true, 0.6);
    AboutOKButton(cr, 282, 204, false);
}

} // namespace look
