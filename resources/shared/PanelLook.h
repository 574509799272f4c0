// The vocabulary the plug-ins' own panels are painted with, on top of the Solvane look: a control's
// frame, text in the family's type, wells and the panel as it lies under a frame, the header band,
// the corner screws, and the about dialog's card. Each plug-in's art (resources/<plugin>/) keeps only
// its own frames and pictures.
#pragma once

#include "resources/paint/SolvaneLook.h"

#include <functional>
#include <string>

namespace look
{

// A control's frame in panel coordinates, as its layout gives it.
struct Frame {
    int x, y, w, h;
};

// Labels in the family's type; a spacing makes letter-spaced caps (section titles).
void Text(cairo_t* cr, double x, double y, const std::string& text, uint32_t rgb, Align align = Align::Left,
          double size = 9, bool bold = true, double spacing = 0);

// A well sunk into the panel around a control's frame, pad pixels wider on every side.
void Well(cairo_t* cr, const Frame& f, double pad, double r);

// The panel as it lies under a frame: the picture's (0, 0) is the frame's top-left. A control's picture
// that covers its whole frame is painted over this, so control and panel meet without a seam.
void PanelUnder(cairo_t* cr, const Frame& f, void (*paintPanel)(cairo_t*));

// The darker band across the top of a panel, height pixels high, with a shaded and a lit line under it.
void HeaderBand(cairo_t* cr, double width, double height);

// Screws in the corners of a panel (a bit set of corners).
enum Corners { kTopLeft = 1, kTopRight = 2, kBottomLeft = 4, kBottomRight = 8, kAllCorners = 15 };
void CornerScrews(cairo_t* cr, double width, double height, int corners = kAllCorners);

// The about dialog's card: the plug-in's name, an emblem under it, what it is and two lines on what it
// does, the framework's credit and the OK button where the dialog's item 1 lies (282, 204), up, as
// picture 129 shows it (AboutOKButton).
constexpr int kAboutCardWidth = 360, kAboutCardHeight = 240;
struct AboutCardText {
    const char* name;
    double nameY;
    const char* kind; // in amber, letter-spaced
    double kindY;
    double kindSpacing;
    const char* lines[2];
    double linesY; // the first line's baseline; the second is 13 pixels lower
};
void AboutCard(cairo_t* cr, const AboutCardText& text, const std::function<void(cairo_t*)>& emblem);

} // namespace look
