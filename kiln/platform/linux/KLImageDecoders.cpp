/*
 * Decodes PNG, JPEG, TIFF and WebP bytes held in memory into buffers of four bytes per pixel (R,
 * G, B, A), rows from top to bottom, handed over through KLDecodedImage. Each decoder reads only
 * from the given buffer through a bounded source, silences its library's messages, rejects sizes
 * KLImage::isAllowedSize refuses and keeps nothing on failure. PNG and JPEG report errors by
 * longjmp, so their reading runs in separate frames holding only plain pointers, which the calling
 * functions free afterwards. Alpha is premultiplied for PNG and for greyscale TIFF with
 * unassociated alpha; WebP premultiplies only when the caller asks.
 */
#include "kiln/platform/linux/KLImageDecoders.h"

#include "kiln/platform/KLImage.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace kiln
{

namespace
{

// Four bytes per pixel, computed in size_t so that the product does not overflow unsigned int:
// 1000 by 500 gives 2,000,000.
size_t bufferSize(unsigned int width, unsigned int height)
{
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

// ---- PNG -----------------------------------------------------------------------------

struct PngSource
{
    const unsigned char* data;
    size_t size;
    // Bytes consumed so far; the read callback keeps it at or below size.
    size_t offset;
};

// Buffers that must survive a longjmp out of the reading frame; the caller frees them.
struct PngBuffers
{
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    unsigned int width = 0;
    unsigned int height = 0;
    bool hasAlpha = false;
};

void pngReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // The comparison uses the remaining byte count, so it cannot wrap. A short read raises a
    // libpng error, which reaches pngFail and jumps back to readPng.
    if (length > source->size - source->offset)
    {
        png_error(png, "truncated");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng must not print, and must not return from its error handler: it longjmps back.
[[noreturn]] void pngFail(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Leaves by longjmp on any libpng error, so no object with a destructor lives in this frame.
bool readPng(png_structp png, png_infop info, PngSource* source, PngBuffers* out)
{
    // Every later libpng error returns here with false; whatever was already allocated sits in out
    // for klDecodePNG to free.
    if (setjmp(png_jmpbuf(png)))
    {
        return false;
    }
    png_set_read_fn(png, source, pngReadFromMemory);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!KLImage::isAllowedSize(width, height))
    {
        return false;
    }

    const bool hasTransparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Alpha is judged from the original colour type and the transparency chunk, before the
    // transforms below change the format.
    out->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparencyChunk;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (hasTransparencyChunk)
    {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16)
    {
        png_set_strip_16(png);
    }
    // After the steps above every colour type reaches eight-bit RGB or RGBA; the filler adds an
    // opaque alpha byte where none exists, so each pixel ends as four bytes.
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    {
        png_set_gray_to_rgb(png);
    }
    if (!out->hasAlpha)
    {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Lets png_read_image assemble interlaced images across all their passes into the final rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Any combination the transforms did not bring to four bytes per pixel is refused, since the
    // buffer below assumes that exact row size.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
    {
        return false;
    }

    out->width = width;
    out->height = height;
    out->pixels = new unsigned char[bufferSize(width, height)];
    out->rows = new png_bytep[height];
    for (png_uint_32 row = 0; row < height; ++row)
    {
        // Row pointers index straight into the single pixel buffer: row 2 of a 100-pixel-wide
        // image starts at byte 800.
        out->rows[row] = out->pixels + static_cast<size_t>(row) * width * 4;
    }
    png_read_image(png, out->rows);
    // A file that ends before its end chunk is truncated.
    png_read_end(png, nullptr);
    return true;
}

// ---- JPEG ----------------------------------------------------------------------------

struct JpegErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// A warning means corrupt or missing data (libjpeg would go on and paint grey): fail instead.
void jpegEmitMessage(j_common_ptr info, int level)
{
    // Levels of zero and above are trace messages and are dropped.
    if (level < 0)
    {
        jpegFail(info);
    }
}

void jpegIgnoreOutput(j_common_ptr /*info*/) {}

struct JpegBuffers
{
    unsigned char* pixels = nullptr;
    unsigned int width = 0;
    unsigned int height = 0;
};

// CMYK scanlines (Adobe files store the inks inverted) become opaque RGB in place.
void cmykToRgba(unsigned char* row, unsigned int width, bool inverted)
{
    for (unsigned int x = 0; x < width; ++x)
    {
        // Non-inverted inks are flipped first, so both kinds reach the same form. Inverted C=200
        // with K=128 gives (200*128+127)/255 = 100, and a stored non-inverted C of 55 also becomes
        // 200 before that step.
        unsigned char* p = row + static_cast<size_t>(x) * 4;
        unsigned int ink[4] = {p[0], p[1], p[2], p[3]};
        if (!inverted)
        {
            for (unsigned int& value : ink)
            {
                value = 255 - value;
            }
        }
        for (int c = 0; c < 3; ++c)
        {
            p[c] = static_cast<unsigned char>((ink[c] * ink[3] + 127) / 255);
        }
        p[3] = 255;
    }
}

// Leaves by longjmp on any libjpeg error or warning: no object with a destructor lives here.
bool readJpeg(jpeg_decompress_struct* info, const unsigned char* data, size_t size, JpegBuffers* out)
{
    JpegErrorManager* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    if (setjmp(errors->jump))
    {
        return false;
    }
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
    {
        return false;
    }
    if (!KLImage::isAllowedSize(info->image_width, info->image_height))
    {
        return false;
    }
    // YCCK is asked for as CMYK output and converted by hand below; every other colour space is
    // decoded straight to RGBA, which fills the fourth byte as opaque.
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(info);
    // Both requested output spaces have four components; anything else would not fit the four-byte
    // rows.
    if (info->output_components != 4)
    {
        return false;
    }
    out->width = info->output_width;
    out->height = info->output_height;
    // The output size is checked again because it is what the buffer is sized from, and it may
    // differ from the header size.
    if (!KLImage::isAllowedSize(out->width, out->height))
    {
        return false;
    }
    out->pixels = new unsigned char[bufferSize(out->width, out->height)];
    while (info->output_scanline < info->output_height)
    {
        JSAMPROW row = out->pixels + static_cast<size_t>(info->output_scanline) * out->width * 4;
        // Reading stops on a short read instead of looping at the same scanline.
        if (jpeg_read_scanlines(info, &row, 1) != 1)
        {
            return false;
        }
        if (cmyk)
        {
            cmykToRgba(row, out->width, info->saw_Adobe_marker != 0);
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

// ---- TIFF ----------------------------------------------------------------------------

struct TiffSource
{
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tsize_t tiffRead(thandle_t handle, tdata_t buffer, tsize_t length)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    // A read at or past the end returns zero bytes rather than failing.
    if (length <= 0 || source->offset >= source->size)
    {
        return 0;
    }
    const toff_t available = source->size - source->offset;
    // Clamped to what remains: with size 100 and offset 90, a request for 30 copies 10.
    const toff_t count = static_cast<toff_t>(length) < available ? static_cast<toff_t>(length) : available;
    std::memcpy(buffer, source->data + source->offset, static_cast<size_t>(count));
    source->offset += count;
    return static_cast<tsize_t>(count);
}

tsize_t tiffWrite(thandle_t /*handle*/, tdata_t /*buffer*/, tsize_t /*length*/)
{
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffSource* source = static_cast<TiffSource*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
    {
        base = source->offset;
    }
    else if (whence == SEEK_END)
    {
        base = source->size;
    }
    else if (whence != SEEK_SET)
    {
        return static_cast<toff_t>(-1);
    }
    // Offsets arrive unsigned; a "negative" one wraps. Positions beyond the end are allowed
    // (reads there return nothing), wrapped ones are not.
    const toff_t target = base + offset;
    // A sum below base with a non-negative offset is a real overflow and is refused. A wrapped sum
    // from a "negative" offset is a backward seek: current 10 with offset -4 lands on 6.
    if (target < base && static_cast<int64_t>(offset) >= 0)
    {
        return static_cast<toff_t>(-1);
    }
    // Backward seeks past the start, such as current 10 with offset -20, wrap to a value that is
    // negative as a signed number and are refused.
    if (static_cast<int64_t>(target) < 0)
    {
        return static_cast<toff_t>(-1);
    }
    source->offset = target;
    return target;
}

int tiffClose(thandle_t /*handle*/)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->size;
}

// No memory mapping: every read goes through the bounds-checked reader above.
int tiffMap(thandle_t /*handle*/, tdata_t* /*base*/, toff_t* /*size*/)
{
    return 0;
}

void tiffUnmap(thandle_t /*handle*/, tdata_t /*base*/, toff_t /*size*/) {}

// Returning 1 tells libtiff the message is handled, so nothing reaches standard error.
int tiffQuiet(TIFF* /*tiff*/, void* /*userData*/, const char* /*module*/, const char* /*format*/, va_list /*args*/)
{
    return 1;
}

bool isGreyscale(uint16_t photometric)
{
    return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
}

} // namespace

KLEncodedImageKind klSniffImageKind(const unsigned char* data, size_t size)
{
    // Each check needs at least as many bytes as it compares; anything unrecognised, and a null
    // pointer, is Unknown.
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data == nullptr)
    {
        return KLEncodedImageKind::Unknown;
    }
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0)
    {
        return KLEncodedImageKind::PNG;
    }
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    {
        return KLEncodedImageKind::JPEG;
    }
    // The two byte-order headers of TIFF.
    if (size >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0))
    {
        return KLEncodedImageKind::TIFF;
    }
    // A RIFF container whose form type, at offset 8, is WebP.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
    {
        return KLEncodedImageKind::WebP;
    }
    return KLEncodedImageKind::Unknown;
}

void klPremultiplyRGBA(unsigned char* pixels, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i)
    {
        unsigned char* p = pixels + i * 4;
        const unsigned int alpha = p[3];
        for (int c = 0; c < 3; ++c)
        {
            // Rounds to nearest: 200 at alpha 128 gives (25600+127)/255 = 100. Alpha 255 leaves
            // values as they are, alpha 0 makes them 0.
            p[c] = static_cast<unsigned char>((p[c] * alpha + 127) / 255);
        }
    }
}

bool klDecodePNG(const unsigned char* data, size_t size, KLDecodedImage& out)
{
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
    {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngIgnoreWarning);
    if (png == nullptr)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    PngBuffers buffers;
    const bool ok = readPng(png, info, &source, &buffers);
    // The structures are destroyed before the row array is freed. Rows are never handed out;
    // pixels are only on failure.
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] buffers.rows;
    if (!ok)
    {
        delete[] buffers.pixels;
        return false;
    }
    out.pixels.reset(buffers.pixels);
    out.width = buffers.width;
    out.height = buffers.height;
    out.hasAlpha = buffers.hasAlpha;
    if (out.hasAlpha)
    {
        klPremultiplyRGBA(out.pixels.get(), static_cast<size_t>(out.width) * out.height);
    }
    return true;
}

bool klDecodeJPEG(const unsigned char* data, size_t size, KLDecodedImage& out)
{
    if (data == nullptr || size == 0)
    {
        return false;
    }
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegFail;
    errors.base.emit_message = jpegEmitMessage;
    errors.base.output_message = jpegIgnoreOutput;
    // Creation itself may fail (out of memory): it then returns here through the same jump.
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    JpegBuffers buffers;
    const bool ok = readJpeg(&info, data, size, &buffers);
    jpeg_destroy_decompress(&info);
    if (!ok)
    {
        delete[] buffers.pixels;
        return false;
    }
    out.pixels.reset(buffers.pixels);
    out.width = buffers.width;
    out.height = buffers.height;
    // The output is always opaque, since RGBA output fills alpha and the CMYK conversion sets it
    // to 255.
    out.hasAlpha = false;
    return true;
}

bool klDecodeTIFF(const unsigned char* data, size_t size, KLDecodedImage& out)
{
    if (data == nullptr || size == 0)
    {
        return false;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
    {
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TiffSource source{data, static_cast<toff_t>(size), 0};
    // The "m" mode flag turns off memory mapping; every read goes through tiffRead against source.
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                   tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr)
    {
        return false;
    }

    bool ok = false;
    // libtiff writes its reason into this buffer when the image cannot be read as RGBA.
    char message[1024] = {};
    TIFFRGBAImage image;
    // The stop-on-error flag makes a damaged image fail rather than decode partly.
    // TIFFRGBAImageEnd runs only after a successful Begin.
    if (TIFFRGBAImageOK(tiff, message) && TIFFRGBAImageBegin(&image, tiff, 1, message))
    {
        if (KLImage::isAllowedSize(image.width, image.height))
        {
            const unsigned int width = image.width;
            const unsigned int height = image.height;
            const size_t count = static_cast<size_t>(width) * height;
            // libtiff fills 32-bit words; they are turned into R, G, B, A bytes in place so
            // that a large image needs one buffer only.
            std::unique_ptr<unsigned char[]> pixels(new unsigned char[count * 4]());
            // Rows come back top row first, matching the other decoders, rather than in libtiff's
            // default bottom-up order.
            image.req_orientation = ORIENTATION_TOPLEFT;
            if (TIFFRGBAImageGet(&image, reinterpret_cast<uint32_t*>(pixels.get()), width, height))
            {
                for (size_t i = 0; i < count; ++i)
                {
                    unsigned char* p = pixels.get() + i * 4;
                    uint32_t value = 0;
                    // Each word occupies exactly the four bytes of its own pixel and is copied out
                    // before they are overwritten, so the in-place conversion never reads bytes
                    // already rewritten.
                    std::memcpy(&value, p, sizeof(value));
                    p[0] = static_cast<unsigned char>(TIFFGetR(value));
                    p[1] = static_cast<unsigned char>(TIFFGetG(value));
                    p[2] = static_cast<unsigned char>(TIFFGetB(value));
                    p[3] = static_cast<unsigned char>(TIFFGetA(value));
                }
                out.hasAlpha = image.alpha != 0;
                // libtiff premultiplies unassociated alpha of colour images itself, but hands
                // greyscale with unassociated alpha over straight.
                if (image.alpha == EXTRASAMPLE_UNASSALPHA && isGreyscale(image.photometric))
                {
                    klPremultiplyRGBA(pixels.get(), count);
                }
                out.pixels = std::move(pixels);
                out.width = width;
                out.height = height;
                ok = true;
            }
        }
        TIFFRGBAImageEnd(&image);
    }
    TIFFClose(tiff);
    return ok;
}

bool klDecodeWebP(const unsigned char* data, size_t size, bool premultiply, KLDecodedImage& out)
{
    if (data == nullptr || size == 0)
    {
        return false;
    }
    WebPBitstreamFeatures features;
    // Non-positive sizes are refused before the casts to unsigned below.
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || features.width <= 0 || features.height <= 0)
    {
        return false;
    }
    const unsigned int width = static_cast<unsigned int>(features.width);
    const unsigned int height = static_cast<unsigned int>(features.height);
    if (!KLImage::isAllowedSize(width, height))
    {
        return false;
    }
    const size_t length = bufferSize(width, height);
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[length]);
    // Decodes straight into the caller-sized buffer with a stride of four bytes per pixel; a null
    // result leaves the buffer to be freed by the unique pointer.
    if (WebPDecodeRGBAInto(data, size, pixels.get(), length, static_cast<int>(width * 4)) == nullptr)
    {
        return false;
    }
    out.hasAlpha = features.has_alpha != 0;
    // Premultiplication is the caller's choice here, unlike PNG, where it is always done when
    // there is alpha.
    if (premultiply && out.hasAlpha)
    {
        klPremultiplyRGBA(pixels.get(), static_cast<size_t>(width) * height);
    }
    out.pixels = std::move(pixels);
    out.width = width;
    out.height = height;
    return true;
}

} // namespace kiln
