// Windows: an in-process window server. A window is a 32-bit port (QuickDraw.h) with a place on a
// virtual desktop (global coordinates), a title, a class and attributes, visibility, alpha, a place
// in the z-order, an optional window group and an event target (Events.h).
//
// Geometry. The content rectangle is the port: local 0,0 is its top-left and the port's window
// position is its global top-left. Document and movable-modal windows have a 22-pixel title bar
// above the content (structure = content plus the bar); the other classes, and custom windows
// whatever their class, have no frame.
//
// Updates. InvalWindowRect collects an invalid area; event loops send kEventWindowUpdate to every
// visible window that has one (SolvaneUpdateWindows), after the window definition of a custom
// window has drawn its frame. Showing a window invalidates it.
//
// Disposal. DisposeWindow called while an event for that window is being dispatched hides the window
// at once and disposes it when the dispatch unwinds. Disposing sends kEventWindowClosed first.
// UI thread only.
#pragma once

#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/QuickDraw.h"

using WindowClass = UInt32;
enum : WindowClass {
    kAlertWindowClass = 1,
    kMovableAlertWindowClass = 2,
    kModalWindowClass = 3,
    kMovableModalWindowClass = 4,
    kFloatingWindowClass = 5,
    kDocumentWindowClass = 6,
    kUtilityWindowClass = 8,
    kHelpWindowClass = 10,
    kSheetWindowClass = 11,
    kToolbarWindowClass = 12,
    kPlainWindowClass = 13,
    kOverlayWindowClass = 14,
    kSimpleWindowClass = 18,
};

using WindowAttributes = UInt32;
enum : WindowAttributes {
    kWindowNoAttributes = 0,
    kWindowCloseBoxAttribute = 1u << 0,
    kWindowHorizontalZoomAttribute = 1u << 1,
    kWindowVerticalZoomAttribute = 1u << 2,
    kWindowCollapseBoxAttribute = 1u << 3,
    kWindowResizableAttribute = 1u << 4,
    kWindowNoActivatesAttribute = 1u << 17,
    kWindowOpaqueForEventsAttribute = 1u << 18,
    kWindowCompositingAttribute = 1u << 19,
    kWindowStandardHandlerAttribute = 1u << 25,
    kWindowIgnoreClicksAttribute = 1u << 29,
};

using WindowRegionCode = UInt16;
enum : WindowRegionCode {
    kWindowTitleBarRgn = 0,
    kWindowTitleTextRgn = 1,
    kWindowCloseBoxRgn = 2,
    kWindowZoomBoxRgn = 3,
    kWindowDragRgn = 5,
    kWindowGrowRgn = 6,
    kWindowCollapseBoxRgn = 7,
    kWindowStructureRgn = 32,
    kWindowContentRgn = 33,
    kWindowUpdateRgn = 34,
};

// Window definition procedures (custom windows). The parameter is pointer-wide: a hit test passes
// the point (v in the low 16 bits, h in the next 16), get-features and get-region pass pointers.
// A definition works in the window's local coordinates: the window's port is current while it is
// asked, hit-test points are local to the window, and the regions it returns for get-region (8) are
// in the port's coordinates (its bounds). The window server asks it for the structure region and
// uses that shape for hit testing and for what the desktop shows; a definition that answers
// get-region with an error is taken as its content rectangle.
using WindowDefProcPtr = SInt32 (*)(SInt16 varCode, WindowRef window, SInt16 message, intptr_t param);
using WindowDefUPP = WindowDefProcPtr;
inline WindowDefUPP NewWindowDefUPP(WindowDefProcPtr p)
{
    return p;
}
enum : SInt16 {
    kWindowMsgDraw = 0,
    kWindowMsgHitTest = 1,
    kWindowMsgGetFeatures = 7,
    kWindowMsgGetRegion = 8,
    kWindowMsgDrawInCurrentPort = 11,
};
enum : SInt32 { wNoHit = 0, wInContent = 1, wInDrag = 2 };
enum : OSStatus { errWindowRegionCodeInvalid = -30593 };
struct GetWindowRegionRec {
    RgnHandle winRgn;
    WindowRegionCode regionCode;
};
enum : UInt32 { kWindowDefProcPtr = 1 };
struct WindowDefSpec {
    UInt32 defType;
    union {
        WindowDefUPP defProc;
    } u;
};

// Part codes of FindWindow.
enum : SInt16 { inDesk = 0, inContent = 3, inDrag = 4, inGoAway = 6 };

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow);
// The definition is asked for its features when made, draws the frame before each update, and
// answers hit tests (FindWindow) and the structure and content regions.
OSStatus CreateCustomWindow(const WindowDefSpec* def, WindowClass windowClass, WindowAttributes attributes,
                            const Rect* contentBounds, WindowRef* outWindow);
void DisposeWindow(WindowRef window);
Boolean IsValidWindowPtr(WindowRef window);

CGrafPtr GetWindowPort(WindowRef window);
void SetPortWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
EventTargetRef GetWindowEventTarget(WindowRef window);
OSStatus InstallWindowEventHandler(WindowRef window, EventHandlerUPP handler, UInt32 numTypes,
                                   const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
// Brings the window (and, with kWindowGroupAttrLayerTogether, its group) to the front and makes it
// the active window: kEventWindowDeactivated to the previous one, kEventWindowActivated to it.
// Windows with kWindowNoActivatesAttribute come to the front but never become active.
void SelectWindow(WindowRef window);
void BringToFront(WindowRef window);
void SendBehind(WindowRef window, WindowRef behindWindow); // null: to the back
WindowRef FrontWindow();                                   // front visible window
WindowRef ActiveWindow();                                  // null when none is active
Boolean IsWindowActive(WindowRef window);
WindowRef GetNextWindow(WindowRef window); // behind it in the z-order (visible or not)

void MoveWindow(WindowRef window, SInt16 hGlobal, SInt16 vGlobal, Boolean front);
void SizeWindow(WindowRef window, SInt16 width, SInt16 height, Boolean update);
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* bounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds);
void SetWTitle(WindowRef window, ConstStr255Param title);
void GetWTitle(WindowRef window, Str255 title);
OSStatus SetWindowAlpha(WindowRef window, float alpha);
OSStatus GetWindowAlpha(WindowRef window, float* alpha);
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes set, WindowAttributes clear);
void SetWRefCon(WindowRef window, intptr_t data);
intptr_t GetWRefCon(WindowRef window);

// A region of the window in global coordinates: the structure (32) and content (33) regions, the
// update region (34, what is invalid) and, for custom windows, whatever the definition answers for the
// other codes (title bar 0, close box 2, drag 5, ...; empty for standard windows here).
// errWindowRegionCodeInvalid for a code the definition refuses.
OSStatus GetWindowRegion(WindowRef window, WindowRegionCode code, RgnHandle region);

// Part of the window (and the window) at a global point: the front visible window that holds it,
// skipping windows that ignore clicks. Custom windows answer through their definition.
SInt16 FindWindow(Point globalPoint, WindowRef* outWindow);

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds); // local coordinates
OSStatus InvalWindowRgn(WindowRef window, RgnHandle region);
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds);
// The invalid area's bounding box in local coordinates; false when nothing is invalid.
bool SolvaneGetInvalidRect(WindowRef window, Rect* bounds);
// Sends an update to every visible window with an invalid area (front to back); returns how many.
int SolvaneUpdateWindows();

// ---- Window groups (z-order hints) ----------------------------------------------------------------
struct OpaqueWindowGroupRef;
using WindowGroupRef = OpaqueWindowGroupRef*;
using WindowGroupAttributes = UInt32;
enum : WindowGroupAttributes {
    kWindowGroupAttrSelectAsLayer = 1,
    kWindowGroupAttrMoveTogether = 2,
    kWindowGroupAttrLayerTogether = 4,
    kWindowGroupAttrSharedActivation = 8,
};
OSStatus CreateWindowGroup(WindowGroupAttributes attributes, WindowGroupRef* outGroup);
OSStatus RetainWindowGroup(WindowGroupRef group);
// Frees the group at the last release; its windows leave it.
OSStatus ReleaseWindowGroup(WindowGroupRef group);
OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group); // null: no group
WindowGroupRef GetWindowGroup(WindowRef window);
OSStatus SetWindowGroupParent(WindowGroupRef group, WindowGroupRef parent);
WindowGroupRef GetWindowGroupParent(WindowGroupRef group);
WindowGroupRef GetWindowGroupOfClass(WindowClass windowClass); // one shared group per class
OSStatus GetWindowGroupAttributes(WindowGroupRef group, WindowGroupAttributes* outAttributes);
UInt32 CountWindowGroupContents(WindowGroupRef group);

// ---- The desktop ----------------------------------------------------------------------------------
// Composes the visible windows, back to front with their alpha, into the port over `area` (global
// coordinates; the port's top-left pixel shows area's top-left). For snapshots of what a user sees.
void SolvaneComposeDesktop(CGrafPtr port, const Rect* area);
// Number of live windows (tests check that nothing leaks).
int SolvaneCountWindows();
