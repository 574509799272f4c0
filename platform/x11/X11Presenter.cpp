#include "platform/x11/X11Presenter.h"

#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/QuickDraw.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// ---- The error handler ----------------------------------------------------------------------------

std::vector<Display*> gDisplays; // our connections
XErrorHandler gPrevious = nullptr;
int gScopeDepth = 0;
int gErrorsTaken = 0;

int TakeError(Display* display, XErrorEvent* error)
{
    if (std::find(gDisplays.begin(), gDisplays.end(), display) != gDisplays.end()) {
        ++gErrorsTaken;
        return 0;
    }
    return gPrevious ? gPrevious(display, error) : 0;
}

// Our handler while a scope lives; the one before it afterwards (the host's, or Xlib's own).
struct ErrorScope {
    ErrorScope()
    {
        if (gScopeDepth++ == 0) gPrevious = XSetErrorHandler(TakeError);
    }
    ~ErrorScope()
    {
        if (--gScopeDepth == 0) XSetErrorHandler(gPrevious);
    }
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;
};

// ---- Pixels ---------------------------------------------------------------------------------------

int Shift(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int Bits(unsigned long mask)
{
    int n = 0;
    for (; mask; mask >>= 1)
        n += int(mask & 1);
    return n;
}

// One X window showing one window of the window server, through a background pixmap.
struct Surface {
    Display* display = nullptr;
    Window window = 0;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    WindowRef source = nullptr;
    int width = 0, height = 0;
    std::vector<uint32_t> shown; // the port's pixels as the pixmap last took them (top byte unused)
    bool fresh = true;           // nothing shown yet
    bool direct = false;         // the visual takes 0x00RRGGBB words as they are

    bool Make(Display* d, Window parent, int x, int y, WindowRef w, bool overrideRedirect)
    {
        display = d;
        source = w;
        Rect bounds{};
        GetPortBounds(GetWindowPort(w), &bounds);
        width = bounds.right - bounds.left;
        height = bounds.bottom - bounds.top;
        if (width <= 0 || height <= 0) return false;
        const int screen = DefaultScreen(d);
        Visual* visual = DefaultVisual(d, screen);
        const int depth = DefaultDepth(d, screen);
        XSetWindowAttributes attributes{};
        attributes.background_pixmap = None;
        attributes.override_redirect = overrideRedirect ? True : False;
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
        window =
            XCreateWindow(d, parent, x, y, unsigned(width), unsigned(height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixmap | CWOverrideRedirect | CWEventMask, &attributes);
        if (!window) return false;
        pixmap = XCreatePixmap(d, window, unsigned(width), unsigned(height), unsigned(depth));
        gc = XCreateGC(d, pixmap, 0, nullptr);
        char* data = static_cast<char*>(std::calloc(size_t(width) * size_t(height), 4));
        image = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, data, unsigned(width), unsigned(height),
                             32, 0);
        if (!image) {
            std::free(data);
            return false;
        }
        const uint16_t one = 1;
        const bool littleEndian = *reinterpret_cast<const uint8_t*>(&one) == 1;
        direct = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
                 visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                 (image->byte_order == LSBFirst) == littleEndian;
        shown.assign(size_t(width) * size_t(height), 0);
        return true;
    }

    void Destroy(bool windowGone)
    {
        if (image) XDestroyImage(image); // frees its data
        image = nullptr;
        if (gc) XFreeGC(display, gc);
        gc = nullptr;
        if (pixmap) XFreePixmap(display, pixmap);
        pixmap = 0;
        if (window && !windowGone) XDestroyWindow(display, window);
        window = 0;
    }

    unsigned long PixelOf(uint32_t rgb) const
    {
        if (direct) return rgb;
        const Visual* v = DefaultVisual(display, DefaultScreen(display));
        auto channel = [](uint32_t value8, unsigned long mask) {
            const int bits = Bits(mask);
            const unsigned long scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
            return (scaled << Shift(mask)) & mask;
        };
        return channel((rgb >> 16) & 0xFF, v->red_mask) | channel((rgb >> 8) & 0xFF, v->green_mask) |
               channel(rgb & 0xFF, v->blue_mask);
    }

    // Copies what changed in the port since the last time into the pixmap and onto the window.
    void Present()
    {
        if (!window || !IsValidWindowPtr(source)) return;
        PixMapHandle pm = GetPortPixMap(GetWindowPort(source));
        if (!pm || (**pm).pixelSize != 32) return;
        const Rect& b = (**pm).bounds;
        const int w = std::min(width, b.right - b.left), h = std::min(height, b.bottom - b.top);
        const char* base = GetPixBaseAddr(pm);
        const int32_t rowBytes = GetPixRowBytes(pm);
        int top = h, bottom = -1, left = w, right = -1;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * size_t(rowBytes));
            uint32_t* was = shown.data() + size_t(y) * size_t(width);
            if (!fresh && std::memcmp(row, was, size_t(w) * 4) == 0) continue;
            int first = 0, last = w - 1;
            if (!fresh) {
                while (first < w && row[first] == was[first])
                    ++first;
                while (last > first && row[last] == was[last])
                    --last;
            }
            for (int x = first; x <= last; ++x) {
                was[x] = row[x];
                const uint32_t rgb = row[x] & 0xFFFFFF;
                if (direct)
                    reinterpret_cast<uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line))[x] =
                        rgb;
                else
                    XPutPixel(image, x, y, PixelOf(rgb));
            }
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        fresh = false;
        if (bottom < 0) return;
        const unsigned cw = unsigned(right - left + 1), ch = unsigned(bottom - top + 1);
        XPutImage(display, pixmap, gc, image, left, top, left, top, cw, ch);
        // The server may have copied the background when it was set: set it again, then show the part.
        XSetWindowBackgroundPixmap(display, window, pixmap);
        XCopyArea(display, pixmap, window, gc, left, top, cw, ch, left, top);
    }

    void Repaint(const XExposeEvent& e)
    {
        if (window && pixmap)
            XCopyArea(display, pixmap, window, gc, e.x, e.y, unsigned(e.width), unsigned(e.height), e.x, e.y);
    }
};

UInt32 ModifiersOf(unsigned int state, unsigned int button)
{
    UInt32 m = 0;
    if (state & ShiftMask) m |= shiftKey;
    if (state & ControlMask) m |= controlKey;
    if (state & Mod1Mask) m |= optionKey; // Alt stands in for Option
    if (state & Mod4Mask) m |= cmdKey;    // Super stands in for Command
    if (state & LockMask) m |= alphaLock;
    if (button == Button3) m |= controlKey; // the right button is a control-click
    return m;
}

std::vector<X11Presenter*> gPresenters; // UI thread
X11Presenter* gOwner = nullptr;         // the presenter that took the last press: pop-ups show beside it

void PumpSource(void*)
{
    X11Presenter::PumpAll();
}
} // namespace

struct X11Presenter::State {
    X11Presenter* self = nullptr;
    Display* display = nullptr;
    Surface main;
    std::vector<Surface> others; // pop-up menus and other windows shown while this presenter owns them
    bool gone = false;
    bool buttonDown = false;

    // The window server's global point of a point local to an X window of ours.
    Point Global(const Surface& s, int x, int y) const
    {
        Rect content{};
        GetWindowBounds(s.source, kWindowContentRgn, &content);
        return Point{int16_t(std::clamp(content.top + y, -32768, 32767)),
                     int16_t(std::clamp(content.left + x, -32768, 32767))};
    }

    Surface* SurfaceOf(Window w)
    {
        if (w == main.window) return &main;
        for (Surface& s : others)
            if (s.window == w) return &s;
        return nullptr;
    }

    void Pump()
    {
        if (gone) return;
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            Surface* s = SurfaceOf(e.xany.window);
            if (!s) continue;
            switch (e.type) {
            case Expose:
                s->Repaint(e.xexpose);
                break;
            case ButtonPress:
            case ButtonRelease: {
                const unsigned int button = e.xbutton.button;
                if (button != Button1 && button != Button3) break; // the wheel and others: not ours
                const bool down = e.type == ButtonPress;
                if (down == buttonDown) break; // a second button while one is held
                buttonDown = down;
                if (down && IsValidWindowPtr(main.source)) {
                    if (s == &main) BringToFront(main.source); // the window server finds it first
                    gOwner = self; // pop-ups opened by this press show beside this editor
                }
                const UInt32 modifiers = ModifiersOf(e.xbutton.state, button);
                SolvaneEvents::SetModifiers(modifiers);
                SolvaneEvents::PostMouse(down ? kEventMouseDown : kEventMouseUp,
                                         Global(*s, e.xbutton.x, e.xbutton.y), modifiers);
                break;
            }
            case MotionNotify: {
                // Only the latest position of a run of motion counts (never past a press or release).
                XEvent next;
                while (XPending(display) > 0) {
                    XPeekEvent(display, &next);
                    if (next.type != MotionNotify || next.xmotion.window != e.xmotion.window) break;
                    XNextEvent(display, &e);
                }
                const UInt32 modifiers = ModifiersOf(e.xmotion.state, 0);
                SolvaneEvents::PostMouse(buttonDown ? kEventMouseDragged : kEventMouseMoved,
                                         Global(*s, e.xmotion.x, e.xmotion.y), modifiers);
                break;
            }
            case DestroyNotify:
                if (e.xdestroywindow.window == main.window) {
                    gone = true;
                    main.window = 0; // destroyed with its parent
                    if (buttonDown) {
                        buttonDown = false;
                        SolvaneEvents::PostMouse(kEventMouseUp, Global(main, 0, 0));
                    }
                }
                break;
            default:
                break;
            }
        }
    }

    // Shows every other visible window of the window server beside the editor, and forgets those gone.
    void ShowOthers()
    {
        std::vector<WindowRef> wanted;
        for (WindowRef w = FrontWindow(); w; w = GetNextWindow(w)) {
            bool presented = false;
            for (X11Presenter* p : gPresenters)
                presented = presented || p->fState->main.source == w;
            // Translucent windows (a menu's soft shadow) would need a compositing display: left out.
            float alpha = 1.0f;
            GetWindowAlpha(w, &alpha);
            if (!presented && IsWindowVisible(w) && alpha >= 1.0f) wanted.push_back(w);
        }
        for (auto it = others.begin(); it != others.end();) {
            if (std::find(wanted.begin(), wanted.end(), it->source) == wanted.end()) {
                it->Destroy(false);
                it = others.erase(it);
            } else {
                ++it;
            }
        }
        if (wanted.empty() || gone) return;
        // Screen place of the editor's top-left, and the window server's point there.
        int rootX = 0, rootY = 0;
        Window child = 0;
        const Window root = DefaultRootWindow(display);
        XTranslateCoordinates(display, main.window, root, 0, 0, &rootX, &rootY, &child);
        Rect editor{};
        GetWindowBounds(main.source, kWindowContentRgn, &editor);
        for (WindowRef w : wanted) {
            Rect content{};
            GetWindowBounds(w, kWindowContentRgn, &content);
            const int x = rootX + content.left - editor.left, y = rootY + content.top - editor.top;
            auto it =
                std::find_if(others.begin(), others.end(), [w](const Surface& s) { return s.source == w; });
            if (it == others.end()) {
                Rect invalid{};
                if (SolvaneGetInvalidRect(w, &invalid))
                    continue; // shown from its first drawing on, never blank
                Surface s;
                if (!s.Make(display, root, x, y, w, true)) {
                    s.Destroy(false);
                    continue;
                }
                s.Present();
                XMapRaised(display, s.window);
                others.push_back(s);
            } else {
                XMoveWindow(display, it->window, x, y);
                it->Present();
            }
        }
    }
};

X11Presenter::X11Presenter(std::unique_ptr<State> state) : fState(std::move(state)) {}

std::unique_ptr<X11Presenter> X11Presenter::Open(WindowRef window, unsigned long parent)
{
    if (!parent || !IsValidWindowPtr(window)) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    gDisplays.push_back(display);
    auto state = std::make_unique<State>();
    state->display = display;
    bool made = false;
    {
        ErrorScope scope;
        const int before = gErrorsTaken;
        made = state->main.Make(display, Window(parent), 0, 0, window, false);
        XSync(display, False); // a parent that is no window shows here
        made = made && gErrorsTaken == before;
        if (made) {
            state->main.Present();
            XMapWindow(display, state->main.window);
            // Taken by the server before the host goes on: its next requests find the child there.
            XSync(display, False);
        } else {
            state->main.Destroy(true);
            XSync(display, False);
        }
    }
    if (!made) {
        XCloseDisplay(display);
        gDisplays.erase(std::find(gDisplays.begin(), gDisplays.end(), display));
        return nullptr;
    }
    std::unique_ptr<X11Presenter> presenter(new X11Presenter(std::move(state)));
    presenter->fState->self = presenter.get();
    gPresenters.push_back(presenter.get());
    SolvaneEvents::SetEventSource(PumpSource, nullptr);
    return presenter;
}

X11Presenter::~X11Presenter()
{
    gPresenters.erase(std::find(gPresenters.begin(), gPresenters.end(), this));
    if (gOwner == this) gOwner = nullptr;
    if (gPresenters.empty()) SolvaneEvents::SetEventSource(nullptr, nullptr);
    Display* display = fState->display;
    {
        ErrorScope scope;
        for (Surface& s : fState->others)
            s.Destroy(false);
        fState->main.Destroy(fState->gone);
        XSync(display, False); // errors of the teardown (a parent already gone) are taken here
        XCloseDisplay(display);
    }
    gDisplays.erase(std::find(gDisplays.begin(), gDisplays.end(), display));
}

void X11Presenter::PumpAll()
{
    ErrorScope scope;
    // A copy: nothing here closes a presenter, but the list must not move under the loop.
    const std::vector<X11Presenter*> presenters = gPresenters;
    for (X11Presenter* p : presenters)
        p->fState->Pump();
    for (X11Presenter* p : presenters)
        p->Present();
}

void X11Presenter::Present()
{
    ErrorScope scope;
    State& s = *fState;
    if (s.gone) return;
    s.main.Present();
    if (!gOwner) gOwner = this;
    if (gOwner == this) s.ShowOthers();
    XFlush(s.display);
}

unsigned long X11Presenter::XWindow() const
{
    return fState->main.window;
}

bool X11Presenter::Gone() const
{
    return fState->gone;
}

int X11Presenter::Count()
{
    return int(gPresenters.size());
}

int X11Presenter::ErrorsTaken()
{
    return gErrorsTaken;
}
