// The drawing helpers our pictures are painted with at build time. A painter is a function that
// draws one picture on a Canvas; SOLVANE_PICTURE registers it under its picture ID and size, and the
// painter program (PaintMain) writes every registered picture as "<id>.png" into a folder (a
// bundle's Resources/). Painters run on the build machine only, never inside a deliverable.
//
// A Canvas is a 32-bit QuickDraw world over (0, 0, height, width), current while its painter runs, so
// any QuickDraw or Core Graphics call works on it besides the helpers below. Colours are 0xRRGGBB.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Canvas
{
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    GWorldPtr World() const { return mWorld; }
    const BitMap* Bits() const;
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Makes this canvas the current port (PaintMain does so before calling a painter).
    void MakeCurrent() const;

    void Fill(uint32_t rgb);
    void FillRect(Rect r, uint32_t rgb);
    void FrameRect(Rect r, uint32_t rgb);
    void FillRoundRect(Rect r, int corner, uint32_t rgb);
    void FrameRoundRect(Rect r, int corner, uint32_t rgb);
    void FillOval(Rect r, uint32_t rgb);
    void Line(int h0, int v0, int h1, int v1, uint32_t rgb);
    // Top colour at r.top, bottom colour at r.bottom - 1, linear in between.
    void VerticalGradient(Rect r, uint32_t top, uint32_t bottom);
    void HorizontalGradient(Rect r, uint32_t left, uint32_t right);
    // A raised (or sunken) edge: light on the top and left, dark on the bottom and right.
    void Bevel(Rect r, uint32_t light, uint32_t dark, int width = 1);
    // An antialiased disc of radius r around (cx, cy) (pixel centres at + 0.5).
    void FillDisc(float cx, float cy, float r, uint32_t rgb);
    // An antialiased polyline through the points (local coordinates, y down), width in pixels.
    void Stroke(const std::vector<std::pair<float, float>>& points, float width, uint32_t rgb);
    // Text with its baseline at (h, v), in Mac Roman, font 21 (or another QuickDraw font number).
    void Text(int h, int v, const std::string& text, uint32_t rgb, int size = 9, int font = 21,
              Style face = normal);
    // Text centred in r horizontally, baseline placed to centre its ascent vertically.
    void TextCentred(Rect r, const std::string& text, uint32_t rgb, int size = 9, int font = 21,
                     Style face = normal);
    int TextWidth(const std::string& text, int size = 9, int font = 21, Style face = normal);
    void Set(int h, int v, uint32_t rgb);
    uint32_t Get(int h, int v) const;
    // Copies another canvas's rectangle src into dst here (scaled by nearest neighbour when sizes differ).
    void Copy(const Canvas& from, Rect src, Rect dst);
    // noErr or the PNG writer's error.
    OSErr Save(const std::string& path) const;

private:
    GWorldPtr mWorld = nullptr;
    int mWidth, mHeight;
};

inline Rect MakeRect(int left, int top, int right, int bottom)
{
    return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}
uint32_t MixColour(uint32_t a, uint32_t b, float t); // a at t = 0, b at t = 1
uint32_t ScaleColour(uint32_t rgb, float factor);    // each channel times factor, limited to 255

using Painter = std::function<void(Canvas&)>;
struct PictureDef {
    int id;
    int width;
    int height;
    Painter paint;
    const char* what; // a short description, listed by the program
};
std::vector<PictureDef>& RegisteredPictures();
struct PictureRegistrar {
    PictureRegistrar(int id, int width, int height, const char* what, Painter paint);
};

#define SOLVANE_PICTURE_CAT2(a, b) a##b
#define SOLVANE_PICTURE_CAT(a, b) SOLVANE_PICTURE_CAT2(a, b)
// SOLVANE_PICTURE(5000, 420, 300, "panel background") { c.Fill(0xC0C0C0); ... }
#define SOLVANE_PICTURE(id, width, height, what)                                                             \
    static void SOLVANE_PICTURE_CAT(PaintPicture_, id)(Canvas & c);                                          \
    static const PictureRegistrar SOLVANE_PICTURE_CAT(sPictureRegistrar_, id)(                               \
        id, width, height, what, SOLVANE_PICTURE_CAT(PaintPicture_, id));                                    \
    static void SOLVANE_PICTURE_CAT(PaintPicture_, id)(Canvas & c)

// Paints every registered picture (or those whose IDs are listed) into folder as "<id>.png".
// Arguments: <folder> [id...] | --list. Returns a process exit status.
int PaintMain(int argc, char** argv);
