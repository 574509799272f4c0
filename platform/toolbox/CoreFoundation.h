// Core Foundation: the subset the system calls. Reference-counted objects (strings, numbers,
// booleans, data, arrays, dictionaries, URLs, bundles), console output, and XML property lists.
//
// Ownership follows the platform's rules: a function with Create or Copy in its name hands the caller
// a reference to release with CFRelease; Get functions do not. Constant strings (CFSTR), the two
// booleans and bundles live for the life of the module and ignore retain and release.
// Strings are kept as Unicode; the encodings offered are Mac Roman, ASCII, ISO Latin 1 and UTF-8.
// Objects are not locked: share an object between threads only for reading.
#pragma once

#include "platform/toolbox/Files.h"
#include "platform/toolbox/MacTypes.h"

#include <cstdarg>

using CFIndex = intptr_t;
using CFTypeID = unsigned long;
using CFOptionFlags = unsigned long;
using CFHashCode = unsigned long;
using CFStringEncoding = UInt32;

using CFTypeRef = const void*;
using CFAllocatorRef = const struct OpaqueCFAllocator*;
using CFStringRef = const struct OpaqueCFString*;
using CFMutableStringRef = struct OpaqueCFString*;
using CFNumberRef = const struct OpaqueCFNumber*;
using CFBooleanRef = const struct OpaqueCFBoolean*;
using CFDataRef = const struct OpaqueCFData*;
using CFMutableDataRef = struct OpaqueCFData*;
using CFArrayRef = const struct OpaqueCFArray*;
using CFMutableArrayRef = struct OpaqueCFArray*;
using CFDictionaryRef = const struct OpaqueCFDictionary*;
using CFMutableDictionaryRef = struct OpaqueCFDictionary*;
using CFURLRef = const struct OpaqueCFURL*;
using CFBundleRef = struct OpaqueCFBundle*;
using CFPropertyListRef = CFTypeRef;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length)
{
    return CFRange{location, length};
}

// Allocators: only the default one allocates; kCFAllocatorNull means "do not free" for NoCopy calls.
extern const CFAllocatorRef kCFAllocatorDefault;       // null
extern const CFAllocatorRef kCFAllocatorSystemDefault; // same as the default here
extern const CFAllocatorRef kCFAllocatorNull;

// Every object ------------------------------------------------------------------------------------
CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf); // asserts on null, as the platform crashes there
CFIndex CFGetRetainCount(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
CFHashCode CFHash(CFTypeRef cf);
// Writes a description to standard error: a string's own text, other objects in a readable form,
// followed by a newline.
void CFShow(CFTypeRef obj);

// Strings --------------------------------------------------------------------------------------
enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};
enum : CFOptionFlags { kCFCompareCaseInsensitive = 1 };
enum CFComparisonResult : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
};

CFTypeID CFStringGetTypeID();
// The constant string of a literal: CFSTR("text"). The text is UTF-8 (ASCII in practice).
#define CFSTR(cStr) SolvaneConstantString("" cStr "")
CFStringRef SolvaneConstantString(const char* utf8);

// Null when the bytes are not valid in the encoding (or the encoding is not offered).
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
// The text is copied in any case; unless contentsDeallocator is kCFAllocatorNull the caller's buffer
// is handed over and freed (free) at once, as the platform would on the string's release.
CFStringRef CFStringCreateWithCStringNoCopy(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding,
                                            CFAllocatorRef contentsDeallocator);
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr,
                                           CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
// printf formatting ("%@" is not offered: it asserts and gives null).
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format,
                                     ...);
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                 CFStringRef format, va_list arguments);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef theString); // in UTF-16 units
// false when the text (with its NUL) does not fit bufferSize or has a character the encoding lacks;
// the buffer then holds an empty string when bufferSize > 0.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding);
// The string's own bytes when they are already in that encoding (UTF-8 always; Mac Roman and ASCII
// for pure ASCII text), else null.
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFOptionFlags compareOptions);

// Numbers and booleans ------------------------------------------------------------------------------
enum CFNumberType : CFIndex {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14,
};
CFTypeID CFNumberGetTypeID();
CFNumberRef CFNumberCreate(CFAllocatorRef alloc, CFNumberType theType, const void* valuePtr);
// Converts to theType; false when the value had to be changed to fit (it is still stored).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
CFNumberType CFNumberGetType(CFNumberRef number); // kCFNumberSInt64Type or kCFNumberFloat64Type
Boolean CFNumberIsFloatType(CFNumberRef number);

CFTypeID CFBooleanGetTypeID();
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
Boolean CFBooleanGetValue(CFBooleanRef boolean);

// Data ----------------------------------------------------------------------------------------
CFTypeID CFDataGetTypeID();
CFDataRef CFDataCreate(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length);
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef alloc, CFIndex capacity);
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFDataRef theData);
CFIndex CFDataGetLength(CFDataRef theData);
const UInt8* CFDataGetBytePtr(CFDataRef theData);
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData);
void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer); // the range must lie inside
void CFDataSetLength(CFMutableDataRef theData, CFIndex length);       // new bytes are zero
void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length);

// Arrays ----------------------------------------------------------------------------------------
// Call-back tables: &kCFTypeArrayCallBacks retains the values; null leaves them alone.
struct CFArrayCallBacks {
    CFIndex version;
};
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
CFTypeID CFArrayGetTypeID();
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                       const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFArrayRef theArray);
CFIndex CFArrayGetCount(CFArrayRef theArray);
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx); // asserts on a bad index, null
void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value);
void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value);
void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx);
void CFArrayRemoveAllValues(CFMutableArrayRef theArray);

// Dictionaries ---------------------------------------------------------------------------------------
// Keys compare with CFEqual. &kCFTypeDictionaryKeyCallBacks / &kCFCopyStringDictionaryKeyCallBacks /
// &kCFTypeDictionaryValueCallBacks retain; null leaves keys or values alone (compared by address).
struct CFDictionaryKeyCallBacks {
    CFIndex version;
};
struct CFDictionaryValueCallBacks {
    CFIndex version;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
using CFDictionaryApplierFunction = void (*)(const void* key, const void* value, void* context);
CFTypeID CFDictionaryGetTypeID();
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef alloc, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef alloc, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity,
                                                     CFDictionaryRef theDict);
CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key);
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value);
Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key);
// Keys and values in insertion order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values);
void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context);
void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value);
void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value); // if absent
void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key,
                              const void* value); // if present
void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key);
void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict);

// URLs (file URLs only) ---------------------------------------------------------------------------
enum CFURLPathStyle : CFIndex { kCFURLPOSIXPathStyle = 0 };
CFTypeID CFURLGetTypeID();
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef alloc, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory);
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef alloc, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory);
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef alloc, const FSRef* fsRef);
// false when the path (with its NUL) does not fit maxBufLen.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen);
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
// false when the item does not exist.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);

// Bundles ----------------------------------------------------------------------------------------
// A deliverable is a bundle folder <folder>/<id>.so + <folder>/Resources/. Found by identifier: among
// the folders registered with SolvaneRegisterBundle, then the calling module itself when it is the
// deliverable of that identifier (its folder found from its own code address), then any loaded module
// whose file is <id>/<id>.so. Bundles live as long as the module.
CFTypeID CFBundleGetTypeID();
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
// Resources/<name>.<type> (or Resources/<subDir>/...), null when the file does not exist.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName);
// Opens Resources/<id>.rsrc read-only and puts it on the resource chain without making it current (the
// current file stays as it was). Returns its reference, or -1 with ResError set.
SInt16 CFBundleOpenBundleResourceMap(CFBundleRef bundle);
void CFBundleCloseBundleResourceMap(CFBundleRef bundle, SInt16 refNum);

// Tells the bundle look-up where the bundle of `identifier` lies (tests and simulated hosts that are
// not deliverables themselves). A later call for the same identifier replaces the folder.
void SolvaneRegisterBundle(const char* identifier, const char* folder);
// The identifier of the calling deliverable, null outside one.
const char* SolvaneOwnBundleIdentifier();
// Called once, when the module loads, by the source the build generates for each deliverable
// (solvane_bundle in cmake/Solvane.cmake); `identifier` is a string literal that lives as long as the
// module.
void SolvaneSetOwnBundleIdentifier(const char* identifier);

// Property lists (XML) ----------------------------------------------------------------------------
// A property list is a string, number, boolean, data, array or dictionary with string keys.
enum CFPropertyListMutabilityOptions : CFOptionFlags {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
};
// The XML form (UTF-8), or null when the object is not a property list (or nests deeper than 512).
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef propertyList);
// The object of an XML property list, or null with *errorString (when not null) set to a new string
// that names the line and the fault. Checked input: any byte sequence gives an object or an error.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef alloc, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption, CFStringRef* errorString);
