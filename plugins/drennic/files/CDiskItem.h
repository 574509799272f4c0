// A named item on the disk: the root of the sound-file classes.
//
// Paths are POSIX paths of at most kMaxPathBytes bytes; longer paths fail, they are never cut.
// Used on the editor thread only (loading and saving the recording); never on the audio thread.
#pragma once

#include "platform/toolbox/MacTypes.h"

#include <string>

class CDiskItem
{
public:
    static constexpr size_t kMaxPathBytes = 1024;

    CDiskItem() = default;
    explicit CDiskItem(const std::string& path) : mPath(path) {}
    virtual ~CDiskItem() = default;

    CDiskItem(const CDiskItem&) = delete;
    CDiskItem& operator=(const CDiskItem&) = delete;

    virtual OSErr Open() = 0;
    virtual OSErr Close() = 0;
    virtual bool IsItemFolder() { return false; }
    // Copies the path; fnfErr when it is empty.
    virtual OSErr GetPath(std::string& s);

    // bdNamErr for a path the file system must not be handed: longer than kMaxPathBytes or holding a
    // NUL byte (which would silently name a different file); else noErr.
    static OSErr CheckPath(const std::string& path);

protected:
    std::string mPath;
};
