// The File Manager side of the graphics importers, apart so that path-only users need no File Manager.
#include "platform/toolbox/Files.h"
#include "platform/toolbox/PictureImport.h"

OSErr GetGraphicsImporterForFile(const FSSpec* spec, GraphicsImportComponent* importer)
{
    if (!spec || !importer) return paramErr;
    *importer = nullptr;
    char path[kSolvanePathMax];
    const OSErr err = FSpMakePath(spec, path, sizeof path);
    if (err != noErr) return err;
    return GetGraphicsImporterForPath(path, importer);
}
