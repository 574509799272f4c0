// Controls: the HIToolbox control tree of a window, custom controls of registered toolbox object
// classes, embedding, and the routing of 'cntl' events to them.
//
// The tree. Every window that holds controls has one root control (CreateRootControl) covering its
// port; every other control is embedded in a container (the root, a user pane, or any control made
// with kControlSupportsEmbedding) and is disposed with it. Bounds are in the window's local
// coordinates (the port's portRect, whatever origin a drawer sets meanwhile).
//
// Custom controls. A toolbox object class (RegisterToolboxObjectClass) names a handler and the
// event kinds it takes; a control made from the class (CreateCustomControl) gets that handler on its
// own event target. The class ID is a string; registering an ID twice is an error. A class can be
// unregistered only when no control of it is alive.
//
// Events. A control's event target has its window's target as parent. The toolbox sends the control
// events of class 'cntl' itself:
//   - kEventControlDraw (4) by Draw1Control/DrawControls, a container before what it embeds, and when
//     the window draws its content (kEventWindowDrawContent) once a root control exists;
//   - kEventControlClick (13) by HandleControlClick, and when a click lands in the window's content:
//     the deepest visible control under the mouse gets it, with 'mloc' (typeQDPoint, global
//     coordinates) and 'kmod' (typeUInt32, modifiers);
//   - kEventControlContextualMenuClick (12) by HandleControlContextualMenuClick, and for a content
//     click made with the control key held;
//   - every event carries the control as its direct object ('----', typeControlRef).
// A handler returns eventNotHandledErr (-9874) to leave the event to the next handler in the chain.
//
// Controls belong to the UI thread. A control must not be disposed from inside its own handler.
#pragma once

#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/ui/Windows.h"

struct OpaqueControlRef;
using ControlRef = OpaqueControlRef*;
using ControlHandle = ControlRef;
struct OpaqueToolboxObjectClassRef;
using ToolboxObjectClassRef = OpaqueToolboxObjectClassRef*;
using ControlPartCode = SInt16;
using Collection = void*;

// errUnknownControl (-30584) comes from MacTypes.h.
constexpr OSStatus errRootAlreadyExists = -30595;
constexpr OSStatus errNoRootControl = -30600;
constexpr OSStatus errControlIsNotEmbedder = -30590;
constexpr OSStatus errInvalidWindowRef = -5600;
constexpr OSStatus toolboxObjectClassAlreadyRegisteredErr =
    -22080;                                                  // our own value: a class of that ID exists
constexpr OSStatus toolboxObjectClassStillInUseErr = -22081; // our own value: controls of it are alive

enum : UInt32 {
    kEventControlHit = 1,
    kEventControlHitTest = 3,
    kEventControlDraw = 4,
    kEventControlContextualMenuClick = 12,
    kEventControlClick = 13,
    kEventControlTrack = 51,
};
enum : EventParamName { kEventParamControlPart = FourCC("cprt") };
enum : EventParamType { typeControlPartCode = FourCC("cprt") };

enum : ControlPartCode { kControlNoPart = 0, kControlIndicatorPart = 129 };

// Control features (CreateUserPaneControl).
enum : UInt32 { kControlSupportsEmbedding = 1u << 1 };

enum : UInt32 { kControlDefProcPtr = 0, kControlDefObjectClass = 1 };
struct ControlDefSpec {
    UInt32 defType;
    union {
        ToolboxObjectClassRef classRef;
    } u;
};

// ---- Toolbox object classes --------------------------------------------------------------------
// baseClass is accepted for shape only: classes here have no base (null expected).
OSStatus RegisterToolboxObjectClass(CFStringRef classID, ToolboxObjectClassRef baseClass, UInt32 numEvents,
                                    const EventTypeSpec* eventList, EventHandlerUPP eventHandler,
                                    void* eventHandlerData, ToolboxObjectClassRef* outClassRef);
OSStatus UnregisterToolboxObjectClass(ToolboxObjectClassRef classRef);

// ---- The tree -----------------------------------------------------------------------------------
OSStatus CreateRootControl(WindowRef window, ControlRef* outControl);
OSStatus GetRootControl(WindowRef window, ControlRef* outControl);
// A plain container (it draws nothing; kControlSupportsEmbedding is implied), embedded in the root.
OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features, ControlRef* outControl);
// A control of the class in def, embedded in the window's root control (made when missing).
OSStatus CreateCustomControl(WindowRef owningWindow, const Rect* bounds, const ControlDefSpec* def,
                             Collection initData, ControlRef* outControl);
// Moves inControl (and what it embeds) into inContainer, which must be in the same window.
OSStatus EmbedControl(ControlRef inControl, ControlRef inContainer);
OSStatus GetSuperControl(ControlRef control, ControlRef* outParent);
OSStatus CountSubControls(ControlRef control, UInt16* outNumChildren);
OSStatus GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSubControl); // 1-based
// Disposes the control and everything it embeds (embedded first).
void DisposeControl(ControlRef control);
Boolean IsValidControlHandle(ControlRef control);

// ---- Attributes ---------------------------------------------------------------------------------
void SizeControl(ControlRef control, SInt16 width, SInt16 height);
void MoveControl(ControlRef control, SInt16 h, SInt16 v); // top-left to (h, v), embedded controls follow
Rect* GetControlBounds(ControlRef control, Rect* bounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
// The reference is pointer-wide here (the original's 32-bit SInt32 cannot hold a pointer).
void SetControlReference(ControlRef control, intptr_t data);
intptr_t GetControlReference(ControlRef control);
WindowRef GetControlOwner(ControlRef control);
EventTargetRef GetControlEventTarget(ControlRef control);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
Boolean IsControlVisible(ControlRef control);

// ---- Drawing and clicks -------------------------------------------------------------------------
// Sends kEventControlDraw to the control, then to what it embeds, with the window's port current.
void Draw1Control(ControlRef control);
void DrawControls(WindowRef window);
// The deepest visible control under a point in the window's local coordinates (null when none).
ControlRef FindControlUnderMouse(Point inWhere, WindowRef inWindow, ControlPartCode* outPart);
// Sends kEventControlClick; returns the part the handler stored in kEventParamControlPart, or
// kControlIndicatorPart when it handled the click without one, kControlNoPart when unhandled.
// inWhere is local to the control's window. The action procedure is accepted for shape and not called.
ControlPartCode HandleControlClick(ControlRef control, Point inWhere, EventModifiers modifiers,
                                   void* inAction);
OSStatus HandleControlContextualMenuClick(ControlRef control, Point inWhere, Boolean* outMenuDisplayed);

namespace SolvaneControls
{
// Live controls and registered classes of this module (tests check that nothing leaks).
int CountControls();
int CountClasses();
} // namespace SolvaneControls
