/*
 * Implements the Resource Manager over whole resource-fork images held in memory. Each open file
 * is read completely, checked and split into entries that keep their bytes big-endian, then pushed
 * onto the top of a chain that also sets the current file. Lookups copy an entry's bytes into a
 * handle on first use, converting the few structured types they know to native order, and gHandles
 * maps each such handle back to its entry. Edits only mark entries and the file dirty;
 * UpdateResFile and CloseResFile serialize the whole fork again and replace the file on disk. Most
 * calls report through gResError, which ResError returns.
 */
#include "platform/toolbox/Resources.h"

#include "platform/toolbox/ByteOrder.h"

#include "platform/toolbox/AppleDouble.h"
#include "platform/toolbox/Memory.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

// A resource fork holds at most 16 MB of data (3-byte offsets) and a map addressed by 16-bit offsets;
// anything much larger is not a resource file.
constexpr size_t kMaxResourceFile = 32u << 20;
// Four big-endian 32-bit fields: data offset, map offset, data length, map length.
constexpr size_t kHeaderSize = 16;
// A 16-byte copy of the file header, 6 unused bytes, then map attributes at 22, the type list
// offset at 24 and the name list offset at 26.
constexpr size_t kMapHeaderSize = 28;
// Serialize always puts the data area here, leaving the bytes between the header and this offset
// zero.
constexpr size_t kDataStart = 256; // header plus the reserved system and application areas

// One resource of an open file. data keeps the bytes exactly as they lie on disk, and handle is a
// separate native-order copy that exists only while loaded.
struct ResEntry {
    ResType type = 0;
    ResID id = 0;
    uint8_t attrs = 0;
    // Separate from name being empty: an entry without a name is written with the 0xFFFF no-name
    // offset, not as a zero-length name.
    bool hasName = false;
    std::string name;          // Mac Roman, at most 255 bytes
    std::vector<uint8_t> data; // as stored (big-endian)
    // While set, gHandles maps this handle back to the entry, and the resChanged bit in attrs
    // decides whether Serialize takes its bytes from here or from data.
    Handle handle = nullptr;   // loaded data in native order, owned while attached
    // The refNum of the file that holds the entry; ChangedResource and RemoveResource follow it
    // instead of the current file.
    ResFileRefNum home = 0;

    ResEntry() = default;
    ResEntry(const ResEntry&) = delete;
    ResEntry& operator=(const ResEntry&) = delete;
    // Every path that lets an entry go detaches its handle first (Forget), except a module that
    // unloads with its map still open: the loaded data goes with the entry then.
    ~ResEntry() { DisposeHandle(handle); }
};

// One file in the chain. Only a file opened for writing has a path and can reach WriteFile's
// serializer.
struct ResFile {
    ResFileRefNum refNum = 0;
    std::string path;    // the file to write to, empty when read-only or from memory
    std::string fcbPath; // the file named by its control block, empty for memory
    bool writable = false;
    // Set by AddResource, ChangedResource and RemoveResource; cleared only after a successful
    // write.
    bool dirty = false;
    // Copied from offset 22 of the map on open and written back unchanged.
    uint16_t mapAttrs = 0;
    std::vector<std::unique_ptr<ResEntry>> entries; // in map order: grouped by type
};

// The chain in opening order; the current file is one of them or 0.
std::vector<std::unique_ptr<ResFile>> gFiles;
// 0 selects no file, so single-file lookups find nothing.
ResFileRefNum gCurRefNum = 0;
// Next candidate refNum; NewRefNum moves it forward through 1 to 32767.
ResFileRefNum gNextRefNum = 1;
// Most public calls overwrite this; ResError reads it.
OSErr gResError = noErr;
// Used by EntryOf to tell a resource handle from any other handle; an entry is removed from it by
// Forget.
std::unordered_map<Handle, ResEntry*> gHandles; // every attached resource handle

// The vector must already be large enough: these write in place at `at` and never grow it.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    PutBE16(v.data() + at, x);
}
void Put24(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    PutBE24(v.data() + at, x);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    PutBE32(v.data() + at, x);
}

// Linear search of the chain; null when no open file has refNum.
ResFile* FindFile(ResFileRefNum refNum)
{
    for (auto& f : gFiles)
        if (f->refNum == refNum) return f.get();
    return nullptr;
}

// Position in gFiles, where 0 is the first opened file; SIZE_MAX when not open.
size_t FileIndex(ResFileRefNum refNum)
{
    for (size_t i = 0; i < gFiles.size(); ++i)
        if (gFiles[i]->refNum == refNum) return i;
    return SIZE_MAX;
}

// Returns the next number from 1 to 32767 that no open file is using.
ResFileRefNum NewRefNum()
{
    for (;;) {
        ResFileRefNum r = gNextRefNum;
        // After 32767 the counter goes back to 1; FindFile below skips numbers that are still in
        // use.
        gNextRefNum = gNextRefNum >= 32767 ? 1 : ResFileRefNum(gNextRefNum + 1);
        if (!FindFile(r)) return r;
    }
}

// Parsing ---------------------------------------------------------------------------------------

OSErr ParseFork(const uint8_t* p, size_t n, ResFile& out)
{
    // Too short even for the header, so the four fields below cannot be read.
    if (n < kHeaderSize) return mapReadErr;
    // Read into 64 bits so offset plus length cannot wrap: 0xFFFFFFF0 + 0x20 stays larger than n
    // and is refused.
    uint64_t dataOff = GetBE32(p), mapOff = GetBE32(p + 4), dataLen = GetBE32(p + 8),
             mapLen = GetBE32(p + 12);
    if (dataOff + dataLen > n || mapOff + mapLen > n) return mapReadErr;
    // The map must at least hold its header and the type count, and neither area may begin inside
    // the header.
    if (mapLen < kMapHeaderSize + 2 || dataOff < kHeaderSize || mapOff < kHeaderSize) return mapReadErr;
    // The data and map areas must not overlap; an empty data area is allowed anywhere.
    if (dataLen && dataOff < mapOff + mapLen && mapOff < dataOff + dataLen) return mapReadErr;
    const uint8_t* map = p + mapOff;
    const uint8_t* data = p + dataOff;
    // Both offsets count from the start of the map.
    size_t typeListOff = GetBE16(map + 24), nameListOff = GetBE16(map + 26);
    if (typeListOff + 2 > mapLen || nameListOff > mapLen) return mapReadErr;
    // The count is stored minus one, so a stored 0 means one type and 0xFFFF wraps to zero types,
    // an empty map.
    size_t nTypes = (GetBE16(map + typeListOff) + 1u) & 0xFFFF;
    if (typeListOff + 2 + 8 * nTypes > mapLen) return mapReadErr;

    // Reference lists must lie inside the map and must not overlap, so every entry is read once.
    struct Span {
        size_t begin, end;
    };
    std::vector<Span> spans;
    std::vector<std::unique_ptr<ResEntry>> entries;
    for (size_t t = 0; t < nTypes; ++t) {
        const uint8_t* te = map + typeListOff + 2 + 8 * t;
        ResType type = GetBE32(te);
        // Also stored minus one; a stored 2 gives three 12-byte references.
        size_t nRefs = (GetBE16(te + 4) + 1u) & 0xFFFF;
        // Reference list offsets count from the start of the type list, not the map.
        size_t refOff = typeListOff + GetBE16(te + 6);
        if (refOff + 12 * nRefs > mapLen) return mapReadErr;
        // Empty lists have no extent, so they are left out of the overlap check.
        if (nRefs) spans.push_back({refOff, refOff + 12 * nRefs});
        for (size_t r = 0; r < nRefs; ++r) {
            const uint8_t* re = map + refOff + 12 * r;
            auto e = std::make_unique<ResEntry>();
            e->type = type;
            e->id = ResID(GetBE16(re));
            uint16_t nameOff = GetBE16(re + 2);
            e->attrs = re[4];
            // A reference holds the ID, name offset, attribute byte, this 3-byte data offset and 4
            // unused bytes.
            uint64_t off = GetBE24(re + 5);
            if (off + 4 > dataLen) return mapReadErr;
            // Each resource in the data area is a 32-bit length followed by that many bytes.
            uint64_t len = GetBE32(data + off);
            if (off + 4 + len > dataLen) return mapReadErr;
            e->data.assign(data + off + 4, data + off + 4 + len);
            // 0xFFFF marks a resource without a name; any other value points at a length byte in
            // the name list.
            if (nameOff != 0xFFFF) {
                size_t at = nameListOff + size_t(nameOff);
                if (at + 1 > mapLen || at + 1 + map[at] > mapLen) return mapReadErr;
                e->hasName = true;
                e->name.assign(reinterpret_cast<const char*>(map + at + 1), map[at]);
            }
            entries.push_back(std::move(e));
        }
    }
    // Sorted by start, so only neighbours need comparing: spans [30,54) and [50,62) overlap
    // because 50 < 54.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].begin < spans[i - 1].end) return mapReadErr;
    // out is changed only here, after every check has passed, so a refused fork leaves the ResFile
    // as it came in.
    out.mapAttrs = GetBE16(map + 22);
    out.entries = std::move(entries);
    return noErr;
}

// Byte-order conversion of the structured types --------------------------------------------------

struct Flipper {
    // Works in place on p[0, n); every call checks bounds first.
    uint8_t* p;
    size_t n;
    bool fromBig; // big-endian -> native; otherwise native -> big-endian
    bool ok = true;
    // Converts the 16-bit field at `at` and returns its native value (0 when out of range).
    uint16_t F16(size_t at)
    {
        // Once a read goes past the end, ok stays false and later calls do nothing.
        if (!ok || at + 2 > n) {
            ok = false;
            return 0;
        }
        uint16_t v;
        std::memcpy(&v, p + at, 2);
        uint16_t native = fromBig ? SwapBytes16(v) : v;
        // A swap goes in both directions; only the value returned depends on fromBig, so
        // native->big calls still get the count before it is swapped.
        uint16_t flipped = SwapBytes16(v);
        std::memcpy(p + at, &flipped, 2);
        return native;
    }
    // Swaps a 32-bit field whose value no caller needs.
    void F32(size_t at)
    {
        if (!ok || at + 4 > n) {
            ok = false;
            return;
        }
        uint32_t v;
        std::memcpy(&v, p + at, 4);
        v = SwapBytes32(v);
        std::memcpy(p + at, &v, 4);
    }
    // Lets a caller check a range before reading a byte in it directly through p.
    bool Need(size_t end)
    {
        if (end > n) ok = false;
        return ok;
    }
};

// Converts the fields of RECT, DLOG, ALRT, DITL, MENU and STR# between big-endian and native
// order; any other type is left untouched and counts as success. Returns false, changing nothing,
// when the data is too short for its layout.
bool Flip(ResType type, void* data, size_t size, bool fromBig)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the flippers assume a little-endian machine");
    // f only supplies the destination; all work goes through g on the copy.
    Flipper f{static_cast<uint8_t*>(data), size, fromBig};
    // Check the whole layout before touching anything, so a refused resource stays as it was.
    std::vector<uint8_t> copy(f.p, f.p + size);
    Flipper g{copy.data(), size, fromBig};
    switch (type) {
    case FourCC("RECT"):
        for (int i = 0; i < 4; ++i)
            g.F16(2 * i);
        break;
    case FourCC("DLOG"): {
        for (int i = 0; i < 5; ++i)
            g.F16(2 * i); // bounds, procID
        g.F32(14);        // refCon (visible and goAway are bytes)
        g.F16(18);        // item list ID
        // p[20] is the title's length byte, so the title takes bytes 21 to 20 + p[20].
        if (!g.Need(21) || !g.Need(21 + g.p[20])) break;
        size_t after = 21 + g.p[20];
        // Rounded up to an even offset: a 4-byte title gives 25, so positioning is read at 26 when
        // the size is at least 28.
        after += after & 1;
        if (after + 2 <= size) g.F16(after); // optional positioning
        break;
    }
    case FourCC("ALRT"):
        for (int i = 0; i < 6; ++i)
            g.F16(2 * i);          // bounds, item list ID, stages
        if (size >= 14) g.F16(12); // optional positioning
        break;
    case FourCC("DITL"): {
        // The stored item count is one less than the number of items; -1 gives an empty list.
        int count = int16_t(g.F16(0));
        size_t at = 2;
        // Each item: a 4-byte field, a rectangle of four 16-bit values, a type byte at +12, a
        // length byte at +13, then that many data bytes.
        for (int i = 0; i <= count && g.ok; ++i) {
            g.F32(at);
            for (int k = 0; k < 4; ++k)
                g.F16(at + 4 + 2 * k);
            if (!g.Need(at + 14)) break;
            // The high bit of the type byte is masked off, so a disabled item is treated like an
            // enabled one here.
            uint8_t itemType = g.p[at + 12] & 0x7F;
            size_t len = g.p[at + 13];
            if (!g.Need(at + 14 + len)) break;
            // icon, picture and resource-control items hold a 16-bit resource ID
            if ((itemType == 32 || itemType == 64 || itemType == 7) && len == 2) g.F16(at + 14);
            // An item with 3 data bytes starting at offset 2 ends at 19, and the next item starts
            // at 20.
            at += 14 + len;
            at += at & 1;
        }
        break;
    }
    case FourCC("MENU"):
        for (int i = 0; i < 5; ++i)
            g.F16(2 * i); // ID, width, height, procID, filler
        g.F32(10);        // enable flags
        break;
    // Only the string count is converted; the Pascal strings are bytes and need no swapping.
    case FourCC("STR#"):
        g.F16(0);
        break;
    default:
        return true;
    }
    // Any read past the end refuses the whole resource and leaves the caller's bytes unchanged.
    if (!g.ok) return false;
    std::memcpy(f.p, copy.data(), size);
    return true;
}

// Writing ----------------------------------------------------------------------------------------

OSErr Serialize(const ResFile& file, std::vector<uint8_t>& out)
{
    // Group entries by type in order of first appearance.
    std::vector<ResType> types;
    // Types are ordered by where they first appear among the entries, so opening and saving a file
    // keeps its type order.
    for (auto& e : file.entries)
        if (std::find(types.begin(), types.end(), e->type) == types.end()) types.push_back(e->type);
    std::vector<uint8_t> data, names;
    // The type count followed by 8 bytes per type: the type, the reference count minus one, and
    // the reference list offset.
    std::vector<uint8_t> typeList(2 + 8 * types.size());
    std::vector<uint8_t> refLists;
    Put16(typeList, 0, uint32_t(types.size() - 1));
    for (size_t t = 0; t < types.size(); ++t) {
        size_t count = 0;
        size_t refStart = refLists.size();
        for (auto& e : file.entries) {
            if (e->type != types[t]) continue;
            std::vector<uint8_t> bytes = e->data;
            // A changed, loaded resource is written from its handle after conversion back to
            // big-endian; any other entry is written from the bytes read or saved before.
            if (e->handle && (e->attrs & resChanged)) {
                bytes.assign(*e->handle, *e->handle + GetHandleSize(e->handle));
                if (!Flip(e->type, bytes.data(), bytes.size(), false)) return paramErr;
            }
            // Data offsets are 3 bytes wide, so the whole data area must stay within 0xFFFFFF
            // bytes.
            if (data.size() + 4 + bytes.size() > 0xFFFFFF) return addResFailed;
            size_t ref = refLists.size();
            refLists.resize(ref + 12);
            Put16(refLists, ref, uint16_t(e->id));
            if (e->hasName) {
                // Name offsets are 16 bits wide, and 0xFFFF is reserved for no name.
                if (names.size() > 0xFFFE) return addResFailed;
                Put16(refLists, ref + 2, uint32_t(names.size()));
                names.push_back(uint8_t(e->name.size()));
                names.insert(names.end(), e->name.begin(), e->name.end());
            } else {
                Put16(refLists, ref + 2, 0xFFFF);
            }
            // resChanged only has meaning in memory and is never written to disk.
            refLists[ref + 4] = uint8_t(e->attrs & ~resChanged);
            Put24(refLists, ref + 5, uint32_t(data.size()));
            size_t at = data.size();
            data.resize(at + 4 + bytes.size());
            Put32(data, at, uint32_t(bytes.size()));
            if (!bytes.empty()) std::memcpy(data.data() + at + 4, bytes.data(), bytes.size());
            ++count;
        }
        Put32(typeList, 2 + 8 * t, types[t]);
        // Stored minus one, as ParseFork expects; a type with 3 entries stores 2.
        Put16(typeList, 2 + 8 * t + 4, uint32_t(count - 1));
        // patched below once the type list's size is known
        Put16(typeList, 2 + 8 * t + 6, uint32_t(refStart));
    }
    size_t typeListSize = typeList.size();
    for (size_t t = 0; t < types.size(); ++t) {
        size_t at = 2 + 8 * t + 6;
        // The offset must count from the start of the type list, and the reference lists follow
        // it: with 2 types the list is 18 bytes, so references starting at 36 become 54.
        size_t off = GetBE16(typeList.data() + at) + typeListSize;
        if (off > 0xFFFF) return addResFailed;
        Put16(typeList, at, uint32_t(off));
    }
    // The map is laid out as header, type list, reference lists and name list, in that order.
    size_t nameListOff = kMapHeaderSize + typeListSize + refLists.size();
    size_t mapLen = nameListOff + names.size();
    // The name list offset is 16 bits wide in the map header.
    if (nameListOff > 0xFFFF) return addResFailed;
    // The map follows the data area directly.
    size_t mapOff = kDataStart + data.size();
    out.assign(mapOff + mapLen, 0);
    Put32(out, 0, uint32_t(kDataStart));
    Put32(out, 4, uint32_t(mapOff));
    Put32(out, 8, uint32_t(data.size()));
    Put32(out, 12, uint32_t(mapLen));
    if (!data.empty()) std::memcpy(out.data() + kDataStart, data.data(), data.size());
    std::memcpy(out.data() + mapOff, out.data(), kHeaderSize); // the map starts with a header copy
    Put16(out, mapOff + 22, file.mapAttrs);
    // The type list always begins right after the 28-byte map header.
    Put16(out, mapOff + 24, uint32_t(kMapHeaderSize));
    Put16(out, mapOff + 26, uint32_t(nameListOff));
    std::memcpy(out.data() + mapOff + kMapHeaderSize, typeList.data(), typeList.size());
    if (!refLists.empty())
        std::memcpy(out.data() + mapOff + kMapHeaderSize + typeListSize, refLists.data(), refLists.size());
    if (!names.empty()) std::memcpy(out.data() + mapOff + nameListOff, names.data(), names.size());
    return noErr;
}

// Writes bytes to a temporary file in the same directory, then renames it over path, so readers
// see either the old file or the complete new one. Any failure returns ioErr and removes the
// temporary file.
OSErr WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary name has the same directory as path, which keeps the rename within one file
    // system.
    std::string tmp = path + ".tmp-XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return ioErr;
    // umask can only be read by setting it, so the old value is put back at once.
    mode_t mask = umask(0); // mkstemp makes the file private; give it the usual mode
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        // A write error or a write of zero bytes ends the loop; the size check below then fails.
        if (w <= 0) break;
        done += size_t(w);
    }
    // fsync comes before the rename, so the new name never points at data that has not reached the
    // disk.
    bool ok = done == bytes.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    // The file descriptor is closed in either case; the rename happens only if writing, syncing
    // and closing all worked.
    if (ok) ok = rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        unlink(name.data());
        return ioErr;
    }
    return noErr;
}

// Saves a dirty, writable file; otherwise does nothing and returns noErr.
OSErr WriteFile(ResFile& f)
{
    if (!f.writable || !f.dirty) return noErr;
    std::vector<uint8_t> bytes;
    OSErr err = Serialize(f, bytes);
    if (err == noErr) err = WriteFileAtomically(f.path, bytes);
    if (err == noErr) {
        f.dirty = false;
        // On success, each changed entry's stored bytes are refreshed from its handle, converted
        // to big-endian, so the on-disk size and later serializations match what was written.
        for (auto& e : f.entries) {
            if (e->handle && (e->attrs & resChanged)) {
                e->data.assign(*e->handle, *e->handle + GetHandleSize(e->handle));
                Flip(e->type, e->data.data(), e->data.size(), false);
            }
            // On failure, neither dirty nor resChanged is cleared, so a later write tries again
            // with the same changes.
            e->attrs &= uint8_t(~resChanged);
        }
    }
    return err;
}

// Opening ----------------------------------------------------------------------------------------

ResFileRefNum Install(std::unique_ptr<ResFile> f)
{
    // Every entry parsed from the file gets this number as its home.
    f->refNum = NewRefNum();
    for (auto& e : f->entries)
        e->home = f->refNum;
    ResFileRefNum r = f->refNum;
    gFiles.push_back(std::move(f));
    // A newly opened file goes on top of the chain and becomes the current file.
    gCurRefNum = r;
    gResError = noErr;
    return r;
}

// Records err and returns the -1 that the opening functions give on failure.
ResFileRefNum Fail(OSErr err)
{
    gResError = err;
    return -1;
}

// Opens a resource-file image; `image` may be an AppleDouble file, whose fork entry is taken.
ResFileRefNum OpenImage(const std::vector<uint8_t>& image, std::unique_ptr<ResFile> f)
{
    const uint8_t* p = image.data();
    size_t n = image.size();
    // An AppleDouble file's resource fork entry is parsed in place of the whole image.
    if (n >= 4 && GetBE32(p) == kAppleDoubleMagic) {
        size_t off = 0, len = 0;
        OSErr err = FindAppleDoubleEntry(p, n, kAppleDoubleResourceFork, &off, &len);
        // An AppleDouble file without a resource fork entry is reported as eofErr.
        if (err != noErr) return Fail(err == resNotFound ? OSErr(eofErr) : err);
        // A fork inside an AppleDouble container can be read but never written back.
        if (f->writable) return Fail(permErr);
        if (len == 0) return Fail(eofErr); // an empty resource fork, as sidecars often hold
        p += off;
        n = len;
    }
    OSErr err = ParseFork(p, n, *f);
    if (err != noErr) return Fail(err);
    return Install(std::move(f));
}

// Null when the handle was never loaded from an entry or has since been detached.
ResEntry* EntryOf(Handle h)
{
    auto it = gHandles.find(h);
    return it == gHandles.end() ? nullptr : it->second;
}

// Returns the entry's handle, creating it on first use from the stored bytes converted to native
// order. An already loaded entry returns its handle as it is and leaves gResError unchanged.
Handle Load(ResEntry& e)
{
    if (e.handle) return e.handle;
    Handle h = NewHandle(Size(e.data.size()));
    if (!h) {
        gResError = memFullErr;
        return nullptr;
    }
    if (!e.data.empty()) std::memcpy(*h, e.data.data(), e.data.size());
    // Stored data too short for its type's layout is reported as mapReadErr, and no handle is
    // kept.
    if (!Flip(e.type, *h, e.data.size(), true)) {
        DisposeHandle(h);
        gResError = mapReadErr;
        return nullptr;
    }
    e.handle = h;
    gHandles[h] = &e;
    gResError = noErr;
    return h;
}

// The first entry in map order with this type and ID; later duplicates cannot be reached here.
ResEntry* FindIn(ResFile& f, ResType type, ResID id)
{
    for (auto& e : f.entries)
        if (e->type == type && e->id == id) return e.get();
    return nullptr;
}

// Detaches the handle from its entry without freeing it: the caller becomes its owner, and a later
// Load makes a new handle from the stored bytes.
void Forget(ResEntry& e)
{
    if (e.handle) gHandles.erase(e.handle);
    e.handle = nullptr;
}

// True for anything stat can reach, directories included.
bool Exists(const char* path)
{
    struct stat st {
    };
    return stat(path, &st) == 0;
}

} // namespace

// The chain -------------------------------------------------------------------------------------

ResFileRefNum CurResFile()
{
    return gCurRefNum;
}

// 0 is accepted and selects no file; an unknown refNum leaves the current file as it was.
void UseResFile(ResFileRefNum refNum)
{
    if (refNum == 0 || FindFile(refNum)) {
        gCurRefNum = refNum;
        gResError = noErr;
    } else {
        gResError = resFNotFound;
    }
}

OSErr ResError()
{
    return gResError;
}

// The most recently opened file, or 0 when none is open.
ResFileRefNum GetTopResourceFile()
{
    return gFiles.empty() ? 0 : gFiles.back()->refNum;
}

// Saves the file if it is dirty, frees every loaded handle and removes it from the chain. The
// write's error is returned through gResError, but the file is closed in either case.
void CloseResFile(ResFileRefNum refNum)
{
    size_t i = FileIndex(refNum);
    if (i == SIZE_MAX) {
        gResError = resFNotFound;
        return;
    }
    ResFile& f = *gFiles[i];
    OSErr err = WriteFile(f);
    for (auto& e : f.entries) {
        if (e->handle) {
            Handle h = e->handle;
            Forget(*e);
            // Forget comes first so the entry's destructor finds no handle and nothing is freed
            // twice.
            DisposeHandle(h);
        }
    }
    // A current file that is closed gives way to the one opened just before it, or to 0 when it
    // was the first.
    if (gCurRefNum == refNum) gCurRefNum = i > 0 ? gFiles[i - 1]->refNum : 0;
    gFiles.erase(gFiles.begin() + long(i));
    gResError = err;
}

// Opening ----------------------------------------------------------------------------------------

ResFileRefNum OpenResFileAtPath(const char* path, SInt8 permission)
{
    // Null and empty paths are both bdNamErr.
    if (!path || !*path) return Fail(bdNamErr);
    std::vector<uint8_t> image;
    // Files larger than kMaxResourceFile are refused by the read.
    OSErr err = ReadWholeFile(path, kMaxResourceFile, image);
    if (err != noErr) return Fail(err);
    auto f = std::make_unique<ResFile>();
    f->fcbPath = path;
    // Any other permission opens read-only, with no path to write back to.
    f->writable = permission == fsWrPerm || permission == fsRdWrPerm;
    if (f->writable) f->path = path;
    return OpenImage(image, std::move(f));
}

// Builds the sidecar name by putting "._" in front of the last path component: "/a/b.txt" gives
// "/a/._b.txt". Returns false when the path ends in a slash or the result and its terminator do
// not fit in capacity.
bool AppleDoubleSidecarPath(const char* dataFilePath, char* out, size_t capacity)
{
    const char* slash = std::strrchr(dataFilePath, '/');
    size_t dirLen = slash ? size_t(slash - dataFilePath + 1) : 0;
    const char* leaf = dataFilePath + dirLen;
    if (!*leaf) return false;
    // The directory part, two prefix bytes, the leaf and a terminator.
    size_t need = dirLen + 2 + std::strlen(leaf) + 1;
    if (need > capacity) return false;
    std::memcpy(out, dataFilePath, dirLen);
    std::memcpy(out + dirLen, "._", 2);
    std::memcpy(out + dirLen + 2, leaf, std::strlen(leaf) + 1);
    return true;
}

// Opens the resource fork held in the data file's "._" sidecar, read-only.
ResFileRefNum OpenAppleDoubleResFile(const char* dataFilePath)
{
    char sidecar[kSolvanePathMax];
    if (!dataFilePath || !AppleDoubleSidecarPath(dataFilePath, sidecar, sizeof sidecar))
        return Fail(bdNamErr);
    std::vector<uint8_t> image;
    OSErr err = ReadWholeFile(sidecar, kMaxResourceFile, image);
    if (err != noErr) return Fail(err);
    // Only an AppleDouble file is accepted here; a plain resource file with a "._" name is
    // mapReadErr.
    if (image.size() < 4 || GetBE32(image.data()) != kAppleDoubleMagic) return Fail(mapReadErr);
    auto f = std::make_unique<ResFile>();
    // GetResFilePath reports the data file, not the sidecar.
    f->fcbPath = dataFilePath;
    return OpenImage(image, std::move(f));
}

// An existing sidecar is preferred over the file itself, and then write permission is refused.
ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission)
{
    if (!ref) return Fail(paramErr);
    char sidecar[kSolvanePathMax];
    if (AppleDoubleSidecarPath(ref->path, sidecar, sizeof sidecar) && Exists(sidecar)) {
        if (permission == fsWrPerm || permission == fsRdWrPerm) return Fail(permErr);
        return OpenAppleDoubleResFile(ref->path);
    }
    return OpenResFileAtPath(ref->path, permission);
}

// Turns the spec into an FSRef and opens it as FSOpenResFile does.
ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission)
{
    FSRef ref;
    OSErr err = FSpMakeFSRef(spec, &ref);
    if (err != noErr) return Fail(err);
    return FSOpenResFile(&ref, permission);
}

// Copies size bytes and opens them read-only with no path; null is only accepted with a size of 0.
ResFileRefNum OpenResFileFromMemory(const void* data, size_t size)
{
    if (!data && size) return Fail(paramErr);
    std::vector<uint8_t> image(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return OpenImage(image, std::make_unique<ResFile>());
}

// Reading ----------------------------------------------------------------------------------------

Handle Get1Resource(ResType theType, ResID theID)
{
    // Looks only in the current file.
    ResFile* f = FindFile(gCurRefNum);
    ResEntry* e = f ? FindIn(*f, theType, theID) : nullptr;
    if (!e) {
        gResError = resNotFound;
        return nullptr;
    }
    return Load(*e);
}

// Searches from the current file down to the first opened; files opened after the current one are
// not searched.
Handle GetResource(ResType theType, ResID theID)
{
    size_t i = FileIndex(gCurRefNum);
    if (i != SIZE_MAX) {
        // Counts k from i down to 0; starting at i + 1 lets the test stop after 0 without an
        // unsigned wrap.
        for (size_t k = i + 1; k-- > 0;) {
            if (ResEntry* e = FindIn(*gFiles[k], theType, theID)) return Load(*e);
        }
    }
    gResError = resNotFound;
    return nullptr;
}

// name is a Pascal string: name[0] is its length, and the match is byte for byte, case included.
Handle Get1NamedResource(ResType theType, ConstStr255Param name)
{
    if (ResFile* f = FindFile(gCurRefNum)) {
        for (auto& e : f->entries)
            if (e->type == theType && e->hasName && e->name.size() == name[0] &&
                std::memcmp(e->name.data(), name + 1, name[0]) == 0)
                return Load(*e);
    }
    gResError = resNotFound;
    return nullptr;
}

SInt16 Count1Resources(ResType theType)
{
    gResError = noErr;
    ResFile* f = FindFile(gCurRefNum);
    if (!f) return 0;
    size_t n = 0;
    for (auto& e : f->entries)
        n += e->type == theType;
    // Clamped so the count fits the signed 16-bit result.
    return SInt16(std::min<size_t>(n, 32767));
}

// index starts at 1 and counts only entries of theType in map order; 0 or a negative index never
// matches.
Handle Get1IndResource(ResType theType, SInt16 index)
{
    if (ResFile* f = FindFile(gCurRefNum)) {
        SInt16 k = 0;
        for (auto& e : f->entries)
            if (e->type == theType && ++k == index) return Load(*e);
    }
    gResError = resNotFound;
    return nullptr;
}

// Each distinct type in the current file is counted once.
SInt16 Count1Types()
{
    gResError = noErr;
    ResFile* f = FindFile(gCurRefNum);
    if (!f) return 0;
    std::vector<ResType> types;
    for (auto& e : f->entries)
        if (std::find(types.begin(), types.end(), e->type) == types.end()) types.push_back(e->type);
    return SInt16(std::min<size_t>(types.size(), 32767));
}

// The type that appears index-th for the first time in map order, starting at 1; 0 when there is
// no such type. ResError is not touched.
void Get1IndType(ResType* theType, SInt16 index)
{
    *theType = 0;
    ResFile* f = FindFile(gCurRefNum);
    if (!f || index < 1) return;
    std::vector<ResType> types;
    for (auto& e : f->entries) {
        if (std::find(types.begin(), types.end(), e->type) != types.end()) continue;
        types.push_back(e->type);
        if (SInt16(types.size()) == index) {
            *theType = e->type;
            return;
        }
    }
}

void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name)
{
    ResEntry* e = EntryOf(theResource);
    if (!e) {
        gResError = resNotFound;
        return;
    }
    if (theID) *theID = e->id;
    if (theType) *theType = e->type;
    // Written as a Pascal string; a resource without a name gives length 0.
    if (name) {
        name[0] = uint8_t(e->name.size());
        std::memcpy(name + 1, e->name.data(), e->name.size());
    }
    gResError = noErr;
}

// resChanged is included in the attributes returned while a change is unsaved.
ResAttributes GetResAttrs(Handle theResource)
{
    ResEntry* e = EntryOf(theResource);
    gResError = e ? noErr : resNotFound;
    return e ? ResAttributes(e->attrs) : 0;
}

ResFileRefNum HomeResFile(Handle theResource)
{
    ResEntry* e = EntryOf(theResource);
    gResError = e ? noErr : resNotFound;
    // -1 marks a handle that is not a resource.
    return e ? e->home : -1;
}

SInt32 GetResourceSizeOnDisk(Handle theResource)
{
    ResEntry* e = EntryOf(theResource);
    gResError = e ? noErr : resNotFound;
    // The size of the stored bytes from the last open or save, which may differ from the handle's
    // current size.
    return e ? SInt32(e->data.size()) : -1;
}

// Frees a loaded resource's handle. A resource marked changed keeps its handle, because its edits
// exist only there until the file is written.
void ReleaseResource(Handle theResource)
{
    ResEntry* e = EntryOf(theResource);
    if (!e) {
        gResError = resNotFound;
        return;
    }
    if (e->attrs & resChanged) { // keep unsaved changes: the handle stays until written
        gResError = noErr;
        return;
    }
    Forget(*e);
    DisposeHandle(theResource);
    gResError = noErr;
}

// After this the handle belongs to the caller and later edits to it never reach the file.
void DetachResource(Handle theResource)
{
    ResEntry* e = EntryOf(theResource);
    if (!e) {
        gResError = resNotFound;
        return;
    }
    Forget(*e);
    gResError = noErr;
}

// Writing ----------------------------------------------------------------------------------------

OSErr CreateResFileAtPath(const char* path)
{
    // The assignment also returns the error, so the result and ResError always agree.
    if (!path || !*path || std::strlen(path) >= kSolvanePathMax) return gResError = bdNamErr;
    if (Exists(path)) return gResError = dupFNErr;
    // An empty file with default map attributes gives the smallest valid fork, which ParseFork
    // reads back as zero types.
    ResFile empty;
    std::vector<uint8_t> bytes;
    OSErr err = Serialize(empty, bytes);
    if (err == noErr) err = WriteFileAtomically(path, bytes);
    return gResError = err;
}

// The creator, file type and script code are ignored; the outcome is only in ResError.
void FSpCreateResFile(const FSSpec* spec, OSType, OSType, SInt16)
{
    char path[kSolvanePathMax];
    OSErr err = FSpMakePath(spec, path, sizeof path);
    if (err != noErr) {
        gResError = err;
        return;
    }
    CreateResFileAtPath(path);
}

// Makes theData a new resource of the current file, which then owns the handle.
void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name)
{
    ResFile* f = FindFile(gCurRefNum);
    // A handle that already belongs to a resource cannot be added a second time.
    if (!theData || EntryOf(theData)) {
        gResError = addResFailed;
        return;
    }
    // A file that is read-only gives wPrErr; no current file gives addResFailed.
    if (!f || !f->writable) {
        gResError = f ? OSErr(wPrErr) : OSErr(addResFailed);
        return;
    }
    auto e = std::make_unique<ResEntry>();
    e->type = theType;
    e->id = theID;
    e->home = f->refNum;
    // Marked changed so that Serialize takes the bytes from the handle and converts them to
    // big-endian.
    e->attrs = resChanged;
    if (name && name[0]) {
        e->hasName = true;
        e->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    e->handle = theData;
    gHandles[theData] = e.get();
    // Keep the entries grouped by type: after the last entry of the same type.
    auto at = f->entries.end();
    // at ends after the last entry of the same type, or stays at the end for a new type, keeping
    // the grouping Serialize relies on.
    for (auto it = f->entries.begin(); it != f->entries.end(); ++it)
        if ((*it)->type == theType) at = it + 1;
    f->entries.insert(at, std::move(e));
    f->dirty = true;
    gResError = noErr;
}

void ChangedResource(Handle theResource)
{
    ResEntry* e = EntryOf(theResource);
    // The resource's own file is used, whichever file is current.
    ResFile* f = e ? FindFile(e->home) : nullptr;
    if (!f) {
        gResError = resNotFound;
        return;
    }
    if (!f->writable) {
        gResError = wPrErr;
        return;
    }
    e->attrs |= resChanged;
    f->dirty = true;
    gResError = noErr;
}

void RemoveResource(Handle theResource)
{
    ResEntry* e = EntryOf(theResource);
    ResFile* f = e ? FindFile(e->home) : nullptr;
    if (!f || !f->writable) {
        gResError = rmvResFailed;
        return;
    }
    // The handle is detached first, so destroying the entry below leaves it to the caller.
    Forget(*e);
    f->entries.erase(std::find_if(f->entries.begin(), f->entries.end(),
                                  [&](const std::unique_ptr<ResEntry>& x) { return x.get() == e; }));
    f->dirty = true;
    gResError = noErr;
}

// Only checks that the handle is a resource; the bytes reach disk at UpdateResFile or
// CloseResFile.
void WriteResource(Handle theResource)
{
    gResError = EntryOf(theResource) ? OSErr(noErr) : OSErr(resNotFound);
}

// Writes the file only if it is writable and dirty; ResError reports the write's result.
void UpdateResFile(ResFileRefNum refNum)
{
    ResFile* f = FindFile(refNum);
    gResError = f ? WriteFile(*f) : OSErr(resFNotFound);
}

// Both are Flip in one direction; false means the data is too short for the type and is left
// unchanged.
bool ResourceBigEndianToNative(ResType theType, void* data, size_t size)
{
    return Flip(theType, data, size, true);
}
bool ResourceNativeToBigEndian(ResType theType, void* data, size_t size)
{
    return Flip(theType, data, size, false);
}

// Copies the path of the file opened, including its terminator. A file opened from memory is
// fnfErr, and a path that does not fit in capacity is bdNamErr.
OSErr GetResFilePath(ResFileRefNum refNum, char* path, size_t capacity)
{
    ResFile* f = FindFile(refNum);
    if (!f) return rfNumErr;
    if (f->fcbPath.empty()) return fnfErr;
    if (f->fcbPath.size() + 1 > capacity) return bdNamErr;
    std::memcpy(path, f->fcbPath.c_str(), f->fcbPath.size() + 1);
    return noErr;
}
