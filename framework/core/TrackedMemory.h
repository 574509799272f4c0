// The tracked allocator: blocks for buffers the audio thread touches, counted and kept resident.
//
// Allocate and free outside the audio callback (at initialisation and teardown). Every block from
// here is freed with DisposeTrackedPtr. The counters are shared by every thread of the deliverable.
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <cstdint>

// A zeroed block of size bytes (NewPtrClear), counted and held in physical memory (best effort).
// Null, with nothing counted, when memory runs out or the size is negative.
Ptr NewTrackedPtrClear(int32_t size);
// The same without clearing, with 32 spare bytes at the end of the block (counted too).
Ptr NewTrackedPtr(int32_t size);
// Uncounts, releases and frees a block from this allocator. Null does nothing.
void DisposeTrackedPtr(Ptr block);

// Debug forms, for hunting a leak or an overrun: the block lives between the guards of a debug
// heap block (GuardedBlock) that remembers file and line, so a write past either end, or a block
// still in use when the pool is logged, is reported with the place that asked for it. The blocks
// are counted like the others. A debug block may be freed by either DisposeTrackedPtr; the debug
// form also names the place that frees it when the block is not one of its own (which it then
// leaves alone). A debugging tool for one thread at a time; TRACKED_HERE passes the caller's place.
Ptr NewTrackedPtr(int32_t size, const char* file, int32_t line);
Ptr NewTrackedPtrClear(int32_t size, const char* file, int32_t line);
void DisposeTrackedPtr(Ptr block, const char* file, int32_t line);
#define TRACKED_HERE __FILE__, __LINE__

// Bytes handed out and not yet freed, and the number of such blocks.
int32_t GetMemInUse();
int32_t GetNumPtrsInUse();
// What the allocator reports as available: always 0x7FFFFFFF.
int32_t GetTrackedMemAvailable();
// Kept for the allocator's interface: does nothing.
void CompactTrackedMem();
