/*
 * Keeps every drag as a heap record listed in a global registry, each holding items keyed by the
 * caller's reference, with flavours copied byte for byte. It also keeps two global handler lists
 * keyed by procedure and window. Each drag entry point first checks the pointer against the
 * registry, so a disposed or foreign DragRef gives badDragRefErr and is never touched. RunDrag
 * walks a scripted path and asks FindWindow which window lies under each point. It sends tracking
 * messages through Track whenever that window changes, then offers the drop to the last window's
 * receive handlers. Handler lists are copied before any call and each entry is checked again,
 * because handlers may install or remove others during the drag.
 */
#include "platform/toolbox/ui/Drag.h"

#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/Windows.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

// One flavour of an item: its type and its own copy of the bytes given to AddDragItemFlavor.
struct Flavor {
    FlavorType type;
    std::vector<uint8_t> data;
};

// An item, found by the caller's reference; its flavours stay in insertion order, which the
// 1-based index of GetFlavorType follows.
struct DragItemRec {
    DragItemRef ref;
    std::vector<Flavor> flavors;
};

// An installed tracking handler; (proc, window) is unique in gTracking, and refCon is passed back
// on each call.
struct TrackingEntry {
    DragTrackingHandlerUPP proc;
    WindowRef window;
    void* refCon;
};

struct ReceiveEntry {
    DragReceiveHandlerUPP proc;
    WindowRef window;
    void* refCon;
};

} // namespace

// The record behind a DragRef; mouse is the last path point RunDrag moved to, in global
// coordinates, and is (0,0) before any run.
struct OpaqueDragRef {
    std::vector<DragItemRec> items;
    Point mouse{0, 0};
};

namespace
{

// Every drag made by NewDrag and not yet disposed; Live searches it and CountDrags reports its
// size.
std::vector<DragRef> gDrags;
// Track calls a window's handlers in this order; erasing keeps the order of the rest.
std::vector<TrackingEntry> gTracking; // in installation order
// Receive handlers in installation order; RunDrag offers a drop to a window's entries in this
// order.
std::vector<ReceiveEntry> gReceive;

// A DragRef is usable only if it is non-null and still registered; the pointer is never
// dereferenced before it is found.
bool Live(DragRef d)
{
    return d && std::find(gDrags.begin(), gDrags.end(), d) != gDrags.end();
}

// Linear search; AddDragItemFlavor creates an item only when this search fails, so references are
// unique and the first match is the only one.
DragItemRec* FindItem(DragRef d, DragItemRef ref)
{
    for (DragItemRec& item : d->items)
        if (item.ref == ref) return &item;
    return nullptr;
}

// Flavour types are unique per item, since AddDragItemFlavor refuses a repeat with
// duplicateFlavorErr.
const Flavor* FindFlavor(const DragItemRec& item, FlavorType type)
{
    for (const Flavor& f : item.flavors)
        if (f.type == type) return &f;
    return nullptr;
}

// The handlers of a window now; each is checked again before it is called, since a handler may
// remove others (a zone deleted during the drag).
std::vector<TrackingEntry> TrackingOf(WindowRef w)
{
    // Entries are copied, not pointed to, so erasing from gTracking during a handler call cannot
    // invalidate this list.
    std::vector<TrackingEntry> out;
    for (const TrackingEntry& e : gTracking)
        if (e.window == w) out.push_back(e);
    return out;
}

// All three fields must match, so a handler removed and reinstalled with another refCon during the
// drag is not called with the old one.
bool StillInstalled(const TrackingEntry& e)
{
    return std::any_of(gTracking.begin(), gTracking.end(), [&](const TrackingEntry& t) {
        return t.proc == e.proc && t.window == e.window && t.refCon == e.refCon;
    });
}

// Each message gets a fresh copy of the window's handlers, so a handler installed while an earlier
// message ran receives the later ones. The window is checked before every call, since a handler
// may close it; once it is gone the rest are skipped.
void Track(WindowRef w, DragRef drag, std::initializer_list<DragTrackingMessage> messages)
{
    for (DragTrackingMessage m : messages)
        for (const TrackingEntry& e : TrackingOf(w))
            if (IsValidWindowPtr(w) && StillInstalled(e)) e.proc(m, w, e.refCon, drag);
}

// The window under a global point, or null unless FindWindow stores one; the part code is dropped.
WindowRef WindowAt(Point p)
{
    WindowRef w = nullptr;
    FindWindow(p, &w);
    return w;
}

// Value of one hex digit in either case, or -1 for anything else; e.g. 'c' gives 12 and 'F' gives
// 15.
int Hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

} // namespace

// ---- Handlers -------------------------------------------------------------------------------------

OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon)
{
    // Duplicates are judged on (proc, window) alone: a second install with another refCon is
    // refused, not updated.
    if (!handler || !window) return paramErr;
    for (const TrackingEntry& e : gTracking)
        if (e.proc == handler && e.window == window) return duplicateHandlerErr;
    gTracking.push_back(TrackingEntry{handler, window, refCon});
    return noErr;
}

OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon)
{
    if (!handler || !window) return paramErr;
    for (const ReceiveEntry& e : gReceive)
        if (e.proc == handler && e.window == window) return duplicateHandlerErr;
    gReceive.push_back(ReceiveEntry{handler, window, refCon});
    return noErr;
}

OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window)
{
    // Erases the single match that install's uniqueness allows; a Track copy that already holds
    // the entry skips it through StillInstalled.
    auto it = std::find_if(gTracking.begin(), gTracking.end(),
                           [&](const TrackingEntry& e) { return e.proc == handler && e.window == window; });
    if (it == gTracking.end()) return handlerNotFoundErr;
    gTracking.erase(it);
    return noErr;
}

OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window)
{
    // RunDrag checks its copy of each receiver against gReceive, so a receiver removed by an
    // earlier one is not called.
    auto it = std::find_if(gReceive.begin(), gReceive.end(),
                           [&](const ReceiveEntry& e) { return e.proc == handler && e.window == window; });
    if (it == gReceive.end()) return handlerNotFoundErr;
    gReceive.erase(it);
    return noErr;
}

// ---- Drags ----------------------------------------------------------------------------------------

OSErr NewDrag(DragRef* drag)
{
    // The drag is registered at once and belongs to the caller until DisposeDrag; CountDrags shows
    // any never disposed.
    if (!drag) return paramErr;
    *drag = new OpaqueDragRef;
    gDrags.push_back(*drag);
    return noErr;
}

OSErr DisposeDrag(DragRef drag)
{
    // The registry is checked first, so disposing twice gives badDragRefErr instead of a second
    // delete.
    if (!Live(drag)) return badDragRefErr;
    gDrags.erase(std::find(gDrags.begin(), gDrags.end(), drag));
    delete drag;
    return noErr;
}

OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data, Size size,
                        FlavorFlags)
{
    if (!Live(drag)) return badDragRefErr;
    // Negative sizes are refused; data may be null only for an empty flavour.
    if (size < 0 || (size > 0 && !data)) return paramErr;
    DragItemRec* rec = FindItem(drag, item);
    // An unknown reference creates the item, so an item's first flavour also fixes its place in
    // the 1-based item order.
    if (!rec) {
        drag->items.push_back(DragItemRec{item, {}});
        // Taken after push_back, because the push may reallocate items.
        rec = &drag->items.back();
    }
    // A type already on the item is refused and its earlier bytes are kept.
    if (FindFlavor(*rec, type)) return duplicateFlavorErr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    rec->flavors.push_back(Flavor{type, std::vector<uint8_t>(bytes, bytes + size)});
    return noErr;
}

OSErr CountDragItems(DragRef drag, UInt16* numItems)
{
    if (!Live(drag)) return badDragRefErr;
    if (!numItems) return paramErr;
    *numItems = UInt16(drag->items.size());
    return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* item)
{
    if (!Live(drag)) return badDragRefErr;
    if (!item) return paramErr;
    // index is 1-based: 1 reads items[0]; 0 and anything past the count are refused.
    if (index < 1 || index > drag->items.size()) return badDragItemErr;
    *item = drag->items[index - 1].ref;
    return noErr;
}

OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* numFlavors)
{
    if (!Live(drag)) return badDragRefErr;
    // An unknown item is reported before a null output pointer; the error returned follows this
    // order of checks.
    const DragItemRec* rec = FindItem(drag, item);
    if (!rec) return badDragItemErr;
    if (!numFlavors) return paramErr;
    *numFlavors = UInt16(rec->flavors.size());
    return noErr;
}

OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* type)
{
    if (!Live(drag)) return badDragRefErr;
    const DragItemRec* rec = FindItem(drag, item);
    if (!rec) return badDragItemErr;
    if (!type) return paramErr;
    // 1-based, as for items.
    if (index < 1 || index > rec->flavors.size()) return badDragFlavorErr;
    *type = rec->flavors[index - 1].type;
    return noErr;
}

OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* dataSize)
{
    if (!Live(drag)) return badDragRefErr;
    const DragItemRec* rec = FindItem(drag, item);
    if (!rec) return badDragItemErr;
    const Flavor* f = FindFlavor(*rec, type);
    if (!f) return badDragFlavorErr;
    if (!dataSize) return paramErr;
    *dataSize = Size(f->data.size());
    return noErr;
}

OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* data, Size* dataSize,
                    UInt32 offset)
{
    if (!Live(drag)) return badDragRefErr;
    const DragItemRec* rec = FindItem(drag, item);
    if (!rec) return badDragItemErr;
    const Flavor* f = FindFlavor(*rec, type);
    if (!f) return badDragFlavorErr;
    // On entry *dataSize is the caller's buffer capacity; a null buffer is allowed only with
    // capacity 0, which copies nothing and returns 0.
    if (!dataSize || *dataSize < 0 || (*dataSize > 0 && !data)) return paramErr;
    // An offset equal to the size is allowed and yields 0 bytes. E.g. an 80-byte flavour, offset
    // 70, capacity 32: n = min(32, 10) = 10, and *dataSize becomes 10.
    if (offset > f->data.size()) return cantGetFlavorErr;
    const size_t n = std::min<size_t>(size_t(*dataSize), f->data.size() - offset);
    if (n) std::memcpy(data, f->data.data() + offset, n);
    *dataSize = Size(n);
    return noErr;
}

OSErr GetDragMouse(DragRef drag, Point* mouse, Point* globalPinnedMouse)
{
    if (!Live(drag)) return badDragRefErr;
    // Either output may be null; both get the same point, since no pinning is done.
    if (mouse) *mouse = drag->mouse;
    if (globalPinnedMouse) *globalPinnedMouse = drag->mouse;
    return noErr;
}

namespace SolvaneDrag
{

OSErr NewFileDrag(const std::vector<std::string>& paths, DragRef* drag)
{
    // Cleared first, so any early error leaves *drag null.
    if (!drag) return paramErr;
    *drag = nullptr;
    std::vector<HFSFlavor> flavors;
    for (const std::string& path : paths) {
        // Every path is checked and converted before the drag exists, so a failing path returns
        // its error with no drag to dispose. An embedded NUL would cut c_str() short and name
        // another file.
        if (path.size() >= kSolvanePathMax || path.find('\0') != std::string::npos) return bdNamErr;
        // Zero-initialised, so fdFlags stays 0; type and creator come from GetFinderTypeOfPath.
        HFSFlavor f{};
        const OSErr err = FSPathMakeFSSpec(path.c_str(), &f.fileSpec);
        if (err != noErr) return err;
        GetFinderTypeOfPath(path.c_str(), &f.fileType, &f.fileCreator);
        flavors.push_back(f);
    }
    NewDrag(drag);
    for (size_t i = 0; i < flavors.size(); ++i)
        AddDragItemFlavor(*drag, DragItemRef(i + 1), kDragFlavorTypeHFS, &flavors[i], sizeof(HFSFlavor), 0);
    return noErr;
}

OSErr RunDrag(DragRef drag, const Point* path, size_t count)
{
    if (!Live(drag)) return badDragRefErr;
    if (!path || count == 0) return paramErr;
    // The caller's button state is restored at the end, while handlers see the button held for the
    // whole drag.
    const bool wasDown = Button();
    SolvaneEvents::SetButton(true);
    WindowRef current = nullptr;
    for (size_t i = 0; i < count; ++i) {
        // The drag's mouse and the event module's mouse both follow the point, so GetDragMouse and
        // GetMouse agree inside handlers.
        drag->mouse = path[i];
        SolvaneEvents::SetMouse(path[i]);
        WindowRef w = WindowAt(path[i]);
        // A change of window, including to or from no window, sends leave messages to the old
        // window if it is still valid, then enter messages to the new one.
        if (w != current) {
            if (current && IsValidWindowPtr(current))
                Track(current, drag, {kDragTrackingLeaveWindow, kDragTrackingLeaveHandler});
            current = w;
            if (current) Track(current, drag, {kDragTrackingEnterHandler, kDragTrackingEnterWindow});
        }
        // Every point sends in-window, including the point that entered; e.g. three points inside
        // one window give enter handler, enter window, then three in-window messages.
        if (current && IsValidWindowPtr(current)) Track(current, drag, {kDragTrackingInWindow});
    }
    // Stays dragNotAcceptedErr when the last point is over no window or that window has no
    // receivers.
    OSErr result = dragNotAcceptedErr;
    if (current && IsValidWindowPtr(current)) {
        Track(current, drag, {kDragTrackingLeaveWindow});
        // Receivers are copied so handlers may change gReceive; each copy is checked against the
        // live list before it is called.
        std::vector<ReceiveEntry> receivers;
        for (const ReceiveEntry& e : gReceive)
            if (e.window == current) receivers.push_back(e);
        for (const ReceiveEntry& e : receivers) {
            const bool installed = std::any_of(gReceive.begin(), gReceive.end(), [&](const ReceiveEntry& r) {
                return r.proc == e.proc && r.window == e.window && r.refCon == e.refCon;
            });
            if (!installed || !IsValidWindowPtr(current)) continue;
            result = e.proc(current, e.refCon, drag);
            // The first noErr ends the drop; otherwise the next receiver is tried and result keeps
            // the latest error.
            if (result == noErr) break;
        }
        // Leave handler is sent after receiving only if no receiver closed the window.
        if (IsValidWindowPtr(current)) Track(current, drag, {kDragTrackingLeaveHandler});
    }
    SolvaneEvents::SetButton(wasDown);
    return result;
}

OSErr URIListToPaths(const char* uriList, size_t length, std::vector<std::string>* paths)
{
    // A null list is allowed only when length is 0; *paths is written only on success, so a
    // failing list leaves it as it was.
    if (!paths || (length && !uriList)) return paramErr;
    std::vector<std::string> out;
    size_t at = 0;
    while (at < length) {
        size_t end = at;
        while (end < length && uriList[end] != '\n')
            ++end;
        std::string line(uriList + at, end - at);
        // Steps past the newline; for a last line without one, at becomes length + 1 and the loop
        // ends.
        at = end + 1;
        // Drops a CR before the LF, so CR LF and LF lines read alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (!StartsWithNoCase(line, "file:")) continue;
        std::string rest = line.substr(5);
        // Authority form: the host lies between "//" and the next slash. "///tmp/a" has an empty
        // host and "//localhost/tmp/a" has "localhost"; both go on with "/tmp/a".
        if (rest.compare(0, 2, "//") == 0) {
            const size_t slash = rest.find('/', 2);
            const std::string host =
                rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            // The size check turns the prefix test into an exact case-insensitive match, so
            // "localhostx" counts as remote.
            if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost")))
                continue; // a file of another machine
            // A host with no path after it is skipped.
            if (slash == std::string::npos) continue;
            rest = rest.substr(slash);
        }
        // Only absolute paths are kept; e.g. "file:relative" is skipped.
        if (rest.empty() || rest[0] != '/') continue;
        std::string decoded;
        for (size_t i = 0; i < rest.size(); ++i) {
            char c = rest[i];
            if (c == '%') {
                // Two characters must follow '%'; e.g. a trailing "%4" fails the whole list.
                if (i + 2 >= rest.size()) return paramErr;
                const int hi = Hex(rest[i + 1]), lo = Hex(rest[i + 2]);
                if (hi < 0 || lo < 0) return paramErr;
                // E.g. "%41" gives hi 4 and lo 1, so c becomes 0x41.
                c = char(hi << 4 | lo);
                i += 2;
            }
            // Checked after decoding, so both a literal NUL and "%00" fail.
            if (c == '\0') return paramErr;
            decoded += c;
        }
        if (decoded.size() >= kSolvanePathMax) return bdNamErr;
        out.push_back(decoded);
    }
    *paths = std::move(out);
    return noErr;
}

int CountDrags()
{
    return int(gDrags.size());
}

} // namespace SolvaneDrag
