// Drag Manager: drags of items with typed flavours, and per-window tracking and receive handlers.
//
// A drag passes over windows; each window's tracking handlers get, in order, enter handler (1) and
// enter window (2) when the drag comes in, in window (3) at every position inside it, and leave window
// (4) and leave handler (5) when it goes out. When the drag is dropped on a window, its tracking
// handlers get leave window (4), then its receive handlers run in the order they were installed until
// one returns noErr, then the tracking handlers get leave handler (5). During a drag the mouse
// (GetMouse, Button) follows the drag.
//
// Drags here come from scripts: a test or a host builds one (NewFileDrag for files) and moves it along
// global points with RunDrag. On a real display the files come from XDND as text/uri-list;
// URIListToPaths turns such a list into paths with the rules an outside input needs. Files travel as
// the 'hfs ' flavour (HFSFlavor, 80 bytes: type, creator, Finder flags, FSSpec at offset 10).
// UI thread only.
#pragma once

#include "platform/toolbox/Files.h"
#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/ui/QuickDraw.h"

#include <string>
#include <vector>

struct OpaqueDragRef;
using DragRef = OpaqueDragRef*;
using DragItemRef = UInt32;
using FlavorType = OSType;
using FlavorFlags = UInt32;
using DragTrackingMessage = SInt16;

enum : OSErr {
    badDragRefErr = -1850,
    badDragItemErr = -1851,
    badDragFlavorErr = -1852,
    duplicateFlavorErr = -1853,
    cantGetFlavorErr = -1854,
    duplicateHandlerErr = -1855,
    handlerNotFoundErr = -1856,
    dragNotAcceptedErr = -1857,
};

enum : DragTrackingMessage {
    kDragTrackingEnterHandler = 1,
    kDragTrackingEnterWindow = 2,
    kDragTrackingInWindow = 3,
    kDragTrackingLeaveWindow = 4,
    kDragTrackingLeaveHandler = 5,
};

enum : FlavorType {
    kDragFlavorTypeHFS = FourCC("hfs "),
    kDragFlavorTypePromiseHFS = FourCC("phfs"),
    flavorTypeHFS = FourCC("hfs "),
    flavorTypePromiseHFS = FourCC("phfs"),
    kScrapFlavorTypeText = FourCC("TEXT"),
};

#pragma pack(push, 2)
struct HFSFlavor {
    OSType fileType;
    OSType fileCreator;
    UInt16 fdFlags;
    FSSpec fileSpec;
};
#pragma pack(pop)
static_assert(sizeof(HFSFlavor) == 80);

using DragTrackingHandlerProcPtr = OSErr (*)(DragTrackingMessage message, WindowRef window, void* refCon,
                                             DragRef drag);
using DragReceiveHandlerProcPtr = OSErr (*)(WindowRef window, void* refCon, DragRef drag);
using DragTrackingHandlerUPP = DragTrackingHandlerProcPtr;
using DragReceiveHandlerUPP = DragReceiveHandlerProcPtr;
inline DragTrackingHandlerUPP NewDragTrackingHandlerUPP(DragTrackingHandlerProcPtr p)
{
    return p;
}
inline DragReceiveHandlerUPP NewDragReceiveHandlerUPP(DragReceiveHandlerProcPtr p)
{
    return p;
}
inline void DisposeDragTrackingHandlerUPP(DragTrackingHandlerUPP) {}
inline void DisposeDragReceiveHandlerUPP(DragReceiveHandlerUPP) {}

// Handlers: one per (procedure, window); installing it again gives duplicateHandlerErr, removing one
// that is not installed handlerNotFoundErr. A null window is not accepted (paramErr).
OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon);
OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon);
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window);
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window);

// Drags and their items. Items are numbered by the reference the caller gives; flavours of an item in
// the order they were added.
OSErr NewDrag(DragRef* drag);
OSErr DisposeDrag(DragRef drag);
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data, Size size,
                        FlavorFlags flags);
OSErr CountDragItems(DragRef drag, UInt16* numItems);
OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* item); // index 1..count
OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* numFlavors);
OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* type); // index 1..count
OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* dataSize);
// Copies up to *dataSize bytes from offset; *dataSize receives the bytes copied.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* data, Size* dataSize,
                    UInt32 offset);
// The drag's mouse in global coordinates (pinned = mouse here).
OSErr GetDragMouse(DragRef drag, Point* mouse, Point* globalPinnedMouse);

namespace SolvaneDrag
{
// A drag of files: item i (1-based) carries an 'hfs ' flavour naming paths[i-1]. The error of the
// first path that cannot be named (fnfErr when it does not exist, bdNamErr when it is too long or its
// name cannot be expressed).
OSErr NewFileDrag(const std::vector<std::string>& paths, DragRef* drag);
// Moves the drag over the global points in order, calling the tracking handlers of the windows it
// enters, passes and leaves, then drops it on the window under the last point. The result of the drop:
// the first receive handler's noErr, else the last receive handler's error, dragNotAcceptedErr when the
// window has none, or when the drop is on no window.
OSErr RunDrag(DragRef drag, const Point* path, size_t count);
// The paths of an XDND text/uri-list (lines separated by CR LF or LF; lines starting with '#' are
// comments). Only file: URIs are taken ("file:///path" or "file://localhost/path"); other schemes and
// remote hosts are skipped. Each path is percent-decoded; a decoded NUL, a malformed escape, or a path
// of more than 1023 bytes fails the whole list (paramErr, or bdNamErr for the length) rather than
// being cut or skipped, since a cut path can name another file. noErr with the paths in list order.
OSErr URIListToPaths(const char* uriList, size_t length, std::vector<std::string>* paths);
// Number of live drags (tests check that nothing leaks).
int CountDrags();
} // namespace SolvaneDrag
