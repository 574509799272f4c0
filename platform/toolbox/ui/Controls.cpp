/*
 * Keeps a tree of controls for each window and a registry of control classes, and turns window
 * events into control events. Each window gets a root control, created on demand. Its gRoots entry
 * holds a handler on the window's target that draws the tree with the content and routes content
 * clicks to the deepest visible control under the mouse. Every live control is listed in
 * gControls, and calls taking a ControlRef check it against that list. A custom control carries
 * its class's handler on its own target, and each class counts its instances so it cannot be
 * unregistered while in use. Disposing a control disposes everything embedded in it.
 */
#include "platform/toolbox/ui/Controls.h"

#include "platform/toolbox/ui/EventsPrivate.h"

#include <algorithm>
#include <cassert>
#include <vector>

// A registered control class: its ID, plus the events and handler installed on each control
// created from it.
struct OpaqueToolboxObjectClassRef {
    CFStringRef classID = nullptr; // retained
    std::vector<EventTypeSpec> events;
    EventHandlerUPP handler = nullptr;
    void* handlerData = nullptr;
    // Raised by CreateCustomControl and lowered by DisposeTree; UnregisterToolboxObjectClass
    // refuses while this is above 0.
    int instances = 0;
};

// One control. Bounds are in the window's local coordinates, and parent/children form the
// embedding tree; a root has no parent.
struct OpaqueControlRef {
    WindowRef window = nullptr;
    Rect bounds{0, 0, 0, 0};
    OpaqueControlRef* parent = nullptr;
    std::vector<OpaqueControlRef*> children; // in embedding order; drawn in this order
    OpaqueToolboxObjectClassRef* cls = nullptr;
    OpaqueEventTargetRef* target = nullptr;
    intptr_t reference = 0;
    // Only embedders (roots and user panes) accept EmbedControl; custom controls are created as
    // non-embedders.
    bool embedder = false;
    // A hidden control hides its whole subtree from drawing and hit-testing.
    bool visible = true;
};

namespace
{

// Membership in gControls is what makes a ControlRef live.
std::vector<OpaqueToolboxObjectClassRef*> gClasses;
std::vector<OpaqueControlRef*> gControls;
// One entry per window that has a root control. The handler is the WindowControlHandler installed
// on the window's target; it is set to null once the window is closing.
struct RootEntry {
    WindowRef window;
    OpaqueControlRef* root;
    EventHandlerRef handler;
};
std::vector<RootEntry> gRoots;

bool Live(ControlRef c)
{
    // A linear search, so a freed or foreign pointer is recognised by its absence without being
    // dereferenced.
    return c && std::find(gControls.begin(), gControls.end(), c) != gControls.end();
}

RootEntry* RootOf(WindowRef window)
{
    for (RootEntry& r : gRoots)
        if (r.window == window) return &r;
    return nullptr;
}

OpaqueControlRef* NewControl(WindowRef window, const Rect* bounds, bool embedder)
{
    auto* c = new OpaqueControlRef;
    c->window = window;
    c->bounds = bounds ? *bounds : Rect{0, 0, 0, 0};
    c->embedder = embedder;
    // Each control gets its own event target, whose parent is set to the window's target.
    c->target = solvane_events::NewTarget(window);
    c->target->parent = GetWindowEventTarget(window);
    gControls.push_back(c);
    return c;
}

// Does nothing for an unattached control; otherwise removes c from its parent's list and clears
// its parent.
void Detach(OpaqueControlRef* c)
{
    if (!c->parent) return;
    auto& siblings = c->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), c), siblings.end());
    c->parent = nullptr;
}

// Detaching first means re-embedding moves a control rather than listing it under two parents. It
// lands last, which puts it on top.
void Attach(OpaqueControlRef* c, OpaqueControlRef* container)
{
    Detach(c);
    c->parent = container;
    container->children.push_back(c);
}

// Builds a control event with the control as direct object, plus the optional location and
// modifiers. It sends the event to the control's own target and releases it afterwards.
OSStatus SendControlEvent(ControlRef control, UInt32 kind, const Point* global, const UInt32* modifiers,
                          ControlPartCode* outPart)
{
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassControl, kind, GetCurrentEventTime(), 0, &e);
    SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof control, &control);
    if (global) SetEventParameter(e, kEventParamMouseLocation, typeQDPoint, sizeof *global, global);
    if (modifiers) SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof *modifiers, modifiers);
    const OSStatus status = SendEventToEventTarget(e, control->target);
    if (outPart) {
        // The part starts as the indicator part when the handler returned noErr and as no part
        // otherwise. Then any kEventParamControlPart a handler stored in the event is read over
        // it.
        ControlPartCode part = status == noErr ? kControlIndicatorPart : kControlNoPart;
        GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part, nullptr,
                          &part);
        *outPart = part;
    }
    ReleaseEvent(e);
    return status;
}

Point ToGlobal(WindowRef window, Point local)
{
    Rect content{0, 0, 0, 0};
    GetWindowBounds(window, kWindowContentRgn, &content);
    // Local to global by adding the content rectangle's top-left. For example, local (v 10, h 20)
    // with content at top 40, left 5 gives (50, 25). Sums are taken in 32 bits and cut to 16.
    return Point{int16_t(int32_t(local.v) + content.top), int16_t(int32_t(local.h) + content.left)};
}

bool Contains(const Rect& r, Point p)
{
    // Half-open: points on the right and bottom edges are outside.
    return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// Depth-first hit test returning the deepest visible control containing p, or c itself when no
// child does. A child lying outside its parent's bounds cannot be hit there.
OpaqueControlRef* Deepest(OpaqueControlRef* c, Point p)
{
    if (!c->visible || !Contains(c->bounds, p)) return nullptr;
    // The last embedded control is drawn last, so it is the one on top.
    for (auto it = c->children.rbegin(); it != c->children.rend(); ++it)
        if (OpaqueControlRef* hit = Deepest(*it, p)) return hit;
    return c;
}

// A parent draws before its children, so the children appear over it.
void DrawTree(OpaqueControlRef* c)
{
    if (!c->visible) return;
    SendControlEvent(c, kEventControlDraw, nullptr, nullptr, nullptr);
    // A draw handler may embed or dispose: walk a copy and skip what is gone.
    const std::vector<OpaqueControlRef*> children = c->children;
    for (OpaqueControlRef* child : children)
        if (Live(child) && child->parent == c) DrawTree(child);
}

// The window's side of the tree: draws the controls with the content and routes content clicks.
OSStatus WindowControlHandler(EventHandlerCallRef, EventRef event, void* userData)
{
    // userData is the window, given when CreateRootControl installed this handler.
    auto window = static_cast<WindowRef>(userData);
    switch (GetEventKind(event)) {
    case kEventWindowDrawContent:
        DrawControls(window);
        return eventNotHandledErr; // the window's own drawer may still want it
    case kEventWindowHandleContentClick: {
        Point global{}, local{};
        UInt32 modifiers = 0;
        GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof global, nullptr,
                          &global);
        GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                          &modifiers);
        Rect content{0, 0, 0, 0};
        GetWindowBounds(window, kWindowContentRgn, &content);
        // The click arrives in global coordinates; subtracting the content origin (the inverse of
        // ToGlobal) gives the local coordinates the tree uses.
        local = Point{int16_t(int32_t(global.v) - content.top), int16_t(int32_t(global.h) - content.left)};
        ControlRef hit = FindControlUnderMouse(local, window, nullptr);
        if (!hit) return eventNotHandledErr;
        // A control-key click takes the contextual-menu path instead of a normal click.
        if (modifiers & controlKey) {
            Boolean shown = false;
            return HandleControlContextualMenuClick(hit, local, &shown);
        }
        // Handled only when the click comes back with a part other than none.
        return HandleControlClick(hit, local, EventModifiers(modifiers), nullptr) != kControlNoPart
                   ? noErr
                   : eventNotHandledErr;
    }
    case kEventWindowClosed:
        if (RootEntry* r = RootOf(window)) {
            OpaqueControlRef* root = r->root;
            // The window target (and this handler with it) goes with the window.
            r->handler = nullptr;
            // Disposing the root also drops its gRoots entry and every control in the window.
            DisposeControl(root);
        }
        return eventNotHandledErr;
    default:
        return eventNotHandledErr;
    }
}

// Post-order: the last child is disposed each time. Detach inside that recursive call removes it
// from this list, which is what ends the loop.
void DisposeTree(OpaqueControlRef* c)
{
    while (!c->children.empty())
        DisposeTree(c->children.back());
    Detach(c);
    if (c->cls) --c->cls->instances;
    // Every control in a tree is in gControls, so find locates it here.
    gControls.erase(std::find(gControls.begin(), gControls.end(), c));
    solvane_events::DisposeTarget(c->target);
    delete c;
}

} // namespace

// ---- Toolbox object classes ------------------------------------------------------------------------

OSStatus RegisterToolboxObjectClass(CFStringRef classID, ToolboxObjectClassRef baseClass, UInt32 numEvents,
                                    const EventTypeSpec* eventList, EventHandlerUPP eventHandler,
                                    void* eventHandlerData, ToolboxObjectClassRef* outClassRef)
{
    // A null ID or out pointer, or events counted without a list, are refused before anything
    // changes.
    if (!classID || !outClassRef || (numEvents && !eventList)) return paramErr;
    assert(!baseClass && "RegisterToolboxObjectClass: base classes are not offered");
    if (baseClass) return paramErr;
    for (const auto* c : gClasses)
        if (CFEqual(c->classID, classID)) return toolboxObjectClassAlreadyRegisteredErr;
    auto* cls = new OpaqueToolboxObjectClassRef;
    // The registry retains the ID and copies the event list, so the caller's list need not outlive
    // the call.
    cls->classID = CFStringRef(CFRetain(classID));
    cls->events.assign(eventList, eventList + numEvents);
    cls->handler = eventHandler;
    cls->handlerData = eventHandlerData;
    gClasses.push_back(cls);
    *outClassRef = cls;
    return noErr;
}

OSStatus UnregisterToolboxObjectClass(ToolboxObjectClassRef classRef)
{
    auto it = std::find(gClasses.begin(), gClasses.end(), classRef);
    if (it == gClasses.end()) return paramErr;
    // A class with controls still using it stays registered.
    if (classRef->instances > 0) return toolboxObjectClassStillInUseErr;
    gClasses.erase(it);
    CFRelease(classRef->classID);
    delete classRef;
    return noErr;
}

// ---- The tree -------------------------------------------------------------------------------------

OSStatus CreateRootControl(WindowRef window, ControlRef* outControl)
{
    // A null out pointer is allowed; the root is still created.
    if (outControl) *outControl = nullptr;
    if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
    // A second root is refused, but the existing one is handed back.
    if (RootEntry* r = RootOf(window)) {
        if (outControl) *outControl = r->root;
        return errRootAlreadyExists;
    }
    Rect bounds{0, 0, 0, 0};
    GetPortBounds(GetWindowPort(window), &bounds);
    // The root spans the port from origin 0,0. For example, port bounds (top 10, left 20, bottom
    // 310, right 420) give (0, 0, 300, 400).
    bounds = Rect{0, 0, int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left)};
    OpaqueControlRef* root = NewControl(window, &bounds, true);
    static const EventTypeSpec kWindowEvents[] = {{kEventClassWindow, kEventWindowDrawContent},
                                                  {kEventClassWindow, kEventWindowHandleContentClick},
                                                  {kEventClassWindow, kEventWindowClosed}};
    EventHandlerRef handler = nullptr;
    // The handler gets the window as its user data. Its reference is kept so DisposeControl can
    // remove it.
    InstallEventHandler(GetWindowEventTarget(window), WindowControlHandler, 3, kWindowEvents, window,
                        &handler);
    gRoots.push_back(RootEntry{window, root, handler});
    if (outControl) *outControl = root;
    return noErr;
}

OSStatus GetRootControl(WindowRef window, ControlRef* outControl)
{
    if (!outControl) return paramErr;
    RootEntry* r = RootOf(window);
    *outControl = r ? r->root : nullptr;
    return r ? noErr : errNoRootControl;
}

OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32, ControlRef* outControl)
{
    if (!outControl || !bounds) return paramErr;
    *outControl = nullptr;
    ControlRef root = nullptr;
    // The root is created on first use, so a pane can be the window's first control.
    if (GetRootControl(window, &root) != noErr) {
        const OSStatus status = CreateRootControl(window, &root);
        if (status != noErr) return status;
    }
    // Panes are embedders attached to the root; EmbedControl can move them elsewhere.
    OpaqueControlRef* pane = NewControl(window, bounds, true);
    Attach(pane, root);
    *outControl = pane;
    return noErr;
}

OSStatus CreateCustomControl(WindowRef owningWindow, const Rect* bounds, const ControlDefSpec* def,
                             Collection, ControlRef* outControl)
{
    if (!outControl || !bounds || !def) return paramErr;
    *outControl = nullptr;
    // Only object-class definitions whose class is still registered are accepted.
    if (def->defType != kControlDefObjectClass ||
        std::find(gClasses.begin(), gClasses.end(), def->u.classRef) == gClasses.end())
        return paramErr;
    ControlRef root = nullptr;
    if (GetRootControl(owningWindow, &root) != noErr) {
        const OSStatus status = CreateRootControl(owningWindow, &root);
        if (status != noErr) return status;
    }
    OpaqueToolboxObjectClassRef* cls = def->u.classRef;
    OpaqueControlRef* c = NewControl(owningWindow, bounds, false);
    c->cls = cls;
    ++cls->instances;
    // The class's handler is installed on this control's own target, for the class's event list.
    if (cls->handler && !cls->events.empty()) {
        EventHandlerRef handler = nullptr;
        InstallEventHandler(c->target, cls->handler, UInt32(cls->events.size()), cls->events.data(),
                            cls->handlerData, &handler);
    }
    Attach(c, root);
    *outControl = c;
    return noErr;
}

OSStatus EmbedControl(ControlRef inControl, ControlRef inContainer)
{
    if (!Live(inControl) || !Live(inContainer)) return errUnknownControl;
    if (!inContainer->embedder || inControl->window != inContainer->window) return errControlIsNotEmbedder;
    // Walks up from the container. Meeting inControl means the container is it or sits inside it,
    // and embedding would make a cycle.
    for (ControlRef c = inContainer; c; c = c->parent)
        if (c == inControl) return paramErr; // into itself or what it embeds
    Attach(inControl, inContainer);
    return noErr;
}

OSStatus GetSuperControl(ControlRef control, ControlRef* outParent)
{
    if (!outParent) return paramErr;
    *outParent = nullptr;
    if (!Live(control)) return errUnknownControl;
    *outParent = control->parent;
    // A root has no parent, so it reports errNoRootControl with *outParent null.
    return control->parent ? noErr : errNoRootControl;
}

OSStatus CountSubControls(ControlRef control, UInt16* outNumChildren)
{
    if (!outNumChildren) return paramErr;
    *outNumChildren = 0;
    if (!Live(control)) return errUnknownControl;
    *outNumChildren = UInt16(control->children.size());
    return noErr;
}

OSStatus GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSubControl)
{
    if (!outSubControl) return paramErr;
    *outSubControl = nullptr;
    if (!Live(control)) return errUnknownControl;
    // The index is 1-based, in embedding order.
    if (index < 1 || index > control->children.size()) return paramErr;
    *outSubControl = control->children[index - 1];
    return noErr;
}

void DisposeControl(ControlRef control)
{
    if (!Live(control)) return;
    // When control is a window's root, its entry goes too. Its window handler is removed unless
    // WindowControlHandler cleared it on close; for other controls gRoots is untouched.
    for (auto it = gRoots.begin(); it != gRoots.end(); ++it) {
        if (it->root != control) continue;
        if (it->handler) RemoveEventHandler(it->handler);
        gRoots.erase(it);
        break;
    }
    // Disposes control and everything embedded in it.
    DisposeTree(control);
}

Boolean IsValidControlHandle(ControlRef control)
{
    return Live(control);
}

// ---- Attributes -------------------------------------------------------------------------------------

void SizeControl(ControlRef control, SInt16 width, SInt16 height)
{
    if (!Live(control)) return;
    // Keeps the top-left. Width and height are added in 32 bits, then cut to 16.
    control->bounds.right = int16_t(int32_t(control->bounds.left) + width);
    control->bounds.bottom = int16_t(int32_t(control->bounds.top) + height);
}

void MoveControl(ControlRef control, SInt16 h, SInt16 v)
{
    if (!Live(control)) return;
    // Moves the top-left to (h, v) and shifts every embedded control by the same delta, so each
    // keeps its place relative to this one. For example, left 10, top 20 moved to h 15, v 20 gives
    // dh 5, dv 0.
    const int32_t dh = int32_t(h) - control->bounds.left, dv = int32_t(v) - control->bounds.top;
    // Walks the subtree with an explicit stack instead of recursion.
    std::vector<ControlRef> todo{control};
    while (!todo.empty()) {
        ControlRef c = todo.back();
        todo.pop_back();
        c->bounds = Rect{int16_t(c->bounds.top + dv), int16_t(c->bounds.left + dh),
                         int16_t(c->bounds.bottom + dv), int16_t(c->bounds.right + dh)};
        todo.insert(todo.end(), c->children.begin(), c->children.end());
    }
}

Rect* GetControlBounds(ControlRef control, Rect* bounds)
{
    if (bounds) *bounds = Live(control) ? control->bounds : Rect{0, 0, 0, 0};
    return bounds;
}

void SetControlBounds(ControlRef control, const Rect* bounds)
{
    if (Live(control) && bounds) control->bounds = *bounds;
}

void SetControlReference(ControlRef control, intptr_t data)
{
    if (Live(control)) control->reference = data;
}

intptr_t GetControlReference(ControlRef control)
{
    return Live(control) ? control->reference : 0;
}

WindowRef GetControlOwner(ControlRef control)
{
    return Live(control) ? control->window : nullptr;
}

EventTargetRef GetControlEventTarget(ControlRef control)
{
    return Live(control) ? control->target : nullptr;
}

void ShowControl(ControlRef control)
{
    if (Live(control)) control->visible = true;
}

void HideControl(ControlRef control)
{
    if (Live(control)) control->visible = false;
}

Boolean IsControlVisible(ControlRef control)
{
    return Live(control) && control->visible;
}

// ---- Drawing and clicks ---------------------------------------------------------------------------

void Draw1Control(ControlRef control)
{
    // The window must still be valid, since drawing uses its port.
    if (!Live(control) || !IsValidWindowPtr(control->window)) return;
    GrafPtr saved = nullptr;
    // Drawing happens in the window's port; the caller's port is restored afterwards.
    GetPort(&saved);
    SetPort(GetWindowPort(control->window));
    DrawTree(control);
    SetPort(saved);
}

void DrawControls(WindowRef window)
{
    if (RootEntry* r = RootOf(window)) Draw1Control(r->root);
}

// inWhere is in window-local coordinates; any hit reports the indicator part.
ControlRef FindControlUnderMouse(Point inWhere, WindowRef inWindow, ControlPartCode* outPart)
{
    if (outPart) *outPart = kControlNoPart;
    RootEntry* r = RootOf(inWindow);
    if (!r) return nullptr;
    OpaqueControlRef* hit = Deepest(r->root, inWhere);
    // A hit that lands only on the root counts as no control.
    if (hit == r->root) return nullptr; // the root itself is not a control a user clicks
    if (hit && outPart) *outPart = kControlIndicatorPart;
    return hit;
}

ControlPartCode HandleControlClick(ControlRef control, Point inWhere, EventModifiers modifiers, void*)
{
    if (!Live(control)) return kControlNoPart;
    // The event carries the point in global coordinates, converted from the local inWhere.
    const Point global = ToGlobal(control->window, inWhere);
    const UInt32 mods = modifiers;
    ControlPartCode part = kControlNoPart;
    SendControlEvent(control, kEventControlClick, &global, &mods, &part);
    return part;
}

OSStatus HandleControlContextualMenuClick(ControlRef control, Point inWhere, Boolean* outMenuDisplayed)
{
    if (outMenuDisplayed) *outMenuDisplayed = false;
    if (!Live(control)) return errUnknownControl;
    const Point global = ToGlobal(control->window, inWhere);
    // The contextual event always carries controlKey as its modifiers, whatever else the click
    // had.
    const UInt32 mods = controlKey;
    return SendControlEvent(control, kEventControlContextualMenuClick, &global, &mods, nullptr);
}

namespace SolvaneControls
{
// The number of live controls over all windows, and of registered classes.
int CountControls()
{
    return int(gControls.size());
}
int CountClasses()
{
    return int(gClasses.size());
}
} // namespace SolvaneControls
