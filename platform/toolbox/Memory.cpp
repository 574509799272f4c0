/*
 * Implements pointers and handles on the C heap. Each pointer block is one allocation with a
 * 16-byte header in front, holding a magic value and the byte count; the caller receives the
 * address just past the header. A handle is a separately allocated MasterBlock, and the Handle is
 * the address of its first field, so *h is the data pointer. SetHandleSize may move the data, but
 * h stays the same. Each allocating call records its outcome in a thread-local error that MemError
 * reports.
 */
#include "platform/toolbox/Memory.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace
{

// Placed in front of every block; 16 bytes keep the block's alignment.
struct BlockHeader {
    uint32_t magic;
    int32_t size;
    uint64_t pad;
};
static_assert(sizeof(BlockHeader) == 16);

constexpr uint32_t kPtrMagic = 0x50747221;    // a live pointer block
constexpr uint32_t kDeadMagic = 0x44656164;   // a freed one: a second DisposePtr asserts
constexpr uint32_t kMasterMagic = 0x486E646C; // a live master pointer block

// A handle points at `master`; `magic` sits after it so a foreign pointer is caught in debug.
struct MasterBlock {
    Ptr master;
    uint32_t magic;
};

thread_local OSErr tMemError = noErr;

BlockHeader* HeaderOf(Ptr p)
{
    auto* h = reinterpret_cast<BlockHeader*>(p) - 1;
    assert(h->magic == kPtrMagic && "not a block made by NewPtr");
    return h;
}

Ptr Allocate(Size byteCount, bool clear)
{
    if (byteCount < 0) {
        tMemError = memFullErr;
        return nullptr;
    }
    // For example, NewPtr(10) allocates 26 bytes and returns raw + 16; GetPtrSize then reads 10
    // from the header.
    size_t total = sizeof(BlockHeader) + size_t(byteCount);
    void* raw = clear ? std::calloc(1, total) : std::malloc(total);
    if (!raw) {
        tMemError = memFullErr;
        return nullptr;
    }
    auto* h = static_cast<BlockHeader*>(raw);
    h->magic = kPtrMagic;
    h->size = byteCount;
    h->pad = 0;
    tMemError = noErr;
    return reinterpret_cast<Ptr>(h + 1);
}

MasterBlock* MasterOf(Handle h)
{
    auto* m = reinterpret_cast<MasterBlock*>(h);
    assert(m->magic == kMasterMagic && "not a handle made by NewHandle");
    return m;
}

Handle MakeHandle(Size byteCount, bool clear)
{
    auto* m = static_cast<MasterBlock*>(std::malloc(sizeof(MasterBlock)));
    if (!m) {
        tMemError = memFullErr;
        return nullptr;
    }
    m->master = Allocate(byteCount, clear);
    if (!m->master) {
        std::free(m);
        return nullptr;
    }
    m->magic = kMasterMagic;
    // Returning &m->master works only because master is the first field; MasterOf casts the handle
    // straight back to the block.
    return &m->master;
}

} // namespace

Ptr NewPtr(Size byteCount)
{
    return Allocate(byteCount, false);
}
Ptr NewPtrClear(Size byteCount)
{
    return Allocate(byteCount, true);
}

void DisposePtr(Ptr p)
{
    if (!p) return;
    BlockHeader* h = HeaderOf(p);
    h->magic = kDeadMagic;
    std::free(h);
    tMemError = noErr;
}

Size GetPtrSize(Ptr p)
{
    if (!p) return 0;
    return HeaderOf(p)->size;
}

OSErr MemError()
{
    return tMemError;
}

Handle NewHandle(Size byteCount)
{
    return MakeHandle(byteCount, false);
}
Handle NewHandleClear(Size byteCount)
{
    return MakeHandle(byteCount, true);
}

void DisposeHandle(Handle h)
{
    if (!h) return;
    MasterBlock* m = MasterOf(h);
    DisposePtr(m->master);
    m->magic = kDeadMagic;
    std::free(m);
    tMemError = noErr;
}

Size GetHandleSize(Handle h)
{
    if (!h) return 0;
    return GetPtrSize(MasterOf(h)->master);
}

void SetHandleSize(Handle h, Size newSize)
{
    if (!h) {
        tMemError = nilHandleErr;
        return;
    }
    MasterBlock* m = MasterOf(h);
    if (newSize < 0) {
        tMemError = memFullErr;
        return;
    }
    // realloc moves the header together with the data, so only the size and the master pointer
    // need updating afterwards.
    BlockHeader* old = HeaderOf(m->master);
    void* raw = std::realloc(old, sizeof(BlockHeader) + size_t(newSize));
    if (!raw) {
        tMemError = memFullErr; // the old block and its contents stay
        return;
    }
    auto* hdr = static_cast<BlockHeader*>(raw);
    hdr->size = newSize;
    m->master = reinterpret_cast<Ptr>(hdr + 1);
    tMemError = noErr;
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size)
{
    *dstHndl = nullptr;
    Handle h = NewHandle(size);
    if (!h) return memFullErr;
    if (size > 0) std::memcpy(*h, srcPtr, size_t(size));
    *dstHndl = h;
    return noErr;
}

OSErr PtrAndHand(const void* ptr, Handle h, Size size)
{
    if (!h) return nilHandleErr;
    Size old = GetHandleSize(h);
    // The sum is formed in 64 bits so that it cannot wrap. For example, old 10 plus size 5 resizes
    // to 15 and copies to *h + 10.
    if (size < 0 || int64_t(old) + size > INT32_MAX) return memFullErr;
    SetHandleSize(h, old + size);
    if (MemError() != noErr) return MemError();
    if (size > 0) std::memcpy(*h + old, ptr, size_t(size));
    return noErr;
}

OSErr HandToHand(Handle* theHndl)
{
    if (!theHndl || !*theHndl) return nilHandleErr;
    Handle src = *theHndl;
    Handle copy = nullptr;
    OSErr err = PtrToHand(*src, &copy, GetHandleSize(src));
    // On failure *theHndl is left as it was. On success it names the new copy.
    if (err == noErr) *theHndl = copy;
    return err;
}

OSErr HoldMemory(void* address, size_t count)
{
    // mlock and munlock results are ignored; both functions always return noErr.
    if (address && count) (void)mlock(address, count);
    return noErr;
}

OSErr UnholdMemory(void* address, size_t count)
{
    if (address && count) (void)munlock(address, count);
    return noErr;
}

void BlockMoveData(const void* srcPtr, void* destPtr, Size byteCount)
{
    if (byteCount > 0) std::memmove(destPtr, srcPtr, size_t(byteCount));
}

void BlockMove(const void* srcPtr, void* destPtr, Size byteCount)
{
    BlockMoveData(srcPtr, destPtr, byteCount);
}

void BlockZero(void* destPtr, Size byteCount)
{
    if (byteCount > 0) std::memset(destPtr, 0, size_t(byteCount));
}
