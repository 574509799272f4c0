/*
 * Keeps all windows in gWindows, ordered front to back, each backed by an offscreen 32-bit GWorld.
 * The GWorld's portRect gives local coordinates, and content holds the global content rectangle.
 * Most calls check Valid first, so a WindowRef that is no longer listed is ignored. Disposal waits
 * while the window's own event target is dispatching: the window is hidden and marked, and
 * WindowDispatchEnded completes it. Each window keeps a single invalid bounding rectangle, which
 * SolvaneUpdateWindows drains by sending update events, and SolvaneComposeDesktop paints the
 * visible windows back to front onto a screen port.
 */
#include "platform/toolbox/ui/Windows.h"
#include "platform/toolbox/ui/EventsPrivate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

// refs starts at 1 for the creator. members is kept in step with each window's group field by
// SetWindowGroup and LeaveGroup.
struct OpaqueWindowGroupRef {
    WindowGroupAttributes attributes = 0;
    int refs = 1;
    WindowGroupRef parent = nullptr;
    std::vector<WindowRef> members;
};

struct OpaqueWindowPtr {
    GWorldPtr port = nullptr;
    // Its width and height match the port's portRect, which is in local coordinates.
    QDRect32 content{0, 0, 0, 0}; // global
    WindowClass cls = 0;
    WindowAttributes attributes = 0;
    Str255 title{0};
    bool visible = false;
    float alpha = 1.0f;
    OpaqueEventTargetRef* target = nullptr;
    WindowDefUPP def = nullptr;
    intptr_t refCon = 0;
    WindowGroupRef group = nullptr;
    // disposePending marks a window hidden while its own handler is running. disposing stops
    // DisposeWindow from re-entering while RealDispose is in progress.
    bool disposePending = false;
    bool disposing = false;
    // Local coordinates, clipped to portRect by InvalWindowRect.
    QDRect32 invalid{0, 0, 0, 0}; // local; empty when nothing is invalid
};

namespace
{

// Includes hidden windows and those waiting for disposal.
std::vector<WindowRef> gWindows; // front first
WindowRef gActive = nullptr;

bool Valid(WindowRef w)
{
    // A deleted window has been erased from gWindows, so it fails this linear search.
    return w && std::find(gWindows.begin(), gWindows.end(), w) != gWindows.end();
}

int32_t TitleBarHeight(const OpaqueWindowPtr* w)
{
    // A custom window's definition draws whatever frame it has.
    if (w->def) return 0;
    // Document and movable-modal windows get a 22-pixel title bar above their content.
    return (w->cls == kDocumentWindowClass || w->cls == kMovableModalWindowClass) ? 22 : 0;
}

// Example: content top 100 on a document window gives a structure top of 78.
QDRect32 Structure(const OpaqueWindowPtr* w)
{
    QDRect32 s = w->content;
    s.top -= TitleBarHeight(w);
    return s;
}

bool Contains(const QDRect32& r, int32_t h, int32_t v)
{
    // Half-open: right and bottom edges are outside.
    return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// An empty operand is skipped, so a union with the zeroed "nothing invalid" rectangle does not
// stretch to 0, 0.
QDRect32 Union(const QDRect32& a, const QDRect32& b)
{
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return QDRect32{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                    std::max(a.right, b.right)};
}

QDRect32 LocalBounds(const OpaqueWindowPtr* w)
{
    return QDRect32From(w->port->portRect);
}

// The event carries the window as its direct object and goes to the window's own target. The
// handler's status is returned.
OSStatus SendWindowEvent(WindowRef w, UInt32 kind)
{
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kind, GetCurrentEventTime(), 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
    const OSStatus status = SendEventToEventTarget(e, w->target);
    ReleaseEvent(e);
    return status;
}

OSStatus MakeWindow(WindowDefUPP def, WindowClass cls, WindowAttributes attrs, const Rect* bounds,
                    WindowRef* out)
{
    // Returns paramErr for null arguments or empty bounds, and memFullErr if the GWorld cannot be
    // made. On any failure *out is null.
    if (!bounds || !out) return paramErr;
    *out = nullptr;
    const QDRect32 r = QDRect32From(*bounds);
    if (r.Empty()) return paramErr;
    auto* w = new OpaqueWindowPtr;
    // The port's local rectangle starts at 0, 0 with the content's size.
    const Rect local{0, 0, int16_t(r.bottom - r.top), int16_t(r.right - r.left)};
    if (NewGWorld(&w->port, 32, &local, nullptr, nullptr, 0) != noErr) {
        delete w;
        return memFullErr;
    }
    // This back-link lets GetWindowFromPort find the window.
    w->port->windowRef = w;
    SetPortWindowPosition(w->port, r.left, r.top);
    w->content = r;
    w->cls = cls;
    w->attributes = attrs;
    w->def = def;
    w->target = solvane_events::NewTarget(w);
    if (attrs & kWindowStandardHandlerAttribute) InstallStandardEventHandler(w->target);
    // New windows go to the front but start hidden and inactive.
    gWindows.insert(gWindows.begin(), w);
    if (def) {
        UInt32 features = 0;
        def(0, w, kWindowMsgGetFeatures, reinterpret_cast<intptr_t>(&features));
    }
    *out = w;
    return noErr;
}

// Asks a custom window's definition for a region (the window's port current); the answer is in the
// port's coordinates. Returns the definition's result.
OSStatus AskRegion(WindowRef w, WindowRegionCode code, RgnHandle rgn)
{
    GetWindowRegionRec rec{rgn, code};
    GrafPtr saved = QDCurrentPort();
    SetPort(w->port);
    const OSStatus status = w->def(0, w, kWindowMsgGetRegion, reinterpret_cast<intptr_t>(&rec));
    SetPort(saved);
    return status;
}

// The structure of a custom window in global coordinates; false when the definition gives none (the
// content rectangle stands for it then).
bool CustomStructure(WindowRef w, RgnHandle rgn)
{
    if (AskRegion(w, kWindowStructureRgn, rgn) != noErr) return false;
    const Rect local = w->port->portRect;
    // Maps port coordinates to global. Example: portRect left 0 with content left 300 moves the
    // region 300 pixels right.
    OffsetRgn(rgn, int16_t(w->content.left - local.left), int16_t(w->content.top - local.top));
    return true;
}

void LeaveGroup(WindowRef w)
{
    if (!w->group) return;
    auto& m = w->group->members;
    m.erase(std::remove(m.begin(), m.end(), w), m.end());
    w->group = nullptr;
}

void RealDispose(WindowRef w)
{
    // disposing is set first so that a handler of the Closed event calling DisposeWindow returns
    // at once. The event is sent while the window is still listed, so Valid still accepts it
    // inside that handler.
    w->disposing = true;
    w->visible = false;
    if (gActive == w) gActive = nullptr;
    SendWindowEvent(w, kEventWindowClosed);
    gWindows.erase(std::find(gWindows.begin(), gWindows.end(), w));
    LeaveGroup(w);
    solvane_events::DisposeTarget(w->target);
    DisposeGWorld(w->port); // clears the current port when it was this one
    delete w;
}

void Deactivate(WindowRef w)
{
    if (gActive != w) return;
    gActive = nullptr;
    SendWindowEvent(w, kEventWindowDeactivated);
}

} // namespace

namespace solvane_events
{

void WindowDispatchEnded(WindowRef window)
{
    // Completes a disposal that DisposeWindow deferred, unless one is already under way.
    if (Valid(window) && window->disposePending && !window->disposing) RealDispose(window);
}

OSStatus StandardWindowHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    auto w = static_cast<WindowRef>(userData);
    if (GetEventClass(event) != kEventClassWindow || !Valid(w)) return eventNotHandledErr;
    switch (GetEventKind(event)) {
    case kEventWindowClose:
        // This dispatch is still running on the window's target, so DisposeWindow only marks the
        // window here.
        DisposeWindow(w);
        return noErr;
    case kEventWindowUpdate:
        SendWindowEvent(w, kEventWindowDrawContent);
        return noErr;
    default:
        return eventNotHandledErr;
    }
}

} // namespace solvane_events

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow)
{
    return MakeWindow(nullptr, windowClass, attributes, contentBounds, outWindow);
}

OSStatus CreateCustomWindow(const WindowDefSpec* def, WindowClass windowClass, WindowAttributes attributes,
                            const Rect* contentBounds, WindowRef* outWindow)
{
    // Only procedure-pointer definitions are accepted.
    if (!def || def->defType != kWindowDefProcPtr || !def->u.defProc) return paramErr;
    return MakeWindow(def->u.defProc, windowClass, attributes, contentBounds, outWindow);
}

void DisposeWindow(WindowRef window)
{
    if (!Valid(window) || window->disposing) return;
    // depth counts dispatches in progress on the window's target.
    if (window->target->depth > 0) {
        // Its own handler is running: hide it now, dispose it when that dispatch unwinds.
        window->disposePending = true;
        window->visible = false;
        if (gActive == window) gActive = nullptr;
        return;
    }
    RealDispose(window);
}

Boolean IsValidWindowPtr(WindowRef window)
{
    // A window awaiting disposal already counts as gone to callers.
    return Valid(window) && !window->disposePending;
}

CGrafPtr GetWindowPort(WindowRef window)
{
    return Valid(window) ? window->port : nullptr;
}

void SetPortWindowPort(WindowRef window)
{
    if (Valid(window)) SetPort(window->port);
}

WindowRef GetWindowFromPort(CGrafPtr port)
{
    return port && Valid(port->windowRef) ? port->windowRef : nullptr;
}

EventTargetRef GetWindowEventTarget(WindowRef window)
{
    return Valid(window) ? window->target : nullptr;
}

OSStatus InstallWindowEventHandler(WindowRef window, EventHandlerUPP handler, UInt32 numTypes,
                                   const EventTypeSpec* list, void* userData, EventHandlerRef* outRef)
{
    if (!Valid(window)) return paramErr;
    return InstallEventHandler(window->target, handler, numTypes, list, userData, outRef);
}

void ShowWindow(WindowRef window)
{
    if (!IsValidWindowPtr(window) || window->visible) return;
    window->visible = true;
    // The whole window becomes invalid so the next update pass draws it. Showing neither brings it
    // forward nor activates it.
    window->invalid = LocalBounds(window);
}

void HideWindow(WindowRef window)
{
    if (!Valid(window) || !window->visible) return;
    window->visible = false;
    Deactivate(window);
}

Boolean IsWindowVisible(WindowRef window)
{
    return Valid(window) && window->visible;
}

// This also moves hidden windows. Layer-together example: [A, B, X, C] with B and C in X's group
// becomes [X, B, C, A].
void BringToFront(WindowRef window)
{
    if (!Valid(window)) return;
    gWindows.erase(std::find(gWindows.begin(), gWindows.end(), window));
    gWindows.insert(gWindows.begin(), window);
    if (window->group && (window->group->attributes & kWindowGroupAttrLayerTogether)) {
        // Its group mates follow right behind it, in their present order.
        std::vector<WindowRef> mates;
        for (WindowRef w : gWindows)
            if (w != window && w->group == window->group) mates.push_back(w);
        for (WindowRef w : mates)
            gWindows.erase(std::find(gWindows.begin(), gWindows.end(), w));
        gWindows.insert(gWindows.begin() + 1, mates.begin(), mates.end());
    }
}

void SendBehind(WindowRef window, WindowRef behindWindow)
{
    if (!Valid(window) || window == behindWindow) return;
    gWindows.erase(std::find(gWindows.begin(), gWindows.end(), window));
    auto it =
        Valid(behindWindow) ? std::find(gWindows.begin(), gWindows.end(), behindWindow) + 1 : gWindows.end();
    gWindows.insert(it, window);
    if (gActive == window) Deactivate(window);
}

void SelectWindow(WindowRef window)
{
    if (!IsValidWindowPtr(window)) return;
    BringToFront(window);
    // A window with kWindowNoActivatesAttribute comes forward without becoming active.
    if ((window->attributes & kWindowNoActivatesAttribute) || gActive == window) return;
    WindowRef old = gActive;
    // gActive changes before the events are sent, so handlers already see the new active window.
    gActive = window;
    if (Valid(old)) SendWindowEvent(old, kEventWindowDeactivated);
    // The deactivate handler may have disposed this window or selected another, so both are
    // checked again.
    if (IsValidWindowPtr(window) && gActive == window) SendWindowEvent(window, kEventWindowActivated);
}

WindowRef FrontWindow()
{
    // Hidden windows are skipped even though they stay in the list.
    for (WindowRef w : gWindows)
        if (w->visible) return w;
    return nullptr;
}

WindowRef ActiveWindow()
{
    return gActive;
}

Boolean IsWindowActive(WindowRef window)
{
    return window && window == gActive;
}

WindowRef GetNextWindow(WindowRef window)
{
    auto it = std::find(gWindows.begin(), gWindows.end(), window);
    // Hidden windows count too. An unlisted window or the last one gives null.
    return it == gWindows.end() || it + 1 == gWindows.end() ? nullptr : *(it + 1);
}

void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front)
{
    if (!Valid(window)) return;
    const int32_t w = window->content.right - window->content.left,
                  h = window->content.bottom - window->content.top;
    // The size is kept; the given point becomes the content's top-left corner, not the title
    // bar's.
    window->content = QDRect32{vGlobal, hGlobal, vGlobal + h, hGlobal + w};
    SetPortWindowPosition(window->port, hGlobal, vGlobal);
    if (front) SelectWindow(window);
}

void SizeWindow(WindowRef window, SInt16 width, SInt16 height, Boolean update)
{
    if (!Valid(window) || width <= 0 || height <= 0) return;
    const Rect old = window->port->portRect;
    const Rect local{old.top, old.left, int16_t(old.top + height), int16_t(old.left + width)};
    // The portRect keeps its top-left corner. If UpdateGWorld reports gwFlagErr the call does
    // nothing.
    if (UpdateGWorld(&window->port, 0, &local, nullptr, nullptr, clipPix) == gwFlagErr) return;
    window->content.bottom = window->content.top + height;
    window->content.right = window->content.left + width;
    if (update) window->invalid = LocalBounds(window);
}

OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* bounds)
{
    if (!Valid(window) || !bounds) return paramErr;
    if (region == kWindowStructureRgn)
        *bounds = QDRectFrom32(Structure(window));
    else if (region == kWindowContentRgn)
        *bounds = QDRectFrom32(window->content);
    else
        return errWindowDoesNotFitOnscreen; // region codes without a meaning here
    return noErr;
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds)
{
    if (!Valid(window) || !bounds) return paramErr;
    QDRect32 r = QDRect32From(*bounds);
    if (region == kWindowStructureRgn)
        r.top += TitleBarHeight(window);
    else if (region != kWindowContentRgn)
        return paramErr;
    if (r.Empty()) return paramErr;
    MoveWindow(window, int16_t(r.left), int16_t(r.top), false);
    SizeWindow(window, int16_t(r.right - r.left), int16_t(r.bottom - r.top), true);
    return noErr;
}

void SetWTitle(WindowRef window, ConstStr255Param title)
{
    if (!Valid(window) || !title) return;
    // Copies the length byte plus that many characters.
    std::memcpy(window->title, title, size_t(title[0]) + 1);
}

void GetWTitle(WindowRef window, Str255 title)
{
    if (!title) return;
    // A stale window yields an empty title.
    title[0] = 0;
    if (Valid(window)) std::memcpy(title, window->title, size_t(window->title[0]) + 1);
}

OSStatus SetWindowAlpha(WindowRef window, float alpha)
{
    if (!Valid(window)) return paramErr;
    window->alpha = std::clamp(alpha, 0.0f, 1.0f);
    return noErr;
}

OSStatus GetWindowAlpha(WindowRef window, float* alpha)
{
    if (!Valid(window) || !alpha) return paramErr;
    *alpha = window->alpha;
    return noErr;
}

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass)
{
    if (!Valid(window) || !outClass) return paramErr;
    *outClass = window->cls;
    return noErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes)
{
    if (!Valid(window) || !outAttributes) return paramErr;
    *outAttributes = window->attributes;
    return noErr;
}

OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes set, WindowAttributes clear)
{
    if (!Valid(window)) return paramErr;
    window->attributes = (window->attributes | set) & ~clear;
    if (set & kWindowStandardHandlerAttribute) InstallStandardEventHandler(window->target);
    return noErr;
}

void SetWRefCon(WindowRef window, intptr_t data)
{
    if (Valid(window)) window->refCon = data;
}

intptr_t GetWRefCon(WindowRef window)
{
    return Valid(window) ? window->refCon : 0;
}

SInt16 FindWindow(Point globalPoint, WindowRef* outWindow)
{
    if (outWindow) *outWindow = nullptr;
    for (WindowRef w : gWindows) {
        // Windows are tested front to back, so the frontmost visible window under the point wins.
        if (!w->visible || (w->attributes & kWindowIgnoreClicksAttribute)) continue;
        if (!Contains(Structure(w), globalPoint.h, globalPoint.v)) continue;
        SInt16 part = inContent;
        if (w->def) {
            const Rect local = w->port->portRect;
            const int16_t h = int16_t(globalPoint.h - w->content.left + local.left),
                          v = int16_t(globalPoint.v - w->content.top + local.top);
            // The point is given in port coordinates, packed with h in the high 16 bits and v in
            // the low. Example: h 5, v 7 gives 0x00050007.
            const intptr_t param = intptr_t((uint32_t(uint16_t(h)) << 16) | uint16_t(v));
            GrafPtr saved = QDCurrentPort();
            SetPort(w->port);
            const SInt32 hit = w->def(0, w, kWindowMsgHitTest, param);
            SetPort(saved);
            // A miss lets the search continue to the windows behind.
            if (hit == wNoHit) continue;
            part = hit == wInDrag ? inDrag : inContent;
        } else if (globalPoint.v < w->content.top) {
            // The close box is the leftmost 20 pixels of the title bar, and only when the window
            // has kWindowCloseBoxAttribute.
            part = (w->attributes & kWindowCloseBoxAttribute) && globalPoint.h < w->content.left + 20
                       ? inGoAway
                       : inDrag;
        }
        if (outWindow) *outWindow = w;
        return part;
    }
    return inDesk;
}

OSStatus GetWindowRegion(WindowRef window, WindowRegionCode code, RgnHandle region)
{
    if (!Valid(window) || !region) return paramErr;
    const Rect local = window->port->portRect;
    const int16_t dh = int16_t(window->content.left - local.left),
                  dv = int16_t(window->content.top - local.top);
    if (window->def) {
        // The definition receives the invalid rectangle for the update code and an empty region
        // otherwise, and it may change either. Its answer is moved from port to global
        // coordinates.
        if (code == kWindowUpdateRgn) {
            const Rect invalid = QDRectFrom32(window->invalid);
            RectRgn(region, &invalid);
        } else {
            SetEmptyRgn(region);
        }
        const OSStatus status = AskRegion(window, code, region);
        if (status == noErr) {
            OffsetRgn(region, dh, dv);
            return noErr;
        }
        // For structure and content, a failing definition falls back to the rectangle below. Other
        // codes return its status.
        if (code != kWindowStructureRgn && code != kWindowContentRgn) return status;
        // A definition without regions: its content rectangle.
    }
    if (code == kWindowStructureRgn || code == kWindowContentRgn) {
        const Rect r = QDRectFrom32(code == kWindowStructureRgn ? Structure(window) : window->content);
        RectRgn(region, &r);
    } else if (code == kWindowUpdateRgn) {
        const Rect invalid = QDRectFrom32(window->invalid);
        RectRgn(region, &invalid);
        // The invalid rectangle is local, so it is moved to global like the other results.
        OffsetRgn(region, dh, dv);
    } else {
        SetEmptyRgn(region);
    }
    return noErr;
}

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds)
{
    if (!Valid(window) || !bounds) return paramErr;
    // Only a bounding box is kept. Example: invalidating 0,0-10,10 and 90,90-100,100 marks
    // 0,0-100,100.
    const QDRect32 r = QDSect(QDRect32From(*bounds), LocalBounds(window));
    if (!r.Empty()) window->invalid = Union(window->invalid, r);
    return noErr;
}

OSStatus InvalWindowRgn(WindowRef window, RgnHandle region)
{
    if (!region) return paramErr;
    Rect r;
    // Only the region's bounding box is invalidated.
    GetRegionBounds(region, &r);
    return InvalWindowRect(window, &r);
}

OSStatus ValidWindowRect(WindowRef window, const Rect* bounds)
{
    if (!Valid(window) || !bounds) return paramErr;
    const QDRect32 r = QDRect32From(*bounds);
    const QDRect32& i = window->invalid;
    // The invalid rectangle is cleared only when bounds cover all of it; a partial overlap leaves
    // it as it was.
    if (r.top <= i.top && r.left <= i.left && r.bottom >= i.bottom && r.right >= i.right)
        window->invalid = QDRect32{0, 0, 0, 0};
    return noErr;
}

bool SolvaneGetInvalidRect(WindowRef window, Rect* bounds)
{
    if (!Valid(window) || window->invalid.Empty()) return false;
    if (bounds) *bounds = QDRectFrom32(window->invalid);
    return true;
}

int SolvaneUpdateWindows()
{
    int sent = 0;
    // The loop walks a copy because handlers may dispose or reorder windows.
    const std::vector<WindowRef> windows = gWindows;
    for (WindowRef w : windows) {
        if (!Valid(w) || !w->visible || w->disposePending || w->invalid.Empty()) continue;
        // Cleared before drawing, so anything invalidated during the drawing waits for the next
        // pass.
        w->invalid = QDRect32{0, 0, 0, 0};
        if (w->def) {
            GrafPtr saved = QDCurrentPort();
            SetPort(w->port);
            w->def(0, w, kWindowMsgDraw, 0);
            SetPort(saved);
        }
        // The definition's draw may have disposed the window.
        if (Valid(w)) SendWindowEvent(w, kEventWindowUpdate);
        ++sent;
    }
    return sent;
}

// ---- Groups ---------------------------------------------------------------------------------------

OSStatus CreateWindowGroup(WindowGroupAttributes attributes, WindowGroupRef* outGroup)
{
    if (!outGroup) return paramErr;
    *outGroup = new OpaqueWindowGroupRef;
    (*outGroup)->attributes = attributes;
    return noErr;
}

OSStatus RetainWindowGroup(WindowGroupRef group)
{
    if (!group) return paramErr;
    ++group->refs;
    return noErr;
}

OSStatus ReleaseWindowGroup(WindowGroupRef group)
{
    if (!group) return paramErr;
    // On the last release, windows still pointing at the group are detached before it is freed.
    if (--group->refs > 0) return noErr;
    for (WindowRef w : gWindows) {
        if (w->group == group) w->group = nullptr;
    }
    delete group;
    return noErr;
}

OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group)
{
    if (!Valid(window)) return paramErr;
    LeaveGroup(window);
    window->group = group;
    if (group) group->members.push_back(window);
    return noErr;
}

WindowGroupRef GetWindowGroup(WindowRef window)
{
    return Valid(window) ? window->group : nullptr;
}

OSStatus SetWindowGroupParent(WindowGroupRef group, WindowGroupRef parent)
{
    // Only a group made its own direct parent is rejected.
    if (!group || group == parent) return paramErr;
    group->parent = parent;
    return noErr;
}

WindowGroupRef GetWindowGroupParent(WindowGroupRef group)
{
    return group ? group->parent : nullptr;
}

WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass)
{
    // One group per class is created on first request and lasts for the program's lifetime.
    // std::map never moves its elements, so the returned pointer stays valid.
    static std::map<WindowClass, OpaqueWindowGroupRef> groups;
    return &groups[windowClass];
}

OSStatus GetWindowGroupAttributes(WindowGroupRef group, WindowGroupAttributes* outAttributes)
{
    if (!group || !outAttributes) return paramErr;
    *outAttributes = group->attributes;
    return noErr;
}

UInt32 CountWindowGroupContents(WindowGroupRef group)
{
    return group ? UInt32(group->members.size()) : 0;
}

// ---- Desktop --------------------------------------------------------------------------------------

void SolvaneComposeDesktop(CGrafPtr port, const Rect* area)
{
    if (!port || !area || !port->portPixMap) return;
    GrafPtr saved = QDCurrentPort();
    SetPort(port);
    const Rect portRect = port->portRect;
    // Back to front, so windows nearer the front overwrite those behind them.
    for (auto it = gWindows.rbegin(); it != gWindows.rend(); ++it) {
        WindowRef w = *it;
        if (!w->visible || w->disposePending) continue;
        // area is the global rectangle that port shows. Example: area left 1920 with portRect left
        // 0 draws a window at global h 2000 at port h 80.
        const int32_t dh = portRect.left - area->left, dv = portRect.top - area->top;
        if (const int32_t bar = TitleBarHeight(w)) {
            const QDRect32 s = Structure(w);
            Rect barRect = QDRectFrom32(QDRect32{s.top + dv, s.left + dh, s.top + bar + dv, s.right + dh});
            const RGBColor grey{56000, 56000, 56000}, black{0, 0, 0};
            RGBForeColor(&grey);
            PaintRect(&barRect);
            RGBForeColor(&black);
            // The title starts 24 pixels in, on a baseline 15 pixels below the top of the bar.
            MoveTo(int16_t(barRect.left + 24), int16_t(barRect.top + 15));
            DrawString(w->title);
        }
        const Rect src = w->port->portRect;
        Rect dst = QDRectFrom32(QDRect32{w->content.top + dv, w->content.left + dh, w->content.bottom + dv,
                                         w->content.right + dh});
        const BitMap* srcBits = GetPortBitMapForCopyBits(w->port);
        const BitMap* dstBits = GetPortBitMapForCopyBits(port);
        // A custom window shows only its structure region (its shape).
        RgnHandle shape = nullptr;
        if (w->def) {
            shape = NewRgn();
            // Without a structure from the definition, shape stays null and the whole content
            // rectangle is copied.
            if (CustomStructure(w, shape))
                OffsetRgn(shape, int16_t(dh), int16_t(dv));
            else {
                DisposeRgn(shape);
                shape = nullptr;
            }
            SetPort(port);
        }
        if (w->alpha >= 1.0f) {
            CopyBits(srcBits, dstBits, &src, &dst, srcCopy, shape);
        } else {
            // Alpha becomes a blend weight. Example: 0.5 gives 32767 for each component.
            const uint16_t a = uint16_t(w->alpha * 65535.0f);
            const RGBColor weight{a, a, a};
            OpColor(&weight);
            CopyBits(srcBits, dstBits, &src, &dst, blend, shape);
        }
        if (shape) DisposeRgn(shape);
    }
    SetPort(saved);
}

int SolvaneCountWindows()
{
    // Hidden windows and those awaiting disposal are counted too.
    return int(gWindows.size());
}
