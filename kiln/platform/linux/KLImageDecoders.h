#pragma once
// The image decoders behind KLImage on Linux: libpng, libjpeg-turbo, libtiff and libwebp,
// all reading from memory into 8-bit RGBA rows, top to bottom. Corrupt or truncated data
// fails cleanly (the libraries' error paths return here, never end the process), and the
// size in a header is checked with KLImage::isAllowedSize before any pixel buffer exists.

#include <cstddef>
#include <memory>

namespace kiln
{

enum class KLEncodedImageKind
{
    Unknown,
    PNG,
    JPEG,
    TIFF,
    WebP,
};

// A decoded picture before it becomes a KLImage: width x height x 4 bytes.
struct KLDecodedImage
{
    std::unique_ptr<unsigned char[]> pixels;
    unsigned int width = 0;
    unsigned int height = 0;
    // Whether the picture carries alpha (an alpha channel or a transparency chunk), even
    // when every pixel happens to be opaque. Without alpha the fourth byte is 255.
    bool hasAlpha = false;
};

// Recognises the encoding by the first bytes.
KLEncodedImageKind klSniffImageKind(const unsigned char* data, size_t size);

// PNG, JPEG and TIFF decode with premultiplied colours when the image has alpha.
bool klDecodePNG(const unsigned char* data, size_t size, KLDecodedImage& out);
bool klDecodeJPEG(const unsigned char* data, size_t size, KLDecodedImage& out);
bool klDecodeTIFF(const unsigned char* data, size_t size, KLDecodedImage& out);
// WebP keeps straight colours unless asked to premultiply.
bool klDecodeWebP(const unsigned char* data, size_t size, bool premultiply, KLDecodedImage& out);

// Multiplies R, G and B of each pixel by its alpha, rounding to nearest.
void klPremultiplyRGBA(unsigned char* pixels, size_t pixelCount);

} // namespace kiln
