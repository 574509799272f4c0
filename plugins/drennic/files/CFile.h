// A binary file opened through the C standard library.
//
// Status codes are the file system's: fnfErr (-43) no such file, fnOpnErr (-38) not open or not
// creatable, eofErr (-39) a short transfer, dupFNErr (-48) the file exists, bdNamErr (-37) a path
// that is too long. Offsets are absolute byte positions; they are 64-bit so that a chunk walk can
// never wrap.
#pragma once

#include "plugins/drennic/files/CDiskItem.h"

#include <cstdio>

class CFile : public CDiskItem
{
public:
    CFile() = default;
    explicit CFile(const std::string& path) : CDiskItem(path) {}
    ~CFile() override;

    // Opens the path for binary reading. Returns the real error when that fails (fnfErr for a missing
    // file, permErr when access is refused, ...); reads then report fnOpnErr.
    OSErr Open() override;
    OSErr Close() override;
    // Creates the file for binary writing: dupFNErr when a file exists at the path, fnOpnErr when it
    // cannot be created. The creator code is not used on this platform.
    virtual OSErr CreateFile(unsigned short creator);
    // Reads count bytes at offset; on a short read count becomes the number read and the result is eofErr.
    virtual OSErr ReadBytes(UInt32& count, UInt64 offset, void* buffer);
    virtual OSErr WriteBytes(UInt32 count, UInt64 offset, const void* buffer);
    // The same at the current position.
    virtual OSErr ReadBytes(UInt32& count, void* buffer);
    virtual OSErr WriteBytes(UInt32 count, const void* buffer);
    // The text after the last "." of the last path component, or "" when it has none.
    virtual std::string GetExtension();
    // The whole path.
    virtual OSErr GetName(std::string& s);

    bool Exists();
    static bool Exists(const std::string& path);
    bool IsOpen() const { return mOpen; }
    // Length of the open file in bytes, or -1 when not open.
    SInt64 Length();

private:
    bool mOpen = false;
    FILE* mStream = nullptr;
};
