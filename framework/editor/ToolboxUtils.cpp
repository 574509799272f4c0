#include "framework/editor/ToolboxUtils.h"
#include "framework/editor/StackSavers.h"

#include <cstring>

void Local2Global(Rect* r)
{
    if (!r) return;
    Point tl{r->top, r->left}, br{r->bottom, r->right};
    LocalToGlobal(&tl);
    LocalToGlobal(&br);
    *r = Rect{tl.v, tl.h, br.v, br.h};
}

void Local2Global(Rect& r)
{
    Local2Global(&r);
}

void GetPortOrigin(int16_t* h, int16_t* v)
{
    Rect bounds;
    GetPortBounds(QDCurrentPort(), &bounds);
    if (h) *h = bounds.left;
    if (v) *v = bounds.top;
}

void GetPortOrigin(Point* origin)
{
    if (origin) GetPortOrigin(&origin->h, &origin->v);
}

void SetOrigin(Point origin)
{
    SetOrigin(origin.h, origin.v);
}

void DrawPStringAt(ConstStr255Param text, int16_t h, int16_t v, const RGBColor& color)
{
    if (!text) return;
    StForeColor saved(color);
    MoveTo(h, v);
    DrawString(text);
}

void DrawCStringAt(const char* text, int16_t h, int16_t v, const RGBColor& color)
{
    if (!text) return;
    Str255 p;
    const size_t n = strnlen(text, 255);
    p[0] = uint8_t(n);
    std::memcpy(p + 1, text, n);
    DrawPStringAt(p, h, v, color);
}

namespace
{
OSErr CatalogInfo(const FSSpec* spec, FSCatalogInfo* info)
{
    if (!spec) return paramErr;
    FSRef ref;
    OSErr err = FSpMakeFSRef(spec, &ref);
    if (err != noErr) return err;
    return FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoNodeID, info, nullptr, nullptr, nullptr);
}
} // namespace

bool IsFolder(const FSSpec* spec)
{
    FSCatalogInfo info{};
    return CatalogInfo(spec, &info) == noErr && (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

OSErr GetFolderDirID(const FSSpec* spec, int32_t* dirID)
{
    FSCatalogInfo info{};
    const OSErr err = CatalogInfo(spec, &info);
    if (err != noErr) return err;
    if (!(info.nodeFlags & kFSNodeIsDirectoryMask)) return dirNFErr;
    if (dirID) *dirID = info.nodeID;
    return noErr;
}
