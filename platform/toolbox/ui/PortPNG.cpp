/*
 * Reads a bitmap's pixels, at any depth, through QDGetPixel32 into a packed 8-bit RGB buffer and
 * writes it with libpng's simplified API; the pixmap and port forms only find the bitmap.
 */
#include "platform/toolbox/ui/PortPNG.h"

#include <png.h>

#include <vector>

OSErr WriteBitMapPNG(const BitMap* bits, const char* path)
{
    if (!bits || !bits->baseAddr || !path) return paramErr;
    const int32_t w = bits->bounds.right - bits->bounds.left, h = bits->bounds.bottom - bits->bounds.top;
    if (w <= 0 || h <= 0) return paramErr;
    // Three bytes per pixel: a 10 x 4 bitmap takes 120 bytes.
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    size_t i = 0;
    for (int32_t v = bits->bounds.top; v < bits->bounds.bottom; ++v)
        for (int32_t x = bits->bounds.left; x < bits->bounds.right; ++x) {
            // The pixel comes as 0x00RRGGBB; the shifts split out red, green and blue.
            const uint32_t p = QDGetPixel32(bits, x, v);
            rgb[i++] = uint8_t(p >> 16);
            rgb[i++] = uint8_t(p >> 8);
            rgb[i++] = uint8_t(p);
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng the rows are packed.
    if (!png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return ioErr;
    }
    return noErr;
}

OSErr WritePixMapPNG(PixMapHandle pm, const char* path)
{
    return WriteBitMapPNG(QDBits(pm), path);
}

OSErr WritePortPNG(CGrafPtr port, const char* path)
{
    return WriteBitMapPNG(GetPortBitMapForCopyBits(port), path);
}
