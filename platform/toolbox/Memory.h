// Memory Manager: pointers and handles as the system allocates them.
//
// Every block carries a small header in front of it that records its size, so GetPtrSize and
// GetHandleSize answer without asking the C library. A handle is a pointer to a master pointer
// that points at such a block; SetHandleSize may move the block, never the master pointer.
// MemError reports the result of the last allocation on the calling thread: noErr or memFullErr.
// Nothing here may be called on the audio thread except BlockMoveData.
#pragma once

#include "platform/toolbox/MacTypes.h"

Ptr NewPtr(Size byteCount);      // null and memFullErr on failure or a negative size
Ptr NewPtrClear(Size byteCount); // zero-filled
void DisposePtr(Ptr p);          // null does nothing
Size GetPtrSize(Ptr p);          // the size asked for; 0 for null
OSErr MemError();

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
void DisposeHandle(Handle h);               // null does nothing
Size GetHandleSize(Handle h);               // 0 for null
void SetHandleSize(Handle h, Size newSize); // keeps the contents up to the smaller size; MemError tells
// The copy of n bytes at p as a new handle (noErr or memFullErr).
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size);
// Appends size bytes at p to the handle (noErr, memFullErr, nilHandleErr).
OSErr PtrAndHand(const void* ptr, Handle h, Size size);
// A new handle with a copy of *theHndl's contents; the argument is replaced by the copy.
OSErr HandToHand(Handle* theHndl);

// Blocks never move or get purged here, so these only keep the calling shape.
inline void HLock(Handle) {}
inline void HUnlock(Handle) {}
inline void HNoPurge(Handle) {}
inline void HPurge(Handle) {}
inline void MoveHHi(Handle) {}
inline void HLockHi(Handle) {}
inline SInt8 HGetState(Handle)
{
    return 0;
}
inline void HSetState(Handle, SInt8) {}

// Keeps a range resident in physical memory (mlock). Best effort: a refusal (RLIMIT_MEMLOCK) is
// not an error, the memory is merely pageable. Always noErr.
OSErr HoldMemory(void* address, size_t count);
OSErr UnholdMemory(void* address, size_t count);

// memmove: overlapping ranges are copied correctly. Safe on the audio thread.
void BlockMoveData(const void* srcPtr, void* destPtr, Size byteCount);
void BlockMove(const void* srcPtr, void* destPtr, Size byteCount);
void BlockZero(void* destPtr, Size byteCount);
