// File URLs: a POSIX path and whether it names a folder.
#include "platform/toolbox/CFPrivate.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>

using namespace solvane_cf;

namespace solvane_cf
{
// Strips trailing slashes but keeps a lone "/", because the loop stops at length one, so "/tmp//"
// becomes "/tmp". isDirectory is stored as given and is never inferred from the path.
OpaqueCFURL* NewURL(std::string path, bool isDirectory)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto* u = new OpaqueCFURL;
    u->path = std::move(path);
    u->isDirectory = isDirectory;
    return u;
}
} // namespace solvane_cf

CFTypeID CFURLGetTypeID()
{
    return kURLID;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDir)
{
    assert(pathStyle == kCFURLPOSIXPathStyle && "only POSIX paths are offered");
    // An empty path yields null rather than a URL whose path is empty.
    if (!filePath || Str(filePath)->utf8.empty()) return nullptr;
    return NewURL(Str(filePath)->utf8, isDir);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDir)
{
    if (!buffer || bufLen <= 0) return nullptr;
    // strnlen stops at the first NUL inside bufLen, so a buffer of "ab\0cd" with bufLen 5 yields
    // the path "ab".
    return NewURL(std::string(reinterpret_cast<const char*>(buffer),
                              strnlen(reinterpret_cast<const char*>(buffer), size_t(bufLen))),
                  isDir);
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef component,
                                               Boolean isDir)
{
    std::string path = As<OpaqueCFURL>(url, kURLID)->path;
    // Stored paths end in '/' only when they are the root, so this adds exactly one separator. For
    // "/" nothing is added, giving "/name".
    if (path.empty() || path.back() != '/') path += '/';
    return NewURL(path + Str(component)->utf8, isDir);
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* fsRef)
{
    if (!fsRef) return nullptr;
    struct stat st {
    };
    // A failed stat leaves dir false, so a path that does not exist becomes a non-directory URL.
    bool dir = stat(fsRef->path, &st) == 0 && S_ISDIR(st.st_mode);
    return NewURL(fsRef->path, dir);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen)
{
    const std::string& p = As<OpaqueCFURL>(url, kURLID)->path;
    // Room for the terminating NUL is required: a 4-byte path needs maxBufLen of at least 5.
    if (!buffer || CFIndex(p.size()) + 1 > maxBufLen) return false;
    std::memcpy(buffer, p.c_str(), p.size() + 1);
    return true;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle)
{
    return NewString(As<OpaqueCFURL>(anURL, kURLID)->path);
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef)
{
    const std::string& p = As<OpaqueCFURL>(url, kURLID)->path;
    return fsRef && FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), fsRef, nullptr) == noErr;
}
