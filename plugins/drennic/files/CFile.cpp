/*
 * Wraps a C stdio stream opened in binary mode. Open and CreateFile set mStream and mOpen
 * together, Close clears both, and every transfer returns fnOpnErr unless mOpen is set. A failed
 * open's errno becomes a file-system status through ErrnoToOSErr. The positioned transfers seek
 * with fseeko and then hand over to the unpositioned ones, so both share one set of results.
 */
#include "plugins/drennic/files/CFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace
{

// Only errno values from a failed fopen come through here; any value not listed is reported as
// ioErr.
OSErr ErrnoToOSErr(int e)
{
    switch (e) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
        return fnfErr;
    case EACCES:
    case EPERM:
        return permErr;
    case EROFS:
        return wPrErr;
    case ENAMETOOLONG:
        return bdNamErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    default:
        return ioErr;
    }
}

} // namespace

CFile::~CFile()
{
    // Releases the FILE so that no stream outlives the object.
    CFile::Close();
}

OSErr CFile::Open()
{
    if (OSErr err = CheckPath(mPath)) return err;
    // Calling Open on an object that is already open closes the old stream first and then opens
    // the path again.
    Close();
    struct stat st;
    if (::stat(mPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return fnfErr; // a folder opens for reading on Linux but is no file
    mStream = std::fopen(mPath.c_str(), "rb");
    // fopen sets errno on failure, and that value is turned into a status here.
    if (!mStream) return ErrnoToOSErr(errno);
    mOpen = true;
    return noErr;
}

OSErr CFile::Close()
{
    if (mStream) std::fclose(mStream);
    mStream = nullptr;
    mOpen = false;
    return noErr;
}

OSErr CFile::CreateFile(unsigned short)
{
    if (OSErr err = CheckPath(mPath)) return err;
    // This check runs before Close, so a dupFNErr result leaves any stream that is already open in
    // place.
    if (Exists()) return dupFNErr;
    Close();
    // "x": never truncate a file that appeared between the check and the creation.
    mStream = std::fopen(mPath.c_str(), "wbx");
    // EEXIST means the file appeared after the Exists check; every other failure is reported as
    // fnOpnErr.
    if (!mStream) return errno == EEXIST ? OSErr(dupFNErr) : OSErr(fnOpnErr);
    mOpen = true;
    return noErr;
}

OSErr CFile::ReadBytes(UInt32& count, UInt64 offset, void* buffer)
{
    if (!mOpen) return fnOpnErr;
    // An offset beyond INT64_MAX cannot be an off_t. A failed seek reports eofErr with count 0,
    // the same as a read at the end.
    if (offset > UInt64(INT64_MAX) || ::fseeko(mStream, off_t(offset), SEEK_SET) != 0) {
        count = 0;
        return eofErr;
    }
    return ReadBytes(count, buffer);
}

OSErr CFile::WriteBytes(UInt32 count, UInt64 offset, const void* buffer)
{
    if (!mOpen) return fnOpnErr;
    // For writes, a position that cannot be reached is ioErr rather than eofErr.
    if (offset > UInt64(INT64_MAX) || ::fseeko(mStream, off_t(offset), SEEK_SET) != 0) return ioErr;
    return WriteBytes(count, buffer);
}

OSErr CFile::ReadBytes(UInt32& count, void* buffer)
{
    if (!mOpen) return fnOpnErr;
    if (count == 0) return noErr;
    size_t got = std::fread(buffer, 1, count, mStream);
    if (got < count) {
        count = UInt32(got);
        // ferror tells a device error (ioErr) apart from reaching the end of the file (eofErr);
        // count already holds the bytes read.
        return std::ferror(mStream) ? OSErr(ioErr) : OSErr(eofErr);
    }
    return noErr;
}

OSErr CFile::WriteBytes(UInt32 count, const void* buffer)
{
    if (!mOpen) return fnOpnErr;
    if (count == 0) return noErr;
    return std::fwrite(buffer, 1, count, mStream) < count ? OSErr(eofErr) : OSErr(noErr);
}

std::string CFile::GetExtension()
{
    size_t slash = mPath.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = mPath.rfind('.');
    // A dot that comes before the last slash belongs to a folder name. For example, "a.b/c" gives
    // "", "x/s.tar.gz" gives "gz" and "name." gives "".
    if (dot == std::string::npos || dot < start) return {};
    return mPath.substr(dot + 1);
}

OSErr CFile::GetName(std::string& s)
{
    s = mPath;
    return noErr;
}

bool CFile::Exists()
{
    return Exists(mPath);
}

bool CFile::Exists(const std::string& path)
{
    // A path that fails CheckPath counts as absent, and stat is never called with it.
    if (CheckPath(path) != noErr) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

SInt64 CFile::Length()
{
    if (!mOpen) return -1;
    struct stat st;
    // The size comes from the file system through the stream's descriptor, not from the stream's
    // position.
    if (::fstat(::fileno(mStream), &st) != 0) return -1;
    return SInt64(st.st_size);
}
