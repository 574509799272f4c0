// File Manager: FSSpecs and FSRefs over POSIX paths.
//
// There is one volume (vRefNum kSolvaneVolume). A directory ID names a folder through a
// table that grows as folders are seen: fsRtDirID is "/", and every other folder gets the next free
// number the first time a path through it is converted. An FSSpec's name is Mac Roman (":" in
// it stands for "/" in the POSIX name, as on the original system). Paths are at most
// kSolvanePathMax bytes including the terminating NUL; a longer one fails, it is never cut.
// UI-thread and file-loading code only; the directory table is guarded by a lock.
#pragma once

#include "platform/toolbox/MacTypes.h"

constexpr size_t kSolvanePathMax = 1024; // bytes, terminating NUL included
constexpr SInt16 kSolvaneVolume = -1;
constexpr SInt32 fsRtParID = 1;
constexpr SInt32 fsRtDirID = 2;

// A file-system reference: an absolute path. Never stored in files or sent to hosts.
struct FSRef {
    char path[kSolvanePathMax];
};

// Finder information of a file, from its AppleDouble "._name" sidecar (zeros when there is none).
struct FInfo {
    OSType fdType;
    OSType fdCreator;
    UInt16 fdFlags;
    Point fdLocation;
    SInt16 fdFldr;
};
struct FileInfo { // the catalog form of the same 16 bytes
    OSType fileType;
    OSType fileCreator;
    UInt16 finderFlags;
    Point location;
    UInt16 reservedField;
};

enum : UInt32 {
    kFSCatInfoNone = 0,
    kFSCatInfoVolume = 0x0004,
    kFSCatInfoParentDirID = 0x0008,
    kFSCatInfoNodeID = 0x0010,
    kFSCatInfoNodeFlags = 0x0002,
    kFSCatInfoDataSizes = 0x4000,
    kFSCatInfoFinderInfo = 0x0800,
};
enum : UInt16 { kFSNodeIsDirectoryMask = 0x0010 };
using FSCatalogInfoBitmap = UInt32;

// The fields of the catalog information that are filled here.
struct FSCatalogInfo {
    UInt16 nodeFlags;
    SInt16 volume;
    SInt32 parentDirID;
    SInt32 nodeID; // a folder's directory ID; 0 for a file
    UInt64 dataLogicalSize;
    UInt8 finderInfo[16]; // a FileInfo
};

// FSSpec <-> path ------------------------------------------------------------------------------

// The FSSpec of fileName in folder dirID. fileName is a leaf name (no ":"), or empty for the
// folder itself. Returns noErr when the item exists, fnfErr when only its folder does (spec filled),
// dirNFErr when the folder is unknown or gone, bdNamErr for a bad or too long name, nsvErr for a
// volume other than ours.
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);
// Path -> FSSpec: noErr when the item exists, fnfErr when only its folder does (spec filled),
// dirNFErr, bdNamErr (leaf over 63 bytes or not Mac Roman), paramErr (relative or too long path).
OSErr FSPathMakeFSSpec(const char* path, FSSpec* spec);
// FSSpec -> absolute path into path[capacity]. bdNamErr when it does not fit (never cut).
OSErr FSpMakePath(const FSSpec* spec, char* path, size_t capacity);
// The path of folder dirID.
OSErr GetDirectoryPath(SInt32 dirID, char* path, size_t capacity);
// The directory ID of a folder path (allocated on first sight).
OSErr GetDirectoryID(const char* folderPath, SInt32* dirID);

// FSRef ---------------------------------------------------------------------------------------
// The item must exist (fnfErr otherwise). isDirectory may be null.
OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
OSErr FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);
// outName must be null (Unicode names are not provided); fsSpec and parentRef may be null.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       void* outName, FSSpec* fsSpec, FSRef* parentRef);

// Finder information ---------------------------------------------------------------------------
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo);
// The Finder type and creator of the file at path, from "._name" beside it (0 when there is no
// sidecar or it has no Finder information). fnfErr when the file itself does not exist.
OSErr GetFinderTypeOfPath(const char* path, OSType* fileType, OSType* creator);

// Open files --------------------------------------------------------------------------------------

// The file control block of an open file: only resource files are opened through the File Manager
// here, so refNum is a resource file reference (Resources.h).
struct FCBPBRec {
    SInt16 ioResult;
    StringPtr ioNamePtr; // receives the file name when not null (Str63)
    SInt16 ioVRefNum;
    SInt16 ioRefNum;
    SInt16 ioFCBIndx; // must be 0: look up by ioRefNum
    UInt32 ioFCBFlags;
    SInt16 ioFCBVRefNum;
    SInt32 ioFCBParID;
};
using FCBPBPtr = FCBPBRec*;
OSErr PBGetFCBInfoSync(FCBPBPtr paramBlock);
// The volume, folder and name of an open resource file (rfNumErr when refNum is not open,
// fnfErr when it was opened from memory).
OSErr FSSpecFromRefNum(SInt16 refNum, FSSpec* spec);

// Aliases ---------------------------------------------------------------------------------------
// An alias record here is a handle holding the target's FSSpec; nothing reads it back.
using AliasHandle = Handle;
OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias);

// Helpers ---------------------------------------------------------------------------------------
// Converts one POSIX path component (UTF-8) to an FSSpec name (Mac Roman, "/" <-> ":"); false when
// it has a character outside Mac Roman or exceeds 63 bytes.
bool PosixNameToSpecName(const char* name, size_t length, Str63 out);
// And back; false when the result does not fit capacity.
bool SpecNameToPosixName(ConstStr63Param name, char* out, size_t capacity);
