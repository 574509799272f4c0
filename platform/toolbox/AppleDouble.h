// AppleDouble sidecars: the "._name" file that carries a file's resource fork and Finder information
// on file systems without forks. Layout (big-endian): magic 0x00051607, version, 16 filler bytes, a
// 16-bit entry count, then 12-byte entries (ID, offset, length) pointing into the file.
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <vector>

enum : UInt32 {
    kAppleDoubleMagic = 0x00051607,
    kAppleDoubleResourceFork = 2,
    kAppleDoubleFinderInfo = 9,
};

// Finds entry `entryID` in an AppleDouble image held in memory. noErr with the entry's offset and
// length (wholly inside the image); resNotFound when the image has no such entry; mapReadErr when the
// image is not a well-formed AppleDouble file (bad magic, table or entry outside the image).
OSErr FindAppleDoubleEntry(const uint8_t* image, size_t size, UInt32 entryID, size_t* offset, size_t* length);

// Reads the whole file at path (at most maxBytes; larger files give mapReadErr). fnfErr when it cannot
// be opened, ioErr on a read error.
OSErr ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>& out);
