/*
 * Bridges Canvas pictures to Cairo and draws the Solvane controls with it. A Cairo object copies
 * the canvas's pixels into an opaque image surface when built and writes them back when destroyed;
 * a Layer draws on a transparent surface and is split afterwards into an un-premultiplied image
 * and a CopyMask mask. The control painters (PanelFace, Recess, Button, Knob and the rest) are
 * built from RoundedRect, SetVertical, SetColour and the gradient helpers. Most of them bracket
 * their state changes with cairo_save and cairo_restore, so one cairo_t can be passed through many
 * calls. Title lays out letters one at a time with Label and LabelWidth.
 */
#include "resources/paint/SolvaneLook.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>

namespace look
{

namespace
{

// Cairo's font caches and fontconfig's configuration live until the painter exits; free them then,
// so that a painter run under the leak checker (the sanitizer build paints at build time) is clean.
struct FontCaches {
    // Runs at program exit, after main returns, so no painter's Cairo objects are alive when the
    // caches are released.
    ~FontCaches()
    {
        cairo_debug_reset_static_data();
        FcFini();
    }
} gFontCaches;

// Cairo angles are in radians and, with y pointing down, run clockwise from the positive x axis.
constexpr double kPi = 3.14159265358979323846;

// Channel as 0..1, e.g. R(0xF2A33A) = 0xF2 / 255 = 242 / 255, about 0.949.
double R(uint32_t c)
{
    return double((c >> 16) & 0xFF) / 255.0;
}
double G(uint32_t c)
{
    return double((c >> 8) & 0xFF) / 255.0;
}
double B(uint32_t c)
{
    return double(c & 0xFF) / 255.0;
}

// `at` is the stop's offset, 0..1, along the pattern's axis or between its circles.
void AddStop(cairo_pattern_t* p, double at, uint32_t c, double alpha = 1.0)
{
    cairo_pattern_add_color_stop_rgba(p, at, R(c), G(c), B(c), alpha);
}

// Takes over the caller's pattern reference; the source keeps its own, so destroying it here is
// fine. Pass preserve to keep the path for a later stroke or clip.
void FillWith(cairo_t* cr, cairo_pattern_t* p, bool preserve = false)
{
    cairo_set_source(cr, p);
    if (preserve)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Grey antialiasing, slight hinting and hinted metrics are set on every call; callers wrap this in
// save/restore so the font does not leak into later drawing.
void SelectFont(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

} // namespace

// ---- Surfaces ----------------------------------------------------------------------------------

Cairo::Cairo(Canvas& canvas) : mCanvas(canvas), mWidth(canvas.Width()), mHeight(canvas.Height())
{
    // RGB24 keeps one 32-bit word per pixel with the top byte unused, in the same 0xRRGGBB order
    // as Canvas colours, so pixels copy as whole words.
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, mWidth, mHeight);
    // Flush before touching the data directly, and mark it dirty afterwards so Cairo drops
    // anything it cached.
    cairo_surface_flush(mSurface);
    unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    for (int v = 0; v < mHeight; ++v) {
        // Rows are reached through the stride, which can be wider than width * 4; size_t keeps the
        // product from overflowing int.
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(v) * size_t(stride));
        for (int h = 0; h < mWidth; ++h)
            row[h] = 0xFF000000u | canvas.Get(h, v);
    }
    cairo_surface_mark_dirty(mSurface);
    mCr = cairo_create(mSurface);
    cairo_set_antialias(mCr, CAIRO_ANTIALIAS_GOOD);
}

Cairo::~Cairo()
{
    // The context is destroyed first so all its drawing is done before the surface is read back.
    cairo_destroy(mCr);
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    for (int v = 0; v < mHeight; ++v) {
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(v) * size_t(stride));
        for (int h = 0; h < mWidth; ++h)
            mCanvas.Set(h, v, row[h] & 0xFFFFFF);
    }
    cairo_surface_destroy(mSurface);
    // Makes the canvas current again, so QuickDraw calls that follow the Cairo object draw on the
    // canvas.
    mCanvas.MakeCurrent();
}

Layer::Layer(int width, int height) : mWidth(width), mHeight(height)
{
    // A new image surface starts fully transparent; ARGB32 stores colours premultiplied by alpha.
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    mCr = cairo_create(mSurface);
    cairo_set_antialias(mCr, CAIRO_ANTIALIAS_GOOD);
}

Layer::~Layer()
{
    cairo_destroy(mCr);
    cairo_surface_destroy(mSurface);
}

void Layer::WriteImage(Canvas& canvas, uint32_t under) const
{
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    // Only the overlap of layer and canvas is written when their sizes differ.
    for (int v = 0; v < std::min(mHeight, canvas.Height()); ++v) {
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(v) * size_t(stride));
        for (int h = 0; h < std::min(mWidth, canvas.Width()); ++h) {
            const uint32_t p = row[h];
            const uint32_t a = p >> 24;
            // A fully transparent pixel has no colour to recover, so it takes `under`.
            if (a == 0) {
                canvas.Set(h, v, under);
                continue;
            }
            uint32_t out = 0;
            // Un-premultiplies with rounding, e.g. a = 128 and a stored channel of 64 give (64 *
            // 255 + 64) / 128 = 128; the limit holds the result at 255.
            for (int s = 0; s < 24; s += 8)
                out |= std::min<uint32_t>(255, (((p >> s) & 0xFF) * 255 + a / 2) / a) << s;
            canvas.Set(h, v, out);
        }
    }
    canvas.MakeCurrent();
}

void Layer::WriteMask(Canvas& canvas) const
{
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    for (int v = 0; v < std::min(mHeight, canvas.Height()); ++v) {
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(v) * size_t(stride));
        for (int h = 0; h < std::min(mWidth, canvas.Width()); ++h) {
            // Inverts alpha: opaque (255) gives black, clear (0) gives white, and alpha 64 gives
            // grey 191.
            const uint32_t m = 255 - (row[h] >> 24);
            canvas.Set(h, v, (m << 16) | (m << 8) | m);
        }
    }
    canvas.MakeCurrent();
}

// ---- Primitives --------------------------------------------------------------------------------

void SetColour(cairo_t* cr, uint32_t rgb, double alpha)
{
    cairo_set_source_rgba(cr, R(rgb), G(rgb), B(rgb), alpha);
}

void SetVertical(cairo_t* cr, double y0, uint32_t top, double y1, uint32_t bottom, double alpha)
{
    // The gradient runs along y only; outside y0..y1 Cairo's default padding repeats the end
    // colours.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    AddStop(p, 0, top, alpha);
    AddStop(p, 1, bottom, alpha);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is held to 0..half the shorter side, e.g. w = 20, h = 10, r = 8 gives r = 5 and
    // fully round ends.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    // A new sub-path keeps the first arc from being joined by a line to whatever point was
    // current.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void PanelFace(cairo_t* cr, double x, double y, double w, double h, double corner)
{
    cairo_save(cr);
    RoundedRect(cr, x, y, w, h, corner);
    SetVertical(cr, y, kPanelTop, y + h, kPanelBottom);
    // The face path is filled and then kept as the clip, so the streaks stay inside the rounded
    // corners.
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    // Brushing: faint horizontal streaks, the same on every build.
    uint32_t seed = 0x2545F491u;
    // One streak per pixel row; the fixed seed and this linear congruential step give the same
    // streaks on every run. The top byte sets alpha up to 0.05 and bit 8 picks white or black.
    for (int v = int(y); v < int(y + h); ++v) {
        seed = seed * 1664525u + 1013904223u;
        const double a = double((seed >> 24) & 0xFF) / 255.0 * 0.05;
        SetColour(cr, (seed & 0x100) ? 0xFFFFFF : 0x000000, a);
        cairo_rectangle(cr, x, v, w, 1);
        cairo_fill(cr);
    }
    // Restoring also drops the clip before the rim is stroked.
    cairo_restore(cr);
    // Rim: a dark outer line, a lit line inside along the top and left.
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    // The half-pixel offset puts a 1-pixel line on pixel centres so it covers whole pixels.
    RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, corner);
    SetColour(cr, kPanelEdge);
    cairo_stroke(cr);
    // The lit line runs up the left side and across the top, stopping 2 pixels short of the far
    // ends.
    cairo_move_to(cr, x + 1.5, y + h - 2);
    cairo_line_to(cr, x + 1.5, y + 1.5);
    cairo_line_to(cr, x + w - 2, y + 1.5);
    SetColour(cr, kHighlight, 0.55);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Recess(cairo_t* cr, double x, double y, double w, double h, double r, uint32_t floor)
{
    cairo_save(cr);
    // Light catching the lower lip of the cut.
    RoundedRect(cr, x - 0.5, y - 0.5, w + 1, h + 1.5, r + 0.5);
    SetVertical(cr, y, 0x000000, y + h + 1, kHighlight, 0.0);
    cairo_pattern_t* lip = cairo_pattern_create_linear(0, y, 0, y + h + 1);
    AddStop(lip, 0, kShade, 0.7);
    AddStop(lip, 0.6, kShade, 0.3);
    AddStop(lip, 1, kHighlight, 0.6);
    FillWith(cr, lip);
    // The floor, darker at the top where the wall shades it.
    RoundedRect(cr, x, y, w, h, r);
    cairo_pattern_t* f = cairo_pattern_create_linear(0, y, 0, y + h);
    AddStop(f, 0, ScaleColour(floor, 0.6));
    // The darkening spans the top 4 pixels whatever the height: h = 40 puts the stop at 0.1, while
    // small h is capped at 0.9. max(h, 1) avoids dividing by zero.
    AddStop(f, std::min(0.9, 4.0 / std::max(h, 1.0)), floor);
    AddStop(f, 1, MixColour(floor, kWellLight, 0.8f));
    // The floor path is kept so it becomes the clip for the top shadow.
    FillWith(cr, f, true);
    cairo_clip(cr);
    // Inner shadow along the top edge.
    cairo_pattern_t* s = cairo_pattern_create_linear(0, y, 0, y + 4);
    AddStop(s, 0, 0x000000, 0.6);
    AddStop(s, 1, 0x000000, 0.0);
    cairo_rectangle(cr, x, y, w, 4);
    FillWith(cr, s);
    cairo_restore(cr);
}

void Button(cairo_t* cr, double x, double y, double w, double h, double r, bool pressed)
{
    cairo_save(cr);
    // The unpressed cap casts a shadow 1 pixel lower; a pressed one has none.
    if (!pressed) {
        RoundedRect(cr, x + 0.5, y + 1.5, w - 1, h - 1, r);
        SetColour(cr, kShade, 0.6);
        cairo_fill(cr);
    }
    // Pressing shifts the face down 1 pixel while keeping its height, so it sinks into where the
    // shadow was.
    const double top = pressed ? y + 1 : y;
    const double hh = h - 1;
    RoundedRect(cr, x + 0.5, top + 0.5, w - 1, hh - 1, r);
    SetColour(cr, kShade);
    cairo_set_line_width(cr, 1);
    // The outline is stroked first and the face filled over it, so the fill covers the stroke's
    // inner half.
    cairo_stroke_preserve(cr);
    SetVertical(cr, top, pressed ? kCapBottom : kCapTop, top + hh,
                pressed ? ScaleColour(kCapBottom, 0.8f) : kCapBottom);
    cairo_fill(cr);
    if (!pressed) {
        // The top highlight stops at the corner radii so it does not cross the rounded corners.
        cairo_move_to(cr, x + r, top + 1.5);
        cairo_line_to(cr, x + w - r, top + 1.5);
        SetColour(cr, kHighlight, 0.9);
        cairo_stroke(cr);
    } else {
        // A pressed face gets a shadow fading over its top 4 pixels instead of the highlight.
        cairo_pattern_t* s = cairo_pattern_create_linear(0, top, 0, top + 4);
        AddStop(s, 0, 0x000000, 0.5);
        AddStop(s, 1, 0x000000, 0.0);
        RoundedRect(cr, x + 1, top + 1, w - 2, hh - 2, r);
        FillWith(cr, s);
    }
    cairo_restore(cr);
}

void Led(cairo_t* cr, double cx, double cy, double r, bool lit, uint32_t colour)
{
    cairo_save(cr);
    if (lit) {
        // The glow fades from half the radius out to 2.4 radii.
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, r * 0.5, cx, cy, r * 2.4);
        AddStop(glow, 0, colour, 0.55);
        AddStop(glow, 1, colour, 0.0);
        cairo_arc(cr, cx, cy, r * 2.4, 0, 2 * kPi);
        FillWith(cr, glow);
    }
    // A dark ring 0.8 pixels wider than the body outlines it.
    cairo_arc(cr, cx, cy, r + 0.8, 0, 2 * kPi);
    SetColour(cr, kShade);
    cairo_fill(cr);
    // The focal point sits up and to the left, matching the light from the top left.
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.35, r * 0.1, cx, cy, r);
    if (lit) {
        AddStop(body, 0, kAccentHot);
        AddStop(body, 0.5, colour);
        AddStop(body, 1, ScaleColour(colour, 0.7f));
    } else {
        AddStop(body, 0, MixColour(kAccentDim, 0x808080, 0.35f));
        AddStop(body, 0.6, kAccentDim);
        AddStop(body, 1, ScaleColour(kAccentDim, 0.55f));
    }
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    FillWith(cr, body);
    cairo_restore(cr);
}

void Screw(cairo_t* cr, double cx, double cy, double r)
{
    cairo_save(cr);
    // The shadow is drawn first so the head covers its centre.
    DropShadow(cr, cx, cy, r, 1, 0.5);
    cairo_pattern_t* head = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    AddStop(head, 0, 0x9EA4AC);
    AddStop(head, 1, 0x3C4148);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    FillWith(cr, head);
    cairo_set_line_width(cr, 1.2);
    SetColour(cr, kShade, 0.8);
    cairo_move_to(cr, cx - r * 0.65, cy + r * 0.25);
    cairo_line_to(cr, cx + r * 0.65, cy - r * 0.25);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DropShadow(cairo_t* cr, double cx, double cy, double r, double offset, double alpha)
{
    // Inside 0.8 r the shadow has the full alpha (the gradient pads), fading to clear at r + 3,
    // shifted down by offset.
    cairo_pattern_t* s = cairo_pattern_create_radial(cx, cy + offset, r * 0.8, cx, cy + offset, r + 3);
    AddStop(s, 0, 0x000000, alpha);
    AddStop(s, 1, 0x000000, 0.0);
    cairo_arc(cr, cx, cy + offset, r + 3, 0, 2 * kPi);
    FillWith(cr, s);
}

void Knob(cairo_t* cr, double cx, double cy, double r, double turn)
{
    turn = std::clamp(turn, 0.0, 1.0);
    // Start at 135 degrees (lower left, y down) and sweep 270 degrees clockwise: turn 0.5 gives
    // 0.75 pi + 0.75 pi = 1.5 pi, straight up.
    const double start = kPi * 0.75, sweep = kPi * 1.5; // from lower left, clockwise
    const double angle = start + sweep * turn;
    // The groove and value arc ring the body 4.5 pixels outside its edge.
    const double arcR = r + 4.5;
    cairo_save(cr);
    // Groove and value arc around the knob.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.6);
    cairo_arc(cr, cx, cy, arcR, start, start + sweep);
    SetColour(cr, kShade, 0.9);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.2);
    cairo_arc(cr, cx, cy, arcR, start, start + sweep);
    SetColour(cr, kAccentDim, 0.9);
    cairo_stroke(cr);
    // At zero turn no amber arc is drawn at all.
    if (turn > 0.0) {
        cairo_set_line_width(cr, 2.4);
        cairo_arc(cr, cx, cy, arcR, start, angle);
        SetColour(cr, kAccent);
        cairo_stroke(cr);
    }
    // Body: shadow, skirt with a knurled edge, then the cap.
    DropShadow(cr, cx, cy, r, 2.0, 0.7);
    cairo_pattern_t* skirt = cairo_pattern_create_linear(cx, cy - r, cx, cy + r);
    AddStop(skirt, 0, 0x5A616B);
    AddStop(skirt, 1, 0x16181B);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    FillWith(cr, skirt);
    cairo_set_line_width(cr, 0.8);
    // 36 knurl ticks every 10 degrees, starting at the pointer's angle so they turn with the knob.
    // cos(a + 0.75 pi) peaks at the upper left, so ticks there are lit, and alpha grows from 0.25
    // to 0.6 with the distance from side-lit.
    for (int k = 0; k < 36; ++k) {
        const double a = angle + k * 2 * kPi / 36;
        const double lit = 0.5 + 0.5 * std::cos(a + kPi * 0.75);
        SetColour(cr, lit > 0.5 ? kHighlight : kShade, 0.25 + 0.35 * std::abs(lit - 0.5) * 2);
        cairo_move_to(cr, cx + (r - 2.2) * std::cos(a), cy + (r - 2.2) * std::sin(a));
        cairo_line_to(cr, cx + (r - 0.4) * std::cos(a), cy + (r - 0.4) * std::sin(a));
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx, cy, r - 0.5, 0, 2 * kPi);
    SetColour(cr, kShade);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double capR = r * 0.78;
    cairo_pattern_t* cap = cairo_pattern_create_linear(cx, cy - capR, cx, cy + capR);
    AddStop(cap, 0, kCapTop);
    AddStop(cap, 1, kCapBottom);
    cairo_arc(cr, cx, cy, capR, 0, 2 * kPi);
    FillWith(cr, cap);
    cairo_pattern_t* sheen = cairo_pattern_create_radial(cx - capR * 0.35, cy - capR * 0.5, 0,
                                                         cx - capR * 0.35, cy - capR * 0.5, capR);
    AddStop(sheen, 0, 0xFFFFFF, 0.22);
    AddStop(sheen, 1, 0xFFFFFF, 0.0);
    cairo_arc(cr, cx, cy, capR, 0, 2 * kPi);
    FillWith(cr, sheen);
    // A lit arc along the cap's upper edge, from 1.05 pi to 1.95 pi.
    cairo_arc(cr, cx, cy, capR, kPi * 1.05, kPi * 1.95);
    SetColour(cr, kHighlight, 0.8);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    // Pointer: a light line from near the centre to the cap's edge.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The pointer is drawn twice: a wider dark copy 0.6 pixels lower as its shadow, then the light
    // line.
    const double c = std::cos(angle), s = std::sin(angle);
    cairo_set_line_width(cr, 3.2);
    SetColour(cr, kShade, 0.8);
    cairo_move_to(cr, cx + c * capR * 0.35, cy + s * capR * 0.35 + 0.6);
    cairo_line_to(cr, cx + c * (capR - 1.5), cy + s * (capR - 1.5) + 0.6);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.0);
    SetColour(cr, 0xF4F5F7);
    cairo_move_to(cr, cx + c * capR * 0.35, cy + s * capR * 0.35);
    cairo_line_to(cr, cx + c * (capR - 1.5), cy + s * (capR - 1.5));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Thumb(cairo_t* cr, double x, double y, double w, double h)
{
    cairo_save(cr);
    // A dark copy half a pixel lower serves as the thumb's shadow under its face.
    RoundedRect(cr, x + 0.5, y + 1.0, w - 1, h - 1, 2.5);
    SetColour(cr, 0x000000, 0.55);
    cairo_fill(cr);
    RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1.5, 2.5);
    SetVertical(cr, y, kMetalTop, y + h, kMetalBottom);
    cairo_fill_preserve(cr);
    SetColour(cr, 0x2A2E33);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, x + 2.5, y + 1.5);
    cairo_line_to(cr, x + w - 2.5, y + 1.5);
    SetColour(cr, 0xFFFFFF, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Groove(cairo_t* cr, double x0, double x1, double y, double thickness)
{
    cairo_save(cr);
    // A lit shape 1 pixel taller than the groove peeks out below it as a lit lower lip.
    RoundedRect(cr, x0, y - thickness / 2, x1 - x0, thickness + 1, thickness / 2);
    SetColour(cr, kHighlight, 0.45);
    cairo_fill(cr);
    RoundedRect(cr, x0, y - thickness / 2, x1 - x0, thickness, thickness / 2);
    SetVertical(cr, y - thickness / 2, 0x050607, y + thickness / 2, kWell);
    cairo_fill(cr);
    cairo_restore(cr);
}

double LabelWidth(cairo_t* cr, const std::string& text, double size, bool bold)
{
    cairo_save(cr);
    SelectFont(cr, size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_restore(cr);
    // The advance, not the ink width, so spacing after the glyphs is included.
    return e.x_advance;
}

void Label(cairo_t* cr, double x, double y, const std::string& text, uint32_t colour, Align align,
           double size, bool bold)
{
    cairo_save(cr);
    SelectFont(cr, size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    double at = x;
    // Alignment uses the advance; the start is then rounded to a whole pixel, e.g. x = 80 and an
    // advance of 23 give 68.5, which rounds to 69.
    if (align == Align::Centre) at = x - e.x_advance / 2;
    if (align == Align::Right) at = x - e.x_advance;
    at = std::round(at);
    // An engraved look: a faint dark copy one pixel down.
    SetColour(cr, 0x000000, 0.45);
    cairo_move_to(cr, at, y + 1);
    cairo_show_text(cr, text.c_str());
    SetColour(cr, colour);
    cairo_move_to(cr, at, y);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void Title(cairo_t* cr, double x, double y, const std::string& text, uint32_t colour, Align align,
           double size, double spacing)
{
    double total = 0;
    // Each letter is measured alone and spacing is added between letters only: three letters with
    // spacing 1.2 total their advances plus 2.4. Kerning between letters is not applied.
    for (size_t i = 0; i < text.size(); ++i)
        total += LabelWidth(cr, text.substr(i, 1), size, true) + (i + 1 < text.size() ? spacing : 0);
    double at = align == Align::Centre ? x - total / 2 : align == Align::Right ? x - total : x;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string ch = text.substr(i, 1);
        Label(cr, at, y, ch, colour, Align::Left, size, true);
        at += LabelWidth(cr, ch, size, true) + spacing;
    }
}

void Plate(cairo_t* cr, double x, double y, double w, double h, const std::string& title)
{
    // A shade copy shifted 0.5 right and 1.5 down under the plate.
    RoundedRect(cr, x + 0.5, y + 1.5, w, h, 7);
    SetColour(cr, kShade, 0.45);
    cairo_fill(cr);
    RoundedRect(cr, x, y, w, h, 7);
    SetVertical(cr, y, 0x353A42, y + h, 0x2A2E34);
    cairo_fill_preserve(cr);
    SetColour(cr, kPanelEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, x + 7, y + 1.5);
    cairo_line_to(cr, x + w - 7, y + 1.5);
    SetColour(cr, kHighlight, 0.55);
    cairo_stroke(cr);
    if (!title.empty()) Title(cr, x + 12, y + 14, title, kLabelDim, Align::Left, 8.5, 1.4);
}

void AboutVeil(cairo_t* cr, double w, double h)
{
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    SetColour(cr, kShade);
    cairo_fill(cr);
    cairo_restore(cr);
}

void AboutOKButton(cairo_t* cr, double x, double y, bool pressed)
{
    // The word's baseline is 15 pixels below the top and drops 1 more when pressed, matching the
    // 1-pixel sink of the Button face.
    Button(cr, x, y, kAboutOKWidth, kAboutOKHeight, 5, pressed);
    Label(cr, x + kAboutOKWidth / 2.0, y + 15 + (pressed ? 1 : 0), "OK", pressed ? kAccent : 0xE8EBEF,
          Align::Centre, 10, true);
}

void HelpBalloon(Canvas& c, const std::string& title, const std::vector<std::string>& lines)
{
    // The canvas receives the whole card when p is destroyed at the end of this function.
    Cairo p(c);
    cairo_rectangle(p, 0, 0, c.Width(), c.Height());
    SetVertical(p, 0, 0x2E3238, c.Height(), 0x202327);
    cairo_fill(p);
    // The amber edge is a 3-pixel strip down the left side.
    cairo_rectangle(p, 0, 0, 3, c.Height());
    SetColour(p, kAccent);
    cairo_fill(p);
    Title(p, 10, 15, title, kAccent, Align::Left, 9, 0.6);
    for (size_t i = 0; i < lines.size(); ++i)
        Label(p, 10, 29 + 12 * double(i), lines[i], kLabel, Align::Left, 8, false);
}

} // namespace look
