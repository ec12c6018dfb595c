#pragma once
// Text rasterised with FreeType into a premultiplied RGBA bitmap: UTF-8 text shaped and
// ordered by direction (see KLTextLayout), split into lines at "\n", each line wrapped at word boundaries (and between
// CJK characters) to the requested width, aligned left, centre or right and placed top, centre or bottom in the
// requested box, filled with one colour, optionally outlined and shadowed. The same layout
// serves measuring and drawing, so the bitmap always holds every laid-out line.

#include <memory>

namespace kiln
{

// One text's settings: the box (0 leaves a direction unconstrained), the alignment code
// (high nibble 1 top, 2 bottom, 3 centre; low nibble 1 left, 2 right, 3 centre) and the
// colours, each component 0 to 1.
struct KLTextRequest
{
    int width = 0;
    int height = 0;
    int alignment = 0x11;
    float fillRed = 1.0f;
    float fillGreen = 1.0f;
    float fillBlue = 1.0f;
    bool shadow = false;
    float shadowOffsetX = 0.0f;
    float shadowOffsetY = 0.0f;
    float shadowBlur = 0.0f;
    bool stroke = false;
    float strokeRed = 1.0f;
    float strokeGreen = 1.0f;
    float strokeBlue = 1.0f;
    float strokeSize = 0.0f;
};

// width x height x 4 bytes, rows top to bottom, colours premultiplied by alpha.
struct KLTextBitmap
{
    std::unique_ptr<unsigned char[]> pixels;
    unsigned int width = 0;
    unsigned int height = 0;
};

class KLTextRasterizer
{
public:
    // False for null or ill-formed UTF-8, a font size of 0 or less, no usable font, and a
    // bitmap that would be empty or larger than an image may be.
    static bool rasterize(const char* text, const char* fontName, int fontSize, const KLTextRequest& request,
                          KLTextBitmap& out);
};

} // namespace kiln
