// Graphics importers: picture files read into QuickDraw worlds (PNG through libpng, JPEG through
// libjpeg). There is no PICT decoder.
//
// The decoder is chosen by the file's first bytes, not by its name, so a picture saved under a .pct
// name is read when it holds PNG or JPEG data; any other file (a real PICT among them) has no
// importer. A file is decoded whole when the importer is made, so a broken file has no importer
// either: callers that try several names go on to the next one. Pictures are limited to
// kMaxImportSide pixels a side. UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

struct OpaqueGraphicsImporter;
using GraphicsImportComponent = OpaqueGraphicsImporter*;
using ComponentInstance = GraphicsImportComponent;

constexpr int32_t kMaxImportSide = 4095;

enum : OSErr {
    noDecoderErr = -8961, // no importer for the file's data
    badImageErr = -8962,  // recognised but undecodable (truncated, corrupt, too large)
};

// The importer for the file at spec (the File Manager's path of it). fnfErr when there is no file.
OSErr GetGraphicsImporterForFile(const FSSpec* spec, GraphicsImportComponent* importer);
// The same for a POSIX path.
OSErr GetGraphicsImporterForPath(const char* path, GraphicsImportComponent* importer);
// 0, 0, height, width.
OSErr GraphicsImportGetNaturalBounds(GraphicsImportComponent importer, Rect* bounds);
OSErr GraphicsImportSetGWorld(GraphicsImportComponent importer, CGrafPtr port, GDHandle device);
// Draws the picture at its natural bounds in the world's local coordinates, composited over what is
// there by its alpha (so transparent areas show the world's pixels, white after EraseRect), clipped
// to the world's clip. The world defaults to the current port when none was set.
OSErr GraphicsImportDraw(GraphicsImportComponent importer);
OSErr CloseComponent(ComponentInstance importer);
