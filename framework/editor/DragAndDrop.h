// Dropping files onto controls of an editor panel (the Drennic waveform display loads a sound file so).
//
// One DropServer per window that holds drop targets installs the window's drag tracking and receive
// handlers and routes the drag to the DropZone under the mouse; every server lives in the one
// process-wide DropServerList of the deliverable (sDropServerList, made on first need). A server dies
// with its last zone, the list with its last server. A zone remembers the server it registered with
// and leaves that one when it is destroyed; a zone that leaves during a drag is no longer the server's
// current zone, so nothing calls it afterwards. DragItem and DragItemList are read-only views of one
// drag. UI thread only: the Drag Manager runs the handlers during the user's drag, between idles.
#pragma once

#include <vector>

#include "framework/core/Transceiver.h"
#include "framework/editor/PellanControl.h"
#include "platform/toolbox/ui/Drag.h"

class DragItem : public Transceiver
{
public:
    // Reads the item's flavour types in the drag's order, stopping at the first error.
    DragItem(DragRef drag, DragItemRef itemRef);
    int32_t NumFlavors() const { return int32_t(fFlavors.size()); }
    FlavorType Flavor(int32_t i) const; // 0-based; 0 outside
    bool HasFlavor(FlavorType type) const;
    Size FlavorSize(FlavorType type) const; // 0 on error
    // size in: the buffer's size; out: the bytes read. The Drag Manager's result.
    OSErr FlavorData(FlavorType type, void* buffer, Size& size) const;
    DragItemRef GetItemRef() const { return fItemRef; }

private:
    DragItemRef fItemRef;
    DragRef fDrag;
    std::vector<FlavorType> fFlavors;
};

class DragItemList : public Transceiver
{
public:
    explicit DragItemList(DragRef drag);
    ~DragItemList() override;
    DragItemList(const DragItemList&) = delete;
    DragItemList& operator=(const DragItemList&) = delete;
    int32_t NumItems() const { return int32_t(fItems.size()); }
    DragItem* Item(int32_t i) const; // 0-based; null outside

private:
    std::vector<DragItem*> fItems;
};

class DropZone;
class DropServerList;

class DropServer : public Transceiver
{
public:
    DropServer(DropServerList* list, WindowRef window);
    ~DropServer() override; // removes the handlers, then leaves the list

    void Add(DropZone* zone);
    // Takes the zone out (it stops being the current zone) and deletes this server when no zone is
    // left. The caller must not use the server afterwards.
    void Remove(DropZone* zone);

    OSErr DragTracker(DragTrackingMessage message, WindowRef window, DragRef drag);
    OSErr DragReceiver(WindowRef window, DragRef drag);
    static OSErr SDragTracker(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag);
    static OSErr SDragReceiver(WindowRef window, void* refCon, DragRef drag);

    WindowRef GetWindow() const { return fWindow; }
    DropZone* GetCurrentZone() const { return fCurrent; }
    int32_t CountZones() const { return int32_t(fZones.size()); }
    uint32_t GetID() const { return fID; }

private:
    DropZone* ZoneUnderMouse() const;

    DragTrackingHandlerUPP fTrackingUPP = nullptr;
    DragReceiveHandlerUPP fReceiveUPP = nullptr;
    std::vector<DropZone*> fZones; // not owned, in order of addition
    WindowRef fWindow;
    DropZone* fCurrent = nullptr;
    DropServerList* fList;
    uint32_t fID;
    bool fTrackingInstalled = false;
    bool fReceiveInstalled = false;
};

class DropServerList : public Transceiver
{
public:
    // The window's server, made (with the list) when it has none.
    static DropServer* SGetDropServer(WindowRef window);
    // The list, or null while no server exists.
    static DropServerList* Get() { return sDropServerList; }
    // Takes the server out; the list deletes itself with its last server.
    void Remove(DropServer* server);
    int32_t CountServers() const { return int32_t(fServers.size()); }

private:
    std::vector<DropServer*> fServers; // owned
    std::vector<WindowRef> fWindows;   // the window of each server
    static DropServerList* sDropServerList;
};

// Servers made so far in this deliverable (gID): each takes the next number.
extern uint32_t gID;

class DropZone : public PellanControl
{
public:
    DropZone();
    ~DropZone() override; // leaves its server

    int16_t ParseExtraParams(char* extra) override;
    void Idle() override; // draws the zone when it asked for it (Update)
    virtual OSErr DragReceiver(DragItemList* items) = 0;
    virtual void Update();
    // Messages 4 (the drag came over the zone) and 5 (it left) highlight and unhighlight an acceptable
    // drag, then Update; anything else, or a drag with no accepted flavour, changes nothing.
    virtual OSErr DragTracker(int16_t message, DragItemList* items);

    // Registers with the server of the panel's window (once).
    void Register();
    bool MatchedFlavor(DragItem* item) const;
    // The POSIX path of an item's 'hfs ' flavour of exactly 80 bytes into path (kSolvanePathMax bytes,
    // NUL included; a longer path fails, never cut). Nonzero and path untouched otherwise.
    OSErr DragItem2Path(DragItem* item, char* path);

    bool IsHighlighted() const { return fHighlighted; }
    DropServer* GetServer() const { return fServer; }
    // The server forgets the zone (called by a server that goes away first).
    void ForgetServer() { fServer = nullptr; }

protected:
    bool fHighlighted = false;
    bool fParsed = true;
    bool fNeedsRedraw = false;
    std::vector<FlavorType> fAccepted;
    DropServer* fServer = nullptr;
};
