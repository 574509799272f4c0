// libFuzzer target over picture import: any bytes as a picture file (PNG, JPEG, or anything under a
// picture's name, which has no importer), measured and drawn into a small world. Scratch files go to
// TMPDIR (or /tmp).
#include "platform/toolbox/ui/PictureImport.h"
#include "platform/toolbox/ui/QuickDraw.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/picture-fuzz-" + std::to_string(::getpid()) +
               ".pct";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    GraphicsImportComponent importer = nullptr;
    if (GetGraphicsImporterForPath(path.c_str(), &importer) == noErr && importer) {
        Rect bounds{};
        GraphicsImportGetNaturalBounds(importer, &bounds);
        GWorldPtr world = nullptr;
        const Rect frame{0, 0, 40, 40};
        if (NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) == noErr && world) {
            GraphicsImportSetGWorld(importer, world, nullptr);
            GraphicsImportDraw(importer);
            DisposeGWorld(world);
        }
        CloseComponent(importer);
    }
    std::remove(path.c_str());
    return 0;
}
