/*
 * Decodes a whole PNG or JPEG file into straight-alpha RGBA pixels when the importer is created,
 * then draws them into a QuickDraw world. GetGraphicsImporterForPath reads the file, picks a
 * decoder by its leading signature bytes and returns a heap OpaqueGraphicsImporter, which the
 * caller releases with CloseComponent. GetGraphicsImporterForFile first turns an FSSpec into a
 * path. GraphicsImportSetGWorld records a port that GraphicsImportDraw switches to for the draw,
 * restoring the previous world afterwards.
 */
#include "platform/toolbox/ui/PictureImport.h"
#include "platform/toolbox/Files.h"
#include "platform/toolbox/ui/QDPrivate.h"

#include <png.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

struct OpaqueGraphicsImporter {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;    // width * height * 4, straight alpha
    std::vector<uint8_t> scratch; // one decoded JPEG row (kept here, out of reach of longjmp)
    CGrafPtr port = nullptr;
};

namespace
{

// The header is read and the size checked before any pixel buffer is allocated.
bool DecodePNG(const std::vector<uint8_t>& data, OpaqueGraphicsImporter& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
    if (image.width == 0 || image.height == 0 || image.width > kMaxImportSide ||
        image.height > kMaxImportSide) {
        png_image_free(&image);
        return false;
    }
    // Asking for RGBA makes libpng convert grey, palette and 16-bit images to 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    // For RGBA this is width * height * 4 bytes; a 100 x 50 picture takes 20000.
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means the rows are packed tightly.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// mgr must come first, so that the jpeg_error_mgr pointer in cinfo->err can be cast back to
// JpegError.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr cinfo)
{
    // Jumps back to the setjmp in DecodeJPEG, so a decoding error does not end the process.
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegSilence(j_common_ptr) {}

bool DecodeJPEG(const std::vector<uint8_t>& data, OpaqueGraphicsImporter& out)
{
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    // Warnings and errors are not printed.
    err.mgr.output_message = JpegSilence;
    // Nothing with a destructor lives between setjmp and the decoder's calls.
    std::vector<uint8_t>* pixels = &out.rgba;
    // setjmp returns nonzero when JpegFail jumps back here; destroying the decompressor frees its
    // memory.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 ||
        cinfo.image_height == 0 || cinfo.image_width > JDIMENSION(kMaxImportSide) ||
        cinfo.image_height > JDIMENSION(kMaxImportSide)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Grey JPEGs are expanded to three channels, matching the per-pixel copy below.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int32_t w = int32_t(cinfo.output_width), h = int32_t(cinfo.output_height);
    // Alpha is set to 255 everywhere; the loop below copies only the three colour bytes of each
    // pixel.
    pixels->assign(size_t(w) * h * 4, 255);
    std::vector<uint8_t>& row = out.scratch;
    row.assign(size_t(w) * 3, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int32_t y = int32_t(cinfo.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(&(*pixels)[(size_t(y) * w + x) * 4], &row[size_t(x) * 3], 3);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out.width = w;
    out.height = h;
    return true;
}

// Appends the file to data and fails once it holds more than 64 MiB; a read error ends the loop as
// end of file does.
bool ReadFile(const char* path, std::vector<uint8_t>& data)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        data.insert(data.end(), buf, buf + n);
        if (data.size() > (size_t(64) << 20)) { // no picture of ours comes near this
            std::fclose(f);
            return false;
        }
    }
    std::fclose(f);
    return true;
}

} // namespace

OSErr GetGraphicsImporterForPath(const char* path, GraphicsImportComponent* importer)
{
    if (!path || !importer) return paramErr;
    *importer = nullptr;
    std::vector<uint8_t> data;
    if (!ReadFile(path, data)) return fnfErr;
    // The eight-byte PNG signature; a JPEG is recognised below by its first three bytes.
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto* gi = new OpaqueGraphicsImporter;
    bool ok;
    if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0)
        ok = DecodePNG(data, *gi);
    else if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        ok = DecodeJPEG(data, *gi);
    else {
        delete gi;
        // Unrecognised data gives noDecoderErr, and a recognised file that fails to decode gives
        // badImageErr.
        return noDecoderErr;
    }
    if (!ok) {
        delete gi;
        return badImageErr;
    }
    *importer = gi;
    return noErr;
}

OSErr GetGraphicsImporterForFile(const FSSpec* spec, GraphicsImportComponent* importer)
{
    if (!spec || !importer) return paramErr;
    *importer = nullptr;
    char path[kSolvanePathMax];
    const OSErr err = FSpMakePath(spec, path, sizeof path);
    if (err != noErr) return err;
    return GetGraphicsImporterForPath(path, importer);
}

OSErr GraphicsImportGetNaturalBounds(GraphicsImportComponent importer, Rect* bounds)
{
    if (!importer || !bounds) return paramErr;
    *bounds = Rect{0, 0, int16_t(importer->height), int16_t(importer->width)};
    return noErr;
}

OSErr GraphicsImportSetGWorld(GraphicsImportComponent importer, CGrafPtr port, GDHandle)
{
    if (!importer) return paramErr;
    importer->port = port;
    return noErr;
}

OSErr GraphicsImportDraw(GraphicsImportComponent importer)
{
    if (!importer) return paramErr;
    CGrafPtr saved = nullptr;
    // The current world is saved so that it can be put back after drawing.
    GetGWorld(&saved, nullptr);
    if (importer->port) SetGWorld(importer->port, nullptr);
    qd::Target t;
    const bool ok = qd::CurrentTarget(&t);
    if (ok) {
        for (int32_t y = 0; y < importer->height; ++y)
            for (int32_t x = 0; x < importer->width; ++x) {
                // Pixels outside the target's box or clip region are skipped.
                if (!t.Inside(x, y)) continue;
                const uint8_t* p = &importer->rgba[(size_t(y) * importer->width + x) * 4];
                // The colour is packed as 0x00RRGGBB, and the alpha byte serves as coverage.
                qd::BlendPixel(t, x, y, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2], p[3]);
            }
    }
    // The saved world is restored even when no target was found.
    SetGWorld(saved, nullptr);
    return ok ? noErr : paramErr;
}

OSErr CloseComponent(ComponentInstance importer)
{
    delete importer;
    return noErr;
}
