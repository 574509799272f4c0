/*
 * Gives CDiskItem its path accessors, and CheckPath screens a path before any file-system call
 * gets it.
 */
#include "plugins/drennic/files/CDiskItem.h"

OSErr CDiskItem::GetPath(std::string& s)
{
    s = mPath;
    return mPath.empty() ? OSErr(fnfErr) : OSErr(noErr);
}

OSErr CDiskItem::CheckPath(const std::string& path)
{
    if (path.empty()) return fnfErr;
    if (path.size() > kMaxPathBytes || path.find('\0') != std::string::npos) return bdNamErr;
    return noErr;
}
