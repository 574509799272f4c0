// The Solvane look: the family's palette, the sizes of the shared controls, and a small Cairo
// painting kit, so that every picture of every plug-in (the shared art under resources/shared/ and
// each plug-in's own under resources/<plugin>/) comes out in one style.
//
// The style. Graphite panels lit from the top left, controls sunk into recesses or standing on soft
// shadows, one warm amber accent for values and "on" states, light grey type (DejaVu Sans) on dark,
// everything antialiased. Light comes from above: a face is lighter at its top, an edge catches a
// 1-pixel highlight at the top and a shade at the bottom.
//
// How to paint a picture of a plug-in (a painter program is made with solvane_painter and links
// solvane_look; see resources/paint/CMakeLists.txt):
//
//     #include "resources/paint/SolvaneLook.h"
//     SOLVANE_PICTURE(5001, 420, 300, "Quintavel panel")
//     {
//         look::Cairo p(c);                       // Cairo over the canvas, written back at the end
//         look::PanelFace(p, 0, 0, 420, 300);     // the brushed graphite face with its bevel
//         look::Recess(p, 20, 40, 120, 80, 6);    // a well for a display
//         look::Label(p, 80, 30, "RATE", look::kLabel, look::Align::Centre);
//     }
//
// Pictures with a mask (drawn with CopyMask: a black mask pixel takes the picture, white keeps what
// is under it, greys blend) are painted once on a transparent Layer and split with WriteImage and
// WriteMask, as the knob strip and the logo are.
//
// The geometry below is what the shared controls expect from a layout: author 'DITL' frames at
// exactly these sizes (a knob's frame is 60 x 60, and so on). The capture buffers (2004 for the knob,
// 701 for the logo) are painted at exactly the frame size.
#pragma once

#include "resources/paint/PaintKit.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace look
{

// ---- Palette (0xRRGGBB) ------------------------------------------------------------------------
constexpr uint32_t kPanelTop = 0x3A3F47;    // panel face at its top edge
constexpr uint32_t kPanelBottom = 0x24272C; // ... and at its bottom edge
constexpr uint32_t kPanelEdge = 0x121417;   // outer rim of a panel or a recess
constexpr uint32_t kHighlight = 0x6A717C;   // the lit edge of anything raised
constexpr uint32_t kShade = 0x0B0C0E;       // shadows and the dark edge
constexpr uint32_t kWell = 0x17191D;        // the floor of a recess, display backgrounds
constexpr uint32_t kWellLight = 0x22252A;   // ... its lit lower part
constexpr uint32_t kCapTop = 0x4C525B;      // knob caps and button faces, top
constexpr uint32_t kCapBottom = 0x25292E;   // ... bottom
constexpr uint32_t kMetalTop = 0xE4E7EB;    // light metal: slider thumbs
constexpr uint32_t kMetalBottom = 0x9AA1AA;
constexpr uint32_t kAccent = 0xF2A33A;      // amber: values, arcs, lit LEDs
constexpr uint32_t kAccentHot = 0xFFD08A;   // the bright core of a lit LED
constexpr uint32_t kAccentDim = 0x5A3F1E;   // an unlit accent, the groove under an arc
constexpr uint32_t kLabel = 0xC9CED6;       // labels on the panel
constexpr uint32_t kLabelDim = 0x7D848E;    // scale marks, secondary text
constexpr uint32_t kTextOnMetal = 0x15171A; // numbers printed on a light thumb
constexpr uint32_t kDisplayText = 0xFFFFFF; // value read-outs in a well (drawn by the controls)

// ---- Geometry of the shared controls --------------------------------------------------------
// Knob (KCSolvaneKnobFloat): frame 60 x 60; strips 2002 (image) and 2003 (mask) hold 33 frames of
// 60 x 60 at x = 5, frame i at y = 2 + 66 i; 2004 is the capture buffer.
constexpr int kKnobSize = 60;
constexpr int kKnobFrames = 33;
constexpr int kKnobStripWidth = 70;
constexpr int kKnobStripHeight = 2 + 66 * 32 + 62 + 2;
inline int KnobFrameTop(int i)
{
    return 2 + 66 * i;
}
// Simple slider (KCSimpleSlider): track 6075 drawn over the frame, thumb 6089 at frame top + 2; the
// thumb travels frame width - 18 pixels, so a frame of 118 x 18 gives a travel of 100.
constexpr int kSimpleSliderWidth = 118, kSimpleSliderHeight = 18;
constexpr int kSimpleThumbWidth = 18, kSimpleThumbHeight = 14;
// Slider plus (KCSliderPlus): track 5006, thumb 5007 (14 x 14) at offsets 1..286: frame 301 x 18.
constexpr int kSliderPlusWidth = 301, kSliderPlusHeight = 18;
constexpr int kThumbSize = 14;
// Text slider (KCSliderText): background 5005 over a frame of 408 x 18 with the '-' area at 0..17,
// the track 26..326 (the thumb's centre travels it), the zero mark at 170..182, the '+' area at
// 334..351 and the read-out at 358..408; thumb 5007 through mask 5008.
constexpr int kSliderTextWidth = 408, kSliderTextHeight = 18;
// Check box (KCSolvaneCheckBox): 7060 on, 7061 off, frame 16 x 16.
constexpr int kCheckBoxSize = 16;
// Help button (KCSolvaneHelp): 6035 off, 6036 on, frame 40 x 18.
constexpr int kHelpWidth = 40, kHelpHeight = 18;
// About logo (KCSolvane): 700 the logo, 701 its mask and capture buffer, frame 120 x 32.
constexpr int kLogoWidth = 120, kLogoHeight = 32;
// The about dialog's OK button (item 1 of every about dialog): 129 up, 130 down, 64 x 22.
constexpr int kAboutOKWidth = 64, kAboutOKHeight = 22;

// ---- Painting ------------------------------------------------------------------------------
// Cairo over a canvas: starts with the canvas's pixels, writes the result back when it ends.
class Cairo
{
public:
    explicit Cairo(Canvas& canvas);
    ~Cairo();
    Cairo(const Cairo&) = delete;
    Cairo& operator=(const Cairo&) = delete;
    cairo_t* cr() const { return mCr; }
    operator cairo_t*() const { return mCr; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    Canvas& mCanvas;
    cairo_surface_t* mSurface;
    cairo_t* mCr;
    int mWidth, mHeight;
};

// A transparent picture to be split into an image and its CopyMask mask.
class Layer
{
public:
    Layer(int width, int height);
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    cairo_t* cr() const { return mCr; }
    operator cairo_t*() const { return mCr; }
    // The colours (un-premultiplied) onto the canvas; fully transparent pixels get `under`.
    void WriteImage(Canvas& canvas, uint32_t under) const;
    // The mask: black where the layer is opaque, white where it is clear, greys in between.
    void WriteMask(Canvas& canvas) const;

private:
    cairo_surface_t* mSurface;
    cairo_t* mCr;
    int mWidth, mHeight;
};

void SetColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
// A vertical gradient source from top colour at y0 to bottom colour at y1.
void SetVertical(cairo_t* cr, double y0, uint32_t top, double y1, uint32_t bottom, double alpha = 1.0);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// The face of a panel: brushed graphite from kPanelTop to kPanelBottom, a dark rim and a lit edge.
void PanelFace(cairo_t* cr, double x, double y, double w, double h, double corner = 0);
// A well sunk into the panel (shade at the top inside, light catching the lower rim).
void Recess(cairo_t* cr, double x, double y, double w, double h, double r, uint32_t floor = kWell);
// A raised rounded button; pressed sinks it and darkens the face.
void Button(cairo_t* cr, double x, double y, double w, double h, double r, bool pressed);
// A round LED of radius r, lit in colour (with glow) or dark.
void Led(cairo_t* cr, double cx, double cy, double r, bool lit, uint32_t colour = kAccent);
// A screw head (for panel corners).
void Screw(cairo_t* cr, double cx, double cy, double r);
// A soft round shadow under a raised object.
void DropShadow(cairo_t* cr, double cx, double cy, double r, double offset = 1.5, double alpha = 0.55);

// A knob of radius r centred at (cx, cy) turned to `turn` (0..1 over 270 degrees from lower left to
// lower right), with its amber value arc in a groove around it.
void Knob(cairo_t* cr, double cx, double cy, double r, double turn);
// The light metal thumb of the sliders, w x h at (x, y).
void Thumb(cairo_t* cr, double x, double y, double w, double h);
// A slider groove from x0 to x1 centred on y.
void Groove(cairo_t* cr, double x0, double x1, double y, double thickness = 4);

enum class Align { Left, Centre, Right };
// Text with its baseline at y, in DejaVu Sans (bold when asked) of `size` pixels.
void Label(cairo_t* cr, double x, double y, const std::string& text, uint32_t colour,
           Align align = Align::Left, double size = 9, bool bold = true);
double LabelWidth(cairo_t* cr, const std::string& text, double size = 9, bool bold = true);
// Letter-spaced caps, as the panels' section titles are written.
void Title(cairo_t* cr, double x, double y, const std::string& text, uint32_t colour, Align align,
           double size = 9, double spacing = 1.2);
// A section of a panel: a slightly raised plate with a lit top edge and its letter-spaced title
// (none when the title is empty).
void Plate(cairo_t* cr, double x, double y, double w, double h, const std::string& title);

// The about picture proper (the picture of a plug-in's about ID), painted at exactly the panel's size.
// The overlay that veils the panel while the about dialog is up takes its shape from that picture's
// dark part, mapped onto the panel, so the picture is dark all over: any light pixel in it would leave
// a hole in the veil. It never shows itself (the overlay paints over it); the about dialog's card,
// with its light type, is a picture of its own.
void AboutVeil(cairo_t* cr, double w, double h);

// The about dialog's OK button, kAboutOKWidth x kAboutOKHeight with its top-left at (x, y): the about
// card paints it up where the dialog's item 1 lies, and pictures 129 and 130 are it up and pressed.
// Its word is lettered alike in both (size, face and place), so that a press changes only the
// button's look and sinks the word 1 pixel, in amber.
void AboutOKButton(cairo_t* cr, double x, double y, bool pressed);

// A help balloon, the picture a control shows in help mode: a dark card with an amber edge, the
// control's name in letter-spaced caps and a few lines on what it does. Paint it on a canvas
// kBalloonWidth wide and BalloonHeight(lines) high; a line must fit in kBalloonWidth - 20 pixels.
constexpr int kBalloonWidth = 230;
constexpr int BalloonHeight(int lines)
{
    return 22 + 12 * lines;
}
void HelpBalloon(Canvas& c, const std::string& title, const std::vector<std::string>& lines);

} // namespace look
