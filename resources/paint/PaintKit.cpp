/*
 * Paints pictures into 32-bit offscreen QuickDraw worlds and writes each one out as a PNG file. A
 * Canvas wraps one world: every drawing call first makes that world the current port and sets the
 * foreground colour, so calls can come in any order. Stroke goes through a Core Graphics context
 * over the same world, and FillDisc blends pixel by pixel. PictureRegistrar adds each picture to
 * one shared list during static initialisation; PaintMain sorts that list, rejects duplicate ids,
 * then paints each wanted picture into a fresh canvas of its stated size and saves it as <id>.png
 * in the given folder.
 */
#include "resources/paint/PaintKit.h"

#include "platform/toolbox/ui/CoreGraphics.h"
#include "platform/toolbox/ui/PortPNG.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

namespace
{

RGBColor Colour(uint32_t rgb)
{
    // Widens each 8-bit channel to QuickDraw's 16 bits by multiplying by 257, so 0xFF becomes
    // 65535 and 0x80 becomes 32896.
    auto w = [](uint32_t c) { return uint16_t((c & 0xFF) * 257); };
    return RGBColor{w(rgb >> 16), w(rgb >> 8), w(rgb)};
}

void Fore(uint32_t rgb)
{
    const RGBColor c = Colour(rgb);
    RGBForeColor(&c);
}

// Builds a Pascal string, a length byte followed by the bytes; text longer than 255 bytes is cut
// at 255.
void PString(const std::string& s, Str255 out)
{
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, s.data(), n);
}

} // namespace

// Blends channel by channel (blue at shift 0, green at 8, red at 16), so the top byte of the
// result is always zero. With t = 0.5, 0x000000 and 0xFF0000 give red 127.5, which rounds to 128,
// giving 0x800000.
uint32_t MixColour(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const float ca = float((a >> s) & 0xFF), cb = float((b >> s) & 0xFF);
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << s;
    }
    return out;
}

// Each channel is multiplied, rounded and clamped to 0..255, so 0x80FF10 scaled by 2 gives
// 0xFFFF20.
uint32_t ScaleColour(uint32_t rgb, float factor)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
        out |= uint32_t(std::clamp(std::lround(float((rgb >> s) & 0xFF) * factor), 0L, 255L)) << s;
    return out;
}

Canvas::Canvas(int width, int height) : mWidth(width), mHeight(height)
{
    Rect r = MakeRect(0, 0, width, height);
    // A failed allocation ends the whole program with status 1; no half-made canvas is ever
    // returned.
    if (NewGWorld(&mWorld, 32, &r, nullptr, nullptr, 0) != noErr) {
        std::fprintf(stderr, "paint: cannot make a %d x %d canvas\n", width, height);
        std::exit(1);
    }
}

Canvas::~Canvas()
{
    DisposeGWorld(mWorld);
}

const BitMap* Canvas::Bits() const
{
    return GetPortBitMapForCopyBits(mWorld);
}
void Canvas::MakeCurrent() const
{
    SetGWorld(mWorld, nullptr);
}

void Canvas::Fill(uint32_t rgb)
{
    FillRect(MakeRect(0, 0, mWidth, mHeight), rgb);
}

void Canvas::FillRect(Rect r, uint32_t rgb)
{
    MakeCurrent();
    Fore(rgb);
    PaintRect(&r);
}

void Canvas::FrameRect(Rect r, uint32_t rgb)
{
    MakeCurrent();
    Fore(rgb);
    ::FrameRect(&r);
}

void Canvas::FillRoundRect(Rect r, int corner, uint32_t rgb)
{
    MakeCurrent();
    Fore(rgb);
    PaintRoundRect(&r, int16_t(corner), int16_t(corner));
}

void Canvas::FrameRoundRect(Rect r, int corner, uint32_t rgb)
{
    MakeCurrent();
    Fore(rgb);
    ::FrameRoundRect(&r, int16_t(corner), int16_t(corner));
}

void Canvas::FillOval(Rect r, uint32_t rgb)
{
    MakeCurrent();
    Fore(rgb);
    PaintOval(&r);
}

void Canvas::Line(int h0, int v0, int h1, int v1, uint32_t rgb)
{
    MakeCurrent();
    Fore(rgb);
    MoveTo(int16_t(h0), int16_t(v0));
    LineTo(int16_t(h1), int16_t(v1));
}

void Canvas::VerticalGradient(Rect r, uint32_t top, uint32_t bottom)
{
    // Divides by the height less one so that the last row gets exactly `bottom`; max(1, ...) keeps
    // a one-row rect from dividing by zero. For rows 0..4, n = 4 and row 2 gets t = 0.5.
    const int n = std::max(1, r.bottom - r.top - 1);
    for (int v = r.top; v < r.bottom; ++v)
        FillRect(MakeRect(r.left, v, r.right, v + 1), MixColour(top, bottom, float(v - r.top) / float(n)));
}

void Canvas::HorizontalGradient(Rect r, uint32_t left, uint32_t right)
{
    const int n = std::max(1, r.right - r.left - 1);
    for (int h = r.left; h < r.right; ++h)
        FillRect(MakeRect(h, r.top, h + 1, r.bottom), MixColour(left, right, float(h - r.left) / float(n)));
}

void Canvas::Bevel(Rect r, uint32_t light, uint32_t dark, int width)
{
    for (int i = 0; i < width; ++i) {
        // Pass i draws a ring i pixels in, light on the top and left and dark on the bottom and
        // right. The dark lines are drawn last, so the two corners that a light and a dark line
        // share end up dark.
        const int l = r.left + i, t = r.top + i, rr = r.right - 1 - i, b = r.bottom - 1 - i;
        Line(l, t, rr, t, light);
        Line(l, t, l, b, light);
        Line(l, b, rr, b, dark);
        Line(rr, t, rr, b, dark);
    }
}

void Canvas::FillDisc(float cx, float cy, float radius, uint32_t rgb)
{
    // Scans a box one pixel beyond the radius. Each pixel's coverage is radius + 0.5 minus the
    // distance from its centre, clamped to 0..1, which gives a one-pixel antialiased edge; a pixel
    // whose centre lies exactly on the radius gets 0.5.
    for (int v = int(std::floor(cy - radius - 1)); v <= int(std::ceil(cy + radius + 1)); ++v)
        for (int h = int(std::floor(cx - radius - 1)); h <= int(std::ceil(cx + radius + 1)); ++h) {
            if (h < 0 || v < 0 || h >= mWidth || v >= mHeight) continue;
            const float d = std::hypot(h + 0.5f - cx, v + 0.5f - cy);
            const float a = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
            if (a > 0) Set(h, v, MixColour(Get(h, v), rgb, a));
        }
}

void Canvas::Stroke(const std::vector<std::pair<float, float>>& points, float width, uint32_t rgb)
{
    if (points.size() < 2) return;
    CGContextRef ctx = nullptr;
    // With fewer than two points, or if no context can be had, nothing is drawn and no error is
    // reported.
    if (QDBeginCGContext(mWorld, &ctx) != noErr) return;
    CGContextSetShouldAntialias(ctx, true);
    CGContextSetRGBStrokeColor(ctx, float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255,
                               float(rgb & 0xFF) / 255, 1);
    CGContextSetLineWidth(ctx, width);
    CGContextBeginPath(ctx);
    // Core Graphics puts its origin at the bottom left, so y is flipped against the canvas height
    // to keep the callers' coordinates running top-down.
    CGContextMoveToPoint(ctx, points[0].first, float(mHeight) - points[0].second);
    for (size_t i = 1; i < points.size(); ++i)
        CGContextAddLineToPoint(ctx, points[i].first, float(mHeight) - points[i].second);
    CGContextStrokePath(ctx);
    QDEndCGContext(mWorld, &ctx);
}

void Canvas::Text(int h, int v, const std::string& text, uint32_t rgb, int size, int font, Style face)
{
    MakeCurrent();
    Fore(rgb);
    TextFont(int16_t(font));
    TextSize(int16_t(size));
    TextFace(face);
    // srcOr draws only the glyphs' ink and leaves whatever lies under the text untouched.
    TextMode(srcOr);
    Str255 p;
    PString(text, p);
    MoveTo(int16_t(h), int16_t(v));
    DrawString(p);
}

int Canvas::TextWidth(const std::string& text, int size, int font, Style face)
{
    MakeCurrent();
    TextFont(int16_t(font));
    TextSize(int16_t(size));
    TextFace(face);
    Str255 p;
    PString(text, p);
    return StringWidth(p);
}

void Canvas::TextCentred(Rect r, const std::string& text, uint32_t rgb, int size, int font, Style face)
{
    const int w = TextWidth(text, size, font, face);
    FontInfo fi;
    // GetFontInfo reads the current port's font, which TextWidth has just set, so it must come
    // after that call. The baseline centres the ascent: in a 20-high rect with an ascent of 10, v
    // = top + 15.
    GetFontInfo(&fi);
    const int h = r.left + (r.right - r.left - w) / 2;
    const int v = r.top + (r.bottom - r.top + fi.ascent) / 2;
    Text(h, v, text, rgb, size, font, face);
}

void Canvas::Set(int h, int v, uint32_t rgb)
{
    QDSetPixel32(Bits(), h, v, rgb);
}
uint32_t Canvas::Get(int h, int v) const
{
    return QDGetPixel32(Bits(), h, v);
}

void Canvas::Copy(const Canvas& from, Rect src, Rect dst)
{
    MakeCurrent();
    // CopyBits colours its result with the port's fore and back colours; black on white keeps the
    // source colours as they are.
    const RGBColor black{0, 0, 0}, white{65535, 65535, 65535};
    RGBForeColor(&black);
    RGBBackColor(&white);
    CopyBits(from.Bits(), Bits(), &src, &dst, srcCopy, nullptr);
}

OSErr Canvas::Save(const std::string& path) const
{
    return WritePortPNG(mWorld, path.c_str());
}

// A function-local static, so registrars running in other files' static initialisers can append to
// it whatever order the files are initialised in.
std::vector<PictureDef>& RegisteredPictures()
{
    static std::vector<PictureDef> pictures;
    return pictures;
}

PictureRegistrar::PictureRegistrar(int id, int width, int height, const char* what, Painter paint)
{
    RegisteredPictures().push_back(PictureDef{id, width, height, std::move(paint), what});
}

int PaintMain(int argc, char** argv)
{
    auto& pictures = RegisteredPictures();
    // Sorting puts equal ids side by side, so one pass comparing neighbours finds every duplicate.
    std::sort(pictures.begin(), pictures.end(),
              [](const PictureDef& a, const PictureDef& b) { return a.id < b.id; });
    for (size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i].id == pictures[i - 1].id) {
            std::fprintf(stderr, "paint: picture %d is painted twice\n", pictures[i].id);
            return 1;
        }
    // --list only prints and needs no folder, which is why it is checked before the usage check.
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const PictureDef& p : pictures)
            std::printf("%d\t%dx%d\t%s\n", p.id, p.width, p.height, p.what);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [id...] | --list\n", argc > 0 ? argv[0] : "paint");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::set<int> wanted;
    for (int i = 2; i < argc; ++i)
        wanted.insert(std::atoi(argv[i]));
    int status = 0;
    for (const PictureDef& p : pictures) {
        if (!wanted.empty() && !wanted.count(p.id)) continue;
        Canvas canvas(p.width, p.height);
        canvas.MakeCurrent();
        p.paint(canvas);
        canvas.MakeCurrent();
        if (canvas.Width() != p.width || canvas.Height() != p.height) {
            std::fprintf(stderr, "paint: picture %d changed size\n", p.id);
            status = 1;
        }
        const std::string path = (folder / (std::to_string(p.id) + ".png")).string();
        if (canvas.Save(path) != noErr) {
            std::fprintf(stderr, "paint: cannot write %s\n", path.c_str());
            status = 1;
        }
        // Clears the current world before the canvas leaves scope and disposes of its world, so no
        // port is left pointing at freed memory.
        SetGWorld(nullptr, nullptr);
    }
    return status;
}
