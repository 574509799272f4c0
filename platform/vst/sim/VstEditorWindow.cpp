/*
 * Gives a loaded plug-in a real X11 parent window for its editor and drives it as a host would.
 * Open connects to the display, sizes a fixed top-level window from effEditGetRect, maps and syncs
 * it, then passes its window ID to effEditOpen; Idle sends effEditIdle and drains the connection's
 * events to notice a close request. ReadPixels copies the window back through XGetImage into
 * 0x00RRGGBB values that WritePNG encodes with libpng, and MoveTo, Press and Release inject
 * pointer input through XTest. Every call after Open uses the connection and parent window Open
 * stored, and Close sends effEditClose before tearing both down.
 */
#include "platform/vst/sim/VstEditorWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <png.h>

#include <cstdio>
#include <cstring>

namespace
{
// Counts the zero bits below the lowest set bit, which is how far a colour field sits from bit 0:
// 0xF800 gives 11, and an empty mask gives 0.
int ShiftOf(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Counts the set bits, the width of a colour field: 0xF800 gives 5.
int BitsOf(unsigned long mask)
{
    int n = 0;
    for (; mask; mask >>= 1)
        n += int(mask & 1);
    return n;
}

// Extracts one colour field from a pixel and scales it to 8 bits. Wider fields drop their low bits
// (a 10-bit 1023 becomes 255); narrower ones scale up, so in a 5-bit field 31 becomes 255 and 16
// becomes 131.
uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    const int bits = BitsOf(mask);
    if (bits == 0) return 0;
    const unsigned long v = (pixel & mask) >> ShiftOf(mask);
    return bits >= 8 ? uint32_t(v >> (bits - 8)) : uint32_t(v * 255 / ((1ul << bits) - 1));
}
// libpng reports failure by longjmp: nothing here is changed after the jump point is set.
bool EncodePNG(png_structp png, png_infop info, FILE* file, const std::vector<uint32_t>& pixels, int width,
               int height, std::vector<png_byte>& row)
{
    // A libpng error jumps back here and yields false; the caller still destroys the structs.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    // 8-bit RGB without alpha, so row must hold 3 bytes per pixel.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The top byte of each 0x00RRGGBB value is dropped.
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            row[size_t(x) * 3] = png_byte(p >> 16);
            row[size_t(x) * 3 + 1] = png_byte(p >> 8);
            row[size_t(x) * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}
} // namespace

VstEditorWindow::~VstEditorWindow()
{
    Close();
}

bool VstEditorWindow::Open(VstHost& host, const std::string& title, std::string* error, bool idle)
{
    // Opening again first releases the editor, window and connection of a previous Open.
    Close();
    fHost = &host;
    ERect* rect = nullptr;
    // The plug-in writes a pointer to its own rectangle into rect; if it writes nothing, rect
    // stays null and both sizes come out 0, which fails below.
    host.Dispatch(effEditGetRect, 0, 0, &rect);
    fWidth = rect ? rect->right - rect->left : 0;
    fHeight = rect ? rect->bottom - rect->top : 0;
    if (fWidth <= 0 || fHeight <= 0) {
        if (error) *error = "the plug-in has no editor (effEditGetRect gives an empty rectangle)";
        return false;
    }
    fDisplay = XOpenDisplay(nullptr);
    if (!fDisplay) {
        if (error) *error = "cannot open the X display (is DISPLAY set?)";
        return false;
    }
    const int screen = DefaultScreen(fDisplay);
    fParent =
        XCreateSimpleWindow(fDisplay, RootWindow(fDisplay, screen), 0, 0, unsigned(fWidth), unsigned(fHeight),
                            0, BlackPixel(fDisplay, screen), BlackPixel(fDisplay, screen));
    XStoreName(fDisplay, fParent, title.c_str());
    XSizeHints hints{};
    // Equal minimum and maximum sizes ask the window manager to keep the window at exactly the
    // editor's size.
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = fWidth;
    hints.min_height = hints.max_height = fHeight;
    XSetWMNormalHints(fDisplay, fParent, &hints);
    Atom deleteAtom = XInternAtom(fDisplay, "WM_DELETE_WINDOW", False);
    fDeleteAtom = deleteAtom;
    // With WM_DELETE_WINDOW registered, a close from the window manager arrives as a ClientMessage
    // that Idle catches, not as a dropped connection.
    XSetWMProtocols(fDisplay, fParent, &deleteAtom, 1);
    // Needed for the DestroyNotify that Idle watches for.
    XSelectInput(fDisplay, fParent, StructureNotifyMask);
    XMapWindow(fDisplay, fParent);
    // The window must exist on the server before the plug-in makes its own windows inside it.
    XSync(fDisplay, False);
    host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(fParent)));
    // Close and Idle send editor opcodes only while this is true.
    fEditorOpen = true;
    if (idle) Idle();
    // Flushes whatever the plug-in's first idle drew or requested.
    XSync(fDisplay, False);
    return true;
}

void VstEditorWindow::Close()
{
    // The editor closes while its parent still exists; then the window and the connection go, the
    // connection even when the window is already gone.
    if (fEditorOpen && fHost) fHost->Dispatch(effEditClose);
    fEditorOpen = false;
    if (fDisplay) {
        if (fParent) XDestroyWindow(fDisplay, fParent);
        XCloseDisplay(fDisplay);
    }
    fDisplay = nullptr;
    fParent = 0;
}

// Leaves fEditorOpen set, so a later Close still sends effEditClose with no parent window left.
void VstEditorWindow::DestroyParent()
{
    if (!fDisplay || !fParent) return;
    XDestroyWindow(fDisplay, fParent);
    // Makes the destruction reach the server before returning.
    XSync(fDisplay, False);
    fParent = 0;
}

void VstEditorWindow::Idle()
{
    // The plug-in gets its idle before the queue is drained, so events its idle caused are read in
    // the same call.
    if (fEditorOpen && fHost) fHost->Dispatch(effEditIdle);
    if (!fDisplay) return;
    while (XPending(fDisplay) > 0) {
        XEvent e;
        XNextEvent(fDisplay, &e);
        // A window-manager close request or the parent's destruction marks the window as wanting
        // to close; every other event is discarded.
        if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == fDeleteAtom) fCloseAsked = true;
        if (e.type == DestroyNotify && e.xdestroywindow.window == fParent) fCloseAsked = true;
    }
}

bool VstEditorWindow::WantsToStay()
{
    // Also false after Close, since fDisplay is then null.
    return fDisplay && !fCloseAsked;
}

std::vector<unsigned long> VstEditorWindow::Children() const
{
    std::vector<unsigned long> out;
    if (!fDisplay || !fParent) return out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Children come in stacking order, bottom first; on failure the list stays empty.
    if (XQueryTree(fDisplay, fParent, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            out.push_back(children[i]);
        if (children) XFree(children);
    }
    return out;
}

bool VstEditorWindow::Geometry(unsigned long window, int* x, int* y, int* width, int* height) const
{
    if (!fDisplay) return false;
    XWindowAttributes a{};
    // On failure the outputs are left untouched; x and y are relative to the parent's origin.
    if (!XGetWindowAttributes(fDisplay, window, &a)) return false;
    *x = a.x;
    *y = a.y;
    *width = a.width;
    *height = a.height;
    return true;
}

std::vector<uint32_t> VstEditorWindow::ReadPixels() const
{
    std::vector<uint32_t> pixels;
    if (!fDisplay || !fParent) return pixels;
    XImage* image =
        XGetImage(fDisplay, fParent, 0, 0, unsigned(fWidth), unsigned(fHeight), AllPlanes, ZPixmap);
    if (!image) return pixels;
    // A pixel's colour fields are decoded with the masks of the default screen's visual.
    Visual* visual = DefaultVisual(fDisplay, DefaultScreen(fDisplay));
    pixels.resize(size_t(fWidth) * size_t(fHeight));
    for (int y = 0; y < fHeight; ++y)
        for (int x = 0; x < fWidth; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Stored row by row: pixel (x, y) sits at index y × width + x.
            pixels[size_t(y) * size_t(fWidth) + size_t(x)] = Channel(p, visual->red_mask) << 16 |
                                                             Channel(p, visual->green_mask) << 8 |
                                                             Channel(p, visual->blue_mask);
        }
    XDestroyImage(image);
    return pixels;
}

bool VstEditorWindow::WritePNG(const std::string& path, std::string* error) const
{
    const std::vector<uint32_t> pixels = ReadPixels();
    if (pixels.empty()) {
        if (error) *error = "cannot read the editor's pixels back from the display";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(fWidth) * 3);
    // Encoding runs only when both libpng structs were created.
    bool ok = png && info && EncodePNG(png, info, file, pixels, fWidth, fHeight, row);
    // Passing null for a struct that was never created lets one call clean up any partial state.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A failing close also fails the write, since buffered bytes may not have reached the file.
    ok = std::fclose(file) == 0 && ok;
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

bool VstEditorWindow::HasXTest() const
{
    int event = 0, err = 0, major = 0, minor = 0;
    return fDisplay && XTestQueryExtension(fDisplay, &event, &err, &major, &minor);
}

void VstEditorWindow::MoveTo(int x, int y)
{
    if (!fDisplay || !fParent) return;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates, so the point is translated first: with the
    // parent at (100, 50) on the root, (10, 20) becomes (110, 70).
    XTranslateCoordinates(fDisplay, fParent, DefaultRootWindow(fDisplay), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(fDisplay, DefaultScreen(fDisplay), rootX, rootY, CurrentTime);
}

void VstEditorWindow::Press(bool option)
{
    if (!fDisplay) return;
    // Alt goes down before the button and, in Release, up after it, so the plug-in sees it held
    // for the whole click.
    if (option) XTestFakeKeyEvent(fDisplay, XKeysymToKeycode(fDisplay, XK_Alt_L), True, CurrentTime);
    // Button 1; nothing is flushed here, so call Sync before expecting the plug-in to see the
    // event.
    XTestFakeButtonEvent(fDisplay, 1, True, CurrentTime);
}

void VstEditorWindow::Release(bool option)
{
    if (!fDisplay) return;
    XTestFakeButtonEvent(fDisplay, 1, False, CurrentTime);
    if (option) XTestFakeKeyEvent(fDisplay, XKeysymToKeycode(fDisplay, XK_Alt_L), False, CurrentTime);
}

void VstEditorWindow::Sync()
{
    if (fDisplay) XSync(fDisplay, False);
}
