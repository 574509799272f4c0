/*
 * Maps File Manager calls onto POSIX paths on one volume. Each path is first resolved lexically,
 * then split into a folder and a leaf. The folder becomes a directory ID through a process-wide
 * table kept under a mutex. The leaf is converted between UTF-8 and a Mac Roman Str63, with "/"
 * and ":" swapped. An FSRef carries the resolved path itself, Finder information comes from the
 * AppleDouble sidecar, and an open resource file is traced back to its path through
 * GetResFilePath.
 */
#include "platform/toolbox/Files.h"

#include "platform/toolbox/ByteOrder.h"

#include "platform/toolbox/AppleDouble.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/TextEncoding.h"

#include <cassert>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// This caps how many bytes ReadWholeFile may load from one sidecar: 64 MiB.
constexpr size_t kMaxSidecar = 64u << 20;
constexpr UInt32 kioFCBResourceMask = 0x0200;

// Directory IDs: fsRtDirID is "/", the rest are handed out on first sight and never reused.
struct DirectoryTable {
    std::mutex lock;
    std::map<SInt32, std::string> byID{{fsRtDirID, "/"}};
    std::map<std::string, SInt32> byPath{{"/", fsRtDirID}};
    // IDs are handed out from 100 upward. The counter only increases, and both maps always gain
    // entries together.
    SInt32 next = 100;
};
DirectoryTable& Directories()
{
    static DirectoryTable table;
    return table;
}

// Returns a folder's known ID or assigns the next one. It does not check that the folder exists;
// the callers here stat or IsDirectory it first.
SInt32 IDOfFolder(const std::string& folder)
{
    DirectoryTable& t = Directories();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byPath.find(folder);
    if (it != t.byPath.end()) return it->second;
    SInt32 id = t.next++;
    t.byPath[folder] = id;
    t.byID[id] = folder;
    return id;
}

// Copies the path out under the lock. The folder may be gone by the time the caller uses it, so
// FSMakeFSSpec also calls IsDirectory.
bool FolderOfID(SInt32 id, std::string& folder)
{
    DirectoryTable& t = Directories();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byID.find(id);
    if (it == t.byID.end()) return false;
    folder = it->second;
    return true;
}

// An absolute path with "//", "." and ".." resolved lexically; false for a relative or too long one.
bool Normalise(const char* path, std::string& out)
{
    if (!path || path[0] != '/' || std::strlen(path) >= kSolvanePathMax) return false;
    std::vector<std::string> parts;
    const char* p = path;
    // Each pass takes one component. For "/a//./b/../c" that leaves a and c, which gives "/a/c". A
    // ".." at the root is dropped, so "/.." gives "/".
    while (*p) {
        while (*p == '/')
            ++p;
        const char* start = p;
        while (*p && *p != '/')
            ++p;
        std::string part(start, size_t(p - start));
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    out.clear();
    for (auto& part : parts)
        out += "/" + part;
    if (out.empty()) out = "/";
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ExistsPath(const std::string& path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0;
}

OSErr CopyOut(const std::string& s, char* out, size_t capacity)
{
    // The +1 counts the NUL. Exceeding either the caller's capacity or kSolvanePathMax returns
    // bdNamErr and writes nothing.
    if (s.size() + 1 > capacity || s.size() + 1 > kSolvanePathMax) return bdNamErr;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return noErr;
}

void SplitPath(const std::string& norm, std::string& folder, std::string& leaf)
{
    // norm always starts with "/". For "/x" the slash is at 0, so the folder is "/" and the leaf
    // is "x". For "/" itself the leaf is empty.
    size_t slash = norm.rfind('/');
    folder = slash == 0 ? "/" : norm.substr(0, slash);
    leaf = norm.substr(slash + 1);
}

// The Finder information bytes of path's sidecar; false when there are none.
bool ReadFinderInfo(const std::string& path, uint8_t info[16])
{
    char sidecar[kSolvanePathMax];
    // A missing, unreadable or short sidecar entry returns false and leaves info untouched. Every
    // caller zeroes info beforehand.
    if (!AppleDoubleSidecarPath(path.c_str(), sidecar, sizeof sidecar)) return false;
    std::vector<uint8_t> image;
    if (ReadWholeFile(sidecar, kMaxSidecar, image) != noErr) return false;
    size_t off = 0, len = 0;
    if (FindAppleDoubleEntry(image.data(), image.size(), kAppleDoubleFinderInfo, &off, &len) != noErr)
        return false;
    if (len < 16) return false;
    std::memcpy(info, image.data() + off, 16);
    return true;
}

} // namespace

bool PosixNameToSpecName(const char* name, size_t length, Str63 out)
{
    std::string roman;
    // The 63-byte limit applies to the Mac Roman bytes after conversion. A ":" in the POSIX name
    // becomes "/".
    if (!UTF8ToMacRoman(name, length, roman) || roman.size() > 63) return false;
    for (char& c : roman)
        if (c == ':') c = '/';
    out[0] = uint8_t(roman.size());
    std::memcpy(out + 1, roman.data(), roman.size());
    return true;
}

bool SpecNameToPosixName(ConstStr63Param name, char* out, size_t capacity)
{
    size_t n = name[0] > 63 ? 63 : name[0];
    std::string roman(reinterpret_cast<const char*>(name + 1), n);
    // "." and "..", and names holding NUL or ":", have no POSIX form and are refused.
    if (roman == "." || roman == "..") return false;
    for (char& c : roman) {
        if (c == 0 || c == ':') return false;
        if (c == '/') c = ':';
    }
    std::string utf8;
    MacRomanToUTF8(roman.data(), roman.size(), utf8);
    return CopyOut(utf8, out, capacity) == noErr;
}

OSErr GetDirectoryPath(SInt32 dirID, char* path, size_t capacity)
{
    std::string folder;
    if (!FolderOfID(dirID, folder)) return dirNFErr;
    return CopyOut(folder, path, capacity);
}

OSErr GetDirectoryID(const char* folderPath, SInt32* dirID)
{
    std::string norm;
    if (!Normalise(folderPath, norm)) return paramErr;
    if (!IsDirectory(norm)) return dirNFErr;
    *dirID = IDOfFolder(norm);
    return noErr;
}

OSErr FSPathMakeFSSpec(const char* path, FSSpec* spec)
{
    std::string norm;
    if (!Normalise(path, norm)) return paramErr;
    // The spec is zeroed up front. On dirNFErr or bdNamErr the caller therefore gets a zero parID
    // and an empty name.
    std::memset(spec, 0, sizeof *spec);
    spec->vRefNum = kSolvaneVolume;
    // The root has no parent folder: it gets parID fsRtParID and an empty name, which FSpMakePath
    // turns back into "/".
    if (norm == "/") {
        spec->parID = fsRtParID;
        return noErr;
    }
    std::string folder, leaf;
    SplitPath(norm, folder, leaf);
    if (!IsDirectory(folder)) return dirNFErr;
    Str63 name;
    if (!PosixNameToSpecName(leaf.data(), leaf.size(), name)) return bdNamErr;
    spec->parID = IDOfFolder(folder);
    std::memcpy(spec->name, name, size_t(name[0]) + 1);
    // On fnfErr the spec is still complete, naming an item that does not exist yet.
    return ExistsPath(norm) ? noErr : fnfErr;
}

OSErr FSpMakePath(const FSSpec* spec, char* path, size_t capacity)
{
    if (!spec) return paramErr;
    // A vRefNum of 0 is accepted as well as ours.
    if (spec->vRefNum != kSolvaneVolume && spec->vRefNum != 0) return nsvErr;
    if (spec->parID == fsRtParID) return CopyOut("/", path, capacity);
    std::string folder;
    if (!FolderOfID(spec->parID, folder)) return dirNFErr;
    if (spec->name[0] == 0) return CopyOut(folder, path, capacity);
    char leaf[kSolvanePathMax];
    if (!SpecNameToPosixName(spec->name, leaf, sizeof leaf)) return bdNamErr;
    std::string full = folder == "/" ? "/" + std::string(leaf) : folder + "/" + leaf;
    return CopyOut(full, path, capacity);
}

OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec)
{
    if (vRefNum != kSolvaneVolume && vRefNum != 0) return nsvErr;
    std::string folder;
    if (!FolderOfID(dirID, folder) || !IsDirectory(folder)) return dirNFErr;
    size_t n = fileName ? fileName[0] : 0;
    // An empty name goes through the path form. For a folder other than the root, this gives its
    // parent's ID plus its own name, not dirID with an empty name.
    if (n == 0) return FSPathMakeFSSpec(folder.c_str(), spec);
    // The ":" test runs on the raw Mac bytes, before the length check.
    if (std::memchr(fileName + 1, ':', n)) {
        assert(!"FSMakeFSSpec: partial Mac path names are not supported");
        return paramErr;
    }
    if (n > 63) return bdNamErr;
    Str63 name;
    name[0] = uint8_t(n);
    std::memcpy(name + 1, fileName + 1, n);
    char leaf[kSolvanePathMax];
    if (!SpecNameToPosixName(name, leaf, sizeof leaf)) return bdNamErr;
    std::string full = folder == "/" ? "/" + std::string(leaf) : folder + "/" + leaf;
    // SpecNameToPosixName only bounded the leaf, so the joined path is checked here.
    if (full.size() + 1 > kSolvanePathMax) return bdNamErr;
    std::memset(spec, 0, sizeof *spec);
    spec->vRefNum = kSolvaneVolume;
    spec->parID = dirID;
    std::memcpy(spec->name, name, n + 1);
    return ExistsPath(full) ? noErr : fnfErr;
}

OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory)
{
    std::string norm;
    if (!Normalise(reinterpret_cast<const char*>(path), norm)) return paramErr;
    struct stat st {
    };
    if (stat(norm.c_str(), &st) != 0) return fnfErr;
    // This copy fits because Normalise rejected inputs of kSolvanePathMax bytes or more, and
    // resolving never lengthens a path.
    std::memcpy(ref->path, norm.c_str(), norm.size() + 1);
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return noErr;
}

OSErr FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize)
{
    return CopyOut(ref->path, reinterpret_cast<char*>(path), maxPathSize);
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef)
{
    char path[kSolvanePathMax];
    OSErr err = FSpMakePath(source, path, sizeof path);
    if (err != noErr) return err;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path), newRef, nullptr);
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info, void* outName,
                       FSSpec* fsSpec, FSRef* parentRef)
{
    if (outName) {
        assert(!"FSGetCatalogInfo: Unicode names are not provided");
        return paramErr;
    }
    std::string norm;
    if (!Normalise(ref->path, norm)) return paramErr;
    struct stat st {
    };
    if (stat(norm.c_str(), &st) != 0) return fnfErr;
    std::string folder, leaf;
    SplitPath(norm, folder, leaf);
    if (info) {
        std::memset(info, 0, sizeof *info);
        bool dir = S_ISDIR(st.st_mode);
        // Only requested fields are written; all others stay zero from the memset.
        if (whichInfo & kFSCatInfoNodeFlags) info->nodeFlags = dir ? kFSNodeIsDirectoryMask : 0;
        if (whichInfo & kFSCatInfoVolume) info->volume = kSolvaneVolume;
        if (whichInfo & kFSCatInfoParentDirID)
            info->parentDirID = norm == "/" ? fsRtParID : IDOfFolder(folder);
        // nodeID is set only for directories; a file keeps 0.
        if ((whichInfo & kFSCatInfoNodeID) && dir) info->nodeID = IDOfFolder(norm);
        if ((whichInfo & kFSCatInfoDataSizes) && !dir) info->dataLogicalSize = UInt64(st.st_size);
        if (whichInfo & kFSCatInfoFinderInfo) ReadFinderInfo(norm, info->finderInfo);
    }
    if (fsSpec) {
        OSErr err = FSPathMakeFSSpec(norm.c_str(), fsSpec);
        if (err != noErr) return err;
    }
    // For "/" the parent reference is "/" itself.
    if (parentRef) std::memcpy(parentRef->path, folder.c_str(), folder.size() + 1);
    return noErr;
}

OSErr GetFinderTypeOfPath(const char* path, OSType* fileType, OSType* creator)
{
    std::string norm;
    if (!Normalise(path, norm)) return paramErr;
    if (!ExistsPath(norm)) return fnfErr;
    uint8_t info[16] = {};
    ReadFinderInfo(norm, info);
    // Type and creator are read big-endian from bytes 0 to 3 and 4 to 7. They are 0 when there is
    // no sidecar.
    if (fileType) *fileType = GetBE32(info);
    if (creator) *creator = GetBE32(info + 4);
    return noErr;
}

OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo)
{
    char path[kSolvanePathMax];
    OSErr err = FSpMakePath(spec, path, sizeof path);
    if (err != noErr) return err;
    if (!ExistsPath(path)) return fnfErr;
    uint8_t info[16] = {};
    ReadFinderInfo(path, info);
    fndrInfo->fdType = GetBE32(info);
    fndrInfo->fdCreator = GetBE32(info + 4);
    fndrInfo->fdFlags = GetBE16(info + 8);
    fndrInfo->fdLocation.v = SInt16(GetBE16(info + 10));
    fndrInfo->fdLocation.h = SInt16(GetBE16(info + 12));
    fndrInfo->fdFldr = SInt16(GetBE16(info + 14));
    return noErr;
}

OSErr PBGetFCBInfoSync(FCBPBPtr pb)
{
    // Only a look-up by ioRefNum (index 0) is served.
    if (pb->ioFCBIndx != 0) {
        assert(!"PBGetFCBInfoSync: indexed look-up is not supported");
        return pb->ioResult = paramErr;
    }
    char path[kSolvanePathMax];
    OSErr err = GetResFilePath(pb->ioRefNum, path, sizeof path);
    if (err == noErr) {
        FSSpec spec;
        err = FSPathMakeFSSpec(path, &spec);
        if (err == noErr) {
            pb->ioVRefNum = spec.vRefNum;
            pb->ioFCBVRefNum = spec.vRefNum;
            pb->ioFCBParID = spec.parID;
            pb->ioFCBFlags = kioFCBResourceMask;
            if (pb->ioNamePtr) std::memcpy(pb->ioNamePtr, spec.name, size_t(spec.name[0]) + 1);
        }
    }
    // The result is both stored in ioResult and returned.
    return pb->ioResult = err;
}

OSErr FSSpecFromRefNum(SInt16 refNum, FSSpec* spec)
{
    // The local name buffer receives the file name through ioNamePtr.
    FCBPBRec pb{};
    Str63 name;
    pb.ioNamePtr = name;
    pb.ioRefNum = refNum;
    OSErr err = PBGetFCBInfoSync(&pb);
    if (err != noErr) return err;
    std::memset(spec, 0, sizeof *spec);
    spec->vRefNum = pb.ioFCBVRefNum;
    spec->parID = pb.ioFCBParID;
    std::memcpy(spec->name, name, size_t(name[0]) + 1);
    return noErr;
}

OSErr NewAlias(const FSSpec*, const FSSpec* target, AliasHandle* alias)
{
    if (!alias) return paramErr;
    *alias = nullptr;
    if (!target) return paramErr;
    return PtrToHand(target, alias, sizeof *target);
}
