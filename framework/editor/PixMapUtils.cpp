/*
 * Loads pictures from image files beside the current resource file into free-standing pixel maps,
 * and wraps the QuickDraw copies the controls draw with. FindPicture picks the first file an
 * importer accepts, PictToPixMap draws it into a temporary world and moves the pixels into a block
 * of their own, and DisposePixMapAndBits frees that block together with the map. The copy wrappers
 * and the bounds helpers treat a null map as a missing picture and do nothing or return zero, so
 * callers need no checks of their own.
 */
#include "framework/editor/PixMapUtils.h"

#include "framework/core/KorrinLog.h"
#include "framework/core/WithShLibRes.h"
#include "platform/toolbox/Files.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/ui/PictureImport.h"
#include "platform/toolbox/Resources.h"

#include <cstdio>
#include <cstring>

namespace
{

// The importer for the first readable picture file of pictID in the current resource file's folder.
GraphicsImportComponent FindPicture(int16_t pictID)
{
    // The folder is found from the open resource file; without one no name is tried.
    FSSpec resFile;
    if (FSSpecFromRefNum(CurResFile(), &resFile) != noErr) return nullptr;
    // The formats are tried in this order and the first one an importer accepts wins, so a .pct
    // hides a .png of the same ID.
    for (const char* format : {"%d.pct", "%d.png", "%d.jpg"}) {
        char name[16];
        // The 16 bytes hold the longest ID with its extension, for example "-32768.pct" at 10
        // characters.
        std::snprintf(name, sizeof name, format, int(pictID));
        Str63 pname;
        // The name is turned into a Pascal string: a length byte followed by the characters.
        pname[0] = uint8_t(std::strlen(name));
        std::memcpy(pname + 1, name, pname[0]);
        FSSpec spec;
        GraphicsImportComponent importer = nullptr;
        if (FSMakeFSSpec(resFile.vRefNum, resFile.parID, pname, &spec) == noErr &&
            GetGraphicsImporterForFile(&spec, &importer) == noErr)
            return importer;
    }
    return nullptr;
}

} // namespace

PixMapHandle PictToPixMap(int16_t pictID, int16_t depth)
{
    GraphicsImportComponent importer = FindPicture(pictID);
    if (!importer) {
        _Log("PictToPixMap didn't find %ld", long(pictID));
        return nullptr;
    }
    // This starting value is what is left if the importer does not set the bounds.
    Rect bounds{0, 0, 100, 100};
    GraphicsImportGetNaturalBounds(importer, &bounds);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0) != noErr) {
        CloseComponent(importer);
        return nullptr;
    }
    SetGWorld(world, nullptr);
    SetOrigin(bounds.left, bounds.top);
    PixMapHandle worldPixels = GetGWorldPixMap(world);
    LockPixels(worldPixels);
    const RGBColor black{0, 0, 0}, white{65535, 65535, 65535};
    RGBForeColor(&black);
    RGBBackColor(&white);
    // The world is erased to white before drawing, so areas the picture leaves transparent come
    // out white.
    EraseRect(&bounds);
    GraphicsImportSetGWorld(importer, world, nullptr);
    GraphicsImportDraw(importer);
    CloseComponent(importer);

    PixMapHandle result = NewPixMap();
    // The top bit of rowBytes is a QuickDraw flag, so it is masked off before sizing the block.
    // For example, rowBytes 400 and a height of 100 give 40000 bytes.
    const Size bytes = Size((**worldPixels).rowBytes & 0x7FFF) * (bounds.bottom - bounds.top);
    Ptr block = result ? NewPtr(bytes) : nullptr;
    if (!result || !block) {
        DisposePixMap(result);
        DisposeGWorld(world);
        SetGWorld(savedPort, savedDevice);
        return nullptr;
    }
    // CopyPixMap copies the world's pixel map record, including a baseAddr into the world. That
    // address is replaced with the private block so the result stays valid after the world is
    // disposed.
    CopyPixMap(worldPixels, result);
    std::memcpy(block, (**worldPixels).baseAddr, size_t(bytes));
    (**result).baseAddr = block;
    DisposeGWorld(world);
    SetGWorld(savedPort, savedDevice);
    return result;
}

PixMapHandle LoadPict(int16_t pictID, int16_t depth)
{
    WithShLibRes scope;
    return PictToPixMap(pictID, depth);
}

Rect PictBounds(PixMapHandle pict)
{
    if (!pict || !*pict) return Rect{0, 0, 0, 0};
    return (*pict)->bounds;
}

int16_t PictWidth(PixMapHandle pict)
{
    const Rect b = PictBounds(pict);
    return int16_t(b.right - b.left);
}

int16_t PictHeight(PixMapHandle pict)
{
    const Rect b = PictBounds(pict);
    return int16_t(b.bottom - b.top);
}

// This only pairs with PictToPixMap maps, whose baseAddr is a block from NewPtr; a map whose
// pixels belong to a world must not come here.
void DisposePixMapAndBits(PixMapHandle pm)
{
    if (!pm) return;
    DisposePtr((**pm).baseAddr);
    (**pm).baseAddr = nullptr;
    DisposePixMap(pm);
}

void CopyPixMapBits(PixMapHandle src, PixMapHandle dst, const Rect* srcRect, const Rect* dstRect)
{
    CopyPixMapBits(src, dst, srcRect, dstRect, srcCopy, nullptr);
}

void CopyPixMapBits(PixMapHandle src, PixMapHandle dst, const Rect* srcRect, const Rect* dstRect,
                    int16_t mode, RgnHandle maskRgn)
{
    if (!src || !dst) return;
    CopyBits(QDBits(src), QDBits(dst), srcRect, dstRect, mode, maskRgn);
}

void CopyPixMapMask(PixMapHandle src, PixMapHandle mask, PixMapHandle dst, const Rect* srcRect,
                    const Rect* maskRect, const Rect* dstRect)
{
    if (!src || !mask || !dst) return;
    CopyMask(QDBits(src), QDBits(mask), QDBits(dst), srcRect, maskRect, dstRect);
}

// This returns the pixel map of the current port, so it follows whatever port SetGWorld or SetPort
// made current last.
PixMapHandle GetCurrentPixMap()
{
    CGrafPtr port = nullptr;
    GetGWorld(&port, nullptr);
    return GetPortPixMap(port);
}
