// Resource Manager over the classic resource-file format, read and written by our own code.
//
// Open resource files form a chain in the order they were opened; the current file is one of them
// (or none: reference 0, where nothing is found). Opening a file makes it current. Get1Resource
// searches the current file only, GetResource the current file and then the files opened before it.
// Every module that links this library (each deliverable) has its own chain and current file.
// Resource handles are Memory.h handles owned by the Resource Manager until released or detached.
//
// Resources of the layouts the system reads as structures ('DLOG', 'ALRT', 'DITL', 'MENU', 'RECT',
// 'STR#') are delivered with their 16- and 32-bit fields in native byte order and flipped back to
// big-endian when written, as on the original platform; every other type is delivered as stored.
//
// Every byte of a file is outside input: offsets and lengths are checked before use. A file that does
// not hold a well-formed map is refused with mapReadErr and changes nothing (chain, current file).
// UI thread only (the chain is process-wide state of the module).
#pragma once

#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/Files.h"

using ResFileRefNum = SInt16;
using ResAttributes = SInt16;

enum : SInt8 { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };

enum : SInt16 {
    resSysHeap = 64,
    resPurgeable = 32,
    resLocked = 16,
    resProtected = 8,
    resPreload = 4,
    resChanged = 2,
};

// The chain ------------------------------------------------------------------------------------
ResFileRefNum CurResFile(); // 0 when no file is current
// Makes an open file current. A reference that is not open (-1 after a failed open, for instance)
// changes nothing and sets ResError to resFNotFound; 0 selects no file.
void UseResFile(ResFileRefNum refNum);
OSErr ResError();
// Writes a writable file's changes, disposes its resource handles (not detached ones), and takes it off
// the chain. When it was current, the file opened before it becomes current (0 when none).
void CloseResFile(ResFileRefNum refNum);
// The reference of the topmost open file (the last opened), 0 when none.
ResFileRefNum GetTopResourceFile();

// Opening: each returns the new reference and makes it current, or -1 with ResError set
// (fnfErr, mapReadErr, memFullErr, permErr, bdNamErr) and the chain untouched. ----------------
// The resource fork of a file: the fork inside its AppleDouble sidecar "._name" when that exists,
// otherwise the file itself read as a resource file.
ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission);
ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission);
// The file at path read as a resource file (a "flat" file such as Resources/<name>.rsrc). A file
// that is itself an AppleDouble file is taken by its resource-fork entry (read-only).
ResFileRefNum OpenResFileAtPath(const char* path, SInt8 permission);
// The resource fork held in the AppleDouble sidecar "._name" of the file at dataFilePath (read-only).
// File control block information names the data file.
ResFileRefNum OpenAppleDoubleResFile(const char* dataFilePath);
// A read-only copy of size bytes of resource-file data (no file behind it).
ResFileRefNum OpenResFileFromMemory(const void* data, size_t size);

// Reading --------------------------------------------------------------------------------------
// Null with ResError resNotFound when absent; mapReadErr when the stored data of a flipped type is
// malformed. Asking twice gives the same handle until it is released.
Handle Get1Resource(ResType theType, ResID theID);
Handle GetResource(ResType theType, ResID theID);
Handle Get1NamedResource(ResType theType, ConstStr255Param name);
SInt16 Count1Resources(ResType theType);
Handle Get1IndResource(ResType theType, SInt16 index); // index 1..Count1Resources
SInt16 Count1Types();
void Get1IndType(ResType* theType, SInt16 index); // index 1..Count1Types; 0 when out of range
// ID, type and name (Pascal, may be null) of a resource handle; resNotFound for another handle.
void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name);
ResAttributes GetResAttrs(Handle theResource);
ResFileRefNum HomeResFile(Handle theResource); // -1 for a handle that is not a resource
// Size of the resource's data as stored (-1 and resNotFound for another handle).
SInt32 GetResourceSizeOnDisk(Handle theResource);
// Disposes a resource handle; the next Get reads it anew. Null or a non-resource: ResError only.
void ReleaseResource(Handle theResource);
// The handle stays valid and becomes the caller's (DisposeHandle); the resource forgets it.
void DetachResource(Handle theResource);

// Writing (files opened with fsWrPerm or fsRdWrPerm) ---------------------------------------------
// An empty resource file at path; dupFNErr when something exists there. (HCreateResFile-like.)
OSErr CreateResFileAtPath(const char* path);
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, SInt16 scriptTag);
// Adds theData (whose contents are in native order for the flipped types) to the current file;
// the Resource Manager owns the handle afterwards. name may be null or empty.
void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name);
void ChangedResource(Handle theResource); // its handle's contents are written on update
void RemoveResource(Handle theResource);  // the handle becomes the caller's
void WriteResource(Handle theResource);   // kept for the calling shape: writing happens on update
void UpdateResFile(ResFileRefNum refNum); // writes the whole file now

// The byte-order conversion used for the flipped types, for code that builds resource data by hand
// (tools/rescomp builds big-endian data and converts it before AddResource). false (nothing done
// past the first bad field) when the data does not hold a well-formed resource of that type.
bool ResourceBigEndianToNative(ResType theType, void* data, size_t size);
bool ResourceNativeToBigEndian(ResType theType, void* data, size_t size);

// The path of the file behind an open reference (the data file for an AppleDouble fork).
// rfNumErr when not open, fnfErr when it has no file, bdNamErr when capacity is too small.
OSErr GetResFilePath(ResFileRefNum refNum, char* path, size_t capacity);

// The AppleDouble sidecar path "dir/._name" for "dir/name" into out[capacity]; false if too long.
bool AppleDoubleSidecarPath(const char* dataFilePath, char* out, size_t capacity);
