// The painter program: every picture registered by the sources linked with it, as PNG files.
#include "resources/paint/PaintKit.h"

int main(int argc, char** argv)
{
    return PaintMain(argc, argv);
}
