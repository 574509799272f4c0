/*
 * Connects a window's Drag Manager tracking and receive handlers to the rectangular DropZones in
 * that window. DropServerList keeps one DropServer per window, made on first request. Each server
 * installs both handlers with itself as refCon, finds the zone under the mouse by its frame, and
 * forwards tracking and receive calls together with a DragItemList that records each item's flavor
 * types. Lifetime follows emptiness: a server deletes itself when its last zone leaves, and the
 * list deletes itself when its last server goes, clearing sDropServerList so the next request
 * builds a new list.
 */
#include "framework/editor/DragAndDrop.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/StackSavers.h"

#include <algorithm>
#include <cstring>

// Each new server takes the next value as its fID, starting at 0.
uint32_t gID = 0;
DropServerList* DropServerList::sDropServerList = nullptr;

// ---- DragItem, DragItemList --------------------------------------------------------------------

DragItem::DragItem(DragRef drag, DragItemRef itemRef) : fItemRef(itemRef), fDrag(drag)
{
    UInt16 count = 0;
    // When counting fails the item has no flavors; a failing index stops the scan and keeps the
    // types read before it.
    if (CountDragItemFlavors(drag, itemRef, &count) != noErr) return;
    for (UInt16 i = 1; i <= count; ++i) {
        FlavorType type = 0;
        if (GetFlavorType(drag, itemRef, i, &type) != noErr) break;
        fFlavors.push_back(type);
    }
}

FlavorType DragItem::Flavor(int32_t i) const
{
    return i >= 0 && size_t(i) < fFlavors.size() ? fFlavors[size_t(i)] : 0;
}

bool DragItem::HasFlavor(FlavorType type) const
{
    return std::find(fFlavors.begin(), fFlavors.end(), type) != fFlavors.end();
}

Size DragItem::FlavorSize(FlavorType type) const
{
    Size size = 0;
    // 0 when the size cannot be read, the same as an empty flavor.
    return GetFlavorDataSize(fDrag, fItemRef, type, &size) == noErr ? size : 0;
}

OSErr DragItem::FlavorData(FlavorType type, void* buffer, Size& size) const
{
    // size goes in as the buffer's capacity and comes back as the number of bytes copied.
    return GetFlavorData(fDrag, fItemRef, type, buffer, &size, 0);
}

DragItemList::DragItemList(DragRef drag)
{
    UInt16 count = 0;
    if (CountDragItems(drag, &count) != noErr) return;
    for (UInt16 i = 1; i <= count; ++i) {
        DragItemRef ref = 0;
        if (GetDragItemReferenceNumber(drag, i, &ref) != noErr) break;
        // The list owns these items and deletes them in its destructor.
        fItems.push_back(new DragItem(drag, ref));
    }
}

DragItemList::~DragItemList()
{
    for (DragItem* item : fItems)
        delete item;
}

DragItem* DragItemList::Item(int32_t i) const
{
    return i >= 0 && size_t(i) < fItems.size() ? fItems[size_t(i)] : nullptr;
}

// ---- DropServer -----------------------------------------------------------------------------------

DropServer::DropServer(DropServerList* list, WindowRef window) : fWindow(window), fList(list), fID(gID++)
{
    fTrackingUPP = NewDragTrackingHandlerUPP(SDragTracker);
    fReceiveUPP = NewDragReceiveHandlerUPP(SDragReceiver);
    fTrackingInstalled = InstallTrackingHandler(fTrackingUPP, window, this) == noErr;
    // The receive handler is installed only after tracking succeeds; the destructor removes each
    // handler only if it was installed.
    if (fTrackingInstalled) fReceiveInstalled = InstallReceiveHandler(fReceiveUPP, window, this) == noErr;
}

DropServer::~DropServer()
{
    if (fTrackingInstalled) RemoveTrackingHandler(fTrackingUPP, fWindow);
    if (fReceiveInstalled) RemoveReceiveHandler(fReceiveUPP, fWindow);
    DisposeDragTrackingHandlerUPP(fTrackingUPP);
    DisposeDragReceiveHandlerUPP(fReceiveUPP);
    // Zones forget the server first, so their later destruction never calls Remove on this deleted
    // server.
    for (DropZone* zone : fZones)
        zone->ForgetServer();
    // Remove may delete the list itself when this was its last server.
    if (fList) fList->Remove(this);
}

void DropServer::Add(DropZone* zone)
{
    // Null and duplicate zones are ignored.
    if (zone && std::find(fZones.begin(), fZones.end(), zone) == fZones.end()) fZones.push_back(zone);
}

void DropServer::Remove(DropZone* zone)
{
    fZones.erase(std::remove(fZones.begin(), fZones.end(), zone), fZones.end());
    if (fCurrent == zone) fCurrent = nullptr;
    // The server deletes itself here, so a caller must not use it after removing the last zone.
    if (fZones.empty()) delete this;
}

DropZone* DropServer::ZoneUnderMouse() const
{
    Point where{0, 0};
    {
        // GetMouse answers in the current port's coordinates; the inner block limits the StPort to
        // this one call.
        StPort port(fWindow);
        GetMouse(&where);
    }
    for (DropZone* zone : fZones) {
        Rect frame;
        zone->GetFrame(&frame);
        // Zones are tested in the order they were added, so the first one added wins where frames
        // overlap.
        if (PtInRect(where, &frame)) return zone;
    }
    return nullptr;
}

OSErr DropServer::DragTracker(DragTrackingMessage message, WindowRef, DragRef drag)
{
    DragItemList items(drag);
    if (message == kDragTrackingInWindow && !fZones.empty()) {
        DropZone* found = ZoneUnderMouse();
        if (found) {
            DropZone* previous = fCurrent;
            fCurrent = found;
            // Moving from zone A to zone B sends A kDragTrackingLeaveHandler (unhighlight) and B
            // kDragTrackingLeaveWindow, which DropZone::DragTracker treats as highlight.
            if (previous && previous != found) previous->DragTracker(kDragTrackingLeaveHandler, &items);
            found->DragTracker(kDragTrackingLeaveWindow, &items);
            return noErr;
        }
        if (DropZone* previous = fCurrent) {
            fCurrent = nullptr;
            previous->DragTracker(kDragTrackingLeaveHandler, &items);
        }
    } else if (message == kDragTrackingLeaveHandler) {
        if (DropZone* previous = fCurrent) {
            fCurrent = nullptr;
            previous->DragTracker(kDragTrackingLeaveHandler, &items);
        }
    } else if (message == kDragTrackingEnterHandler) {
        // Entering resets fCurrent, so the first in-window message treats the zone under the mouse
        // as new.
        fCurrent = nullptr;
    }
    // Every path except a zone found under the mouse ends here.
    return handlerNotFoundErr;
}

OSErr DropServer::DragReceiver(WindowRef, DragRef drag)
{
    DropZone* zone = fZones.empty() ? nullptr : ZoneUnderMouse();
    if (!zone) return badDragFlavorErr;
    DragItemList items(drag);
    zone->DragReceiver(&items); // may delete the zone and this server: nothing is touched afterwards
    return noErr;
}

OSErr DropServer::SDragTracker(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag)
{
    auto* server = static_cast<DropServer*>(refCon);
    // A null refCon gives the same error as a drag over no zone.
    return server ? server->DragTracker(message, window, drag) : OSErr(handlerNotFoundErr);
}

OSErr DropServer::SDragReceiver(WindowRef window, void* refCon, DragRef drag)
{
    auto* server = static_cast<DropServer*>(refCon);
    return server ? server->DragReceiver(window, drag) : OSErr(badDragFlavorErr);
}

// ---- DropServerList -----------------------------------------------------------------------------

DropServer* DropServerList::SGetDropServer(WindowRef window)
{
    if (!sDropServerList) sDropServerList = new DropServerList;
    DropServerList* list = sDropServerList;
    // Searched from the newest entry backwards.
    for (size_t i = list->fWindows.size(); i-- > 0;)
        if (list->fWindows[i] == window) return list->fServers[i];
    auto* server = new DropServer(list, window);
    list->fServers.push_back(server);
    list->fWindows.push_back(window);
    return server;
}

void DropServerList::Remove(DropServer* server)
{
    for (size_t i = 0; i < fServers.size(); ++i) {
        if (fServers[i] != server) continue;
        // fServers and fWindows are parallel, so both are erased at the same index to stay
        // aligned.
        fServers.erase(fServers.begin() + long(i));
        fWindows.erase(fWindows.begin() + long(i));
        break;
    }
    if (fServers.empty()) {
        // The static pointer is cleared before the delete, so SGetDropServer makes a new list next
        // time.
        if (sDropServerList == this) sDropServerList = nullptr;
        delete this;
    }
}

// ---- DropZone -------------------------------------------------------------------------------------

DropZone::DropZone()
{
    fAccepted = {kDragFlavorTypeHFS, kDragFlavorTypePromiseHFS};
}

DropZone::~DropZone()
{
    // fServer is cleared before Remove, which may delete the server and, through it, the list.
    if (DropServer* server = fServer) {
        fServer = nullptr;
        server->Remove(this);
    }
}

int16_t DropZone::ParseExtraParams(char*)
{
    // The text is not read; parsing only resets the flags and the accepted flavors.
    fNeedsRedraw = false;
    fParsed = true;
    fAccepted = {kDragFlavorTypeHFS, kDragFlavorTypePromiseHFS};
    return 0;
}

void DropZone::Idle()
{
    // Redraws are deferred: Update only marks the zone, and the next Idle draws it once.
    if (!fNeedsRedraw) return;
    fNeedsRedraw = false;
    Draw();
}

void DropZone::Update()
{
    fNeedsRedraw = true;
}

void DropZone::Register()
{
    // A zone registers at most once and needs a panel whose port belongs to a window.
    if (fServer || !fPanel) return;
    WindowRef window = GetWindowFromPort(fPanel->GetWindow());
    if (!window) return;
    fServer = DropServerList::SGetDropServer(window);
    fServer->Add(this);
}

bool DropZone::MatchedFlavor(DragItem* item) const
{
    if (!item) return false;
    for (int32_t i = 0; i < item->NumFlavors(); ++i)
        if (std::find(fAccepted.begin(), fAccepted.end(), item->Flavor(i)) != fAccepted.end()) return true;
    return false;
}

OSErr DropZone::DragTracker(int16_t message, DragItemList* items)
{
    bool acceptable = false;
    // The loop stops at the first item with an accepted flavor; when no item has one, the message
    // is ignored and the highlight stays as it is.
    for (int32_t i = 0; items && i < items->NumItems() && !acceptable; ++i)
        acceptable = MatchedFlavor(items->Item(i));
    if (!acceptable) return noErr;
    if (message == kDragTrackingLeaveWindow) {
        fHighlighted = true;
        Update();
    } else if (message == kDragTrackingLeaveHandler) {
        fHighlighted = false;
        Update();
    }
    return noErr;
}

OSErr DropZone::DragItem2Path(DragItem* item, char* path)
{
    // Only an HFS flavor of exactly sizeof(HFSFlavor) is converted; an item that carries only
    // kDragFlavorTypePromiseHFS gives paramErr.
    if (!item || !path || item->FlavorSize(kDragFlavorTypeHFS) != Size(sizeof(HFSFlavor))) return paramErr;
    HFSFlavor flavor;
    Size size = sizeof flavor;
    OSErr err = item->FlavorData(kDragFlavorTypeHFS, &flavor, size);
    if (err != noErr) return err;
    if (size != Size(sizeof flavor)) return paramErr;
    FSRef ref;
    err = FSpMakeFSRef(&flavor.fileSpec, &ref);
    if (err != noErr) return err;
    char out[kSolvanePathMax];
    // The path is built in a local kSolvanePathMax buffer and copied with its terminator, so path
    // must hold strlen(out)+1 bytes.
    err = FSRefMakePath(&ref, reinterpret_cast<UInt8*>(out), sizeof out);
    if (err == noErr) std::memcpy(path, out, std::strlen(out) + 1);
    return err;
}
