/*
 * Turns a UTF-8 string into an RGBA bitmap. It decodes the text and picks an outline face, moving
 * a named colour bitmap face to the emoji slot. KLTextLayout then shapes and wraps the text, and
 * rasterize draws each line's glyphs in visual order into a fill mask, an optional stroke mask and
 * a colour layer. The bitmap's size, padding for stroke and shadow included, is fixed before any
 * drawing, because the masks are allocated once. The layers are composed per pixel into colour
 * premultiplied by alpha, a blurred and offset copy of the alpha is laid beneath as the shadow,
 * and the result is written out as bytes.
 */
#include "kiln/platform/linux/KLTextRasterizer.h"

#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/KLFontRegistry.h"
#include "kiln/platform/linux/KLTextLayout.h"
#include "kiln/support/klUTF8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include FT_GLYPH_H
#include FT_STROKER_H

namespace kiln
{

namespace
{

// Layout works in FreeType's 26.6 fixed point: 64 units per pixel.
constexpr int64_t kOnePixel = 64;
// Paddings, boxes and font sizes beyond an image's largest side cannot give a usable bitmap.
constexpr double kLargestSide = 65535.0;
// The shadow is black at one third opacity, as the platform's text shadow default.
constexpr float kShadowAlpha = 1.0f / 3.0f;
// No hinting and no embedded bitmaps, so glyphs load as outlines that the stroker can widen and
// that can be shifted by a fraction of a pixel.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

int64_t ceilPixels(int64_t units)
{
    // Rounds up to whole pixels: 0 gives 0, 1 to 64 give 1, 65 gives 2.
    return (units + kOnePixel - 1) / kOnePixel;
}

int64_t floorPixels(int64_t units)
{
    // Rounds toward negative infinity for both signs: 63 gives 0, -1 and -64 give -1, -65 gives
    // -2. Plain division would turn -1 into 0.
    return units >= 0 ? units / kOnePixel : -((-units + kOnePixel - 1) / kOnePixel);
}

bool decodeUTF8(const char* text, std::u32string& out)
{
    // The text is read up to its first NUL. A UTF-8 byte yields at most one code point, so one
    // char32_t per byte plus one is enough room.
    const std::string source(text);
    std::vector<char32_t> wide(source.size() + 1, 0);
    char* cursor = reinterpret_cast<char*>(wide.data());
    const unsigned char* error = nullptr;
    if (!ConvertUTF8toWide(4, source, cursor, error))
    {
        return false;
    }
    // The converter advances the cursor past what it wrote, so the code point count is the bytes
    // moved divided by four.
    const size_t count = static_cast<size_t>(cursor - reinterpret_cast<char*>(wide.data())) / sizeof(char32_t);
    out.assign(wide.data(), count);
    return true;
}

// A padding in whole pixels, or false when the value is not a usable size.
bool toPadding(double value, int64_t& out)
{
    if (!std::isfinite(value) || std::fabs(value) > kLargestSide)
    {
        return false;
    }
    // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2. This is why the stroke caller rounds
    // up before calling.
    out = static_cast<int64_t>(value);
    return true;
}

float clampUnit(float value)
{
    // NaN and both infinities give 0; other values are clamped to [0, 1].
    return std::isfinite(value) ? std::min(1.0f, std::max(0.0f, value)) : 0.0f;
}

// Coverage masks of one bitmap, 0..255 per pixel.
class Mask
{
public:
    // A zero-by-zero mask holds nothing, so rasterize reads the outline mask only when stroking.
    Mask(int64_t width, int64_t height)
        : m_width(width), m_height(height), m_values(static_cast<size_t>(width * height), 0)
    {
    }

    // Draws a rendered glyph with its top-left pixel at (left, top), source-over.
    void blit(const FT_Bitmap& bitmap, int64_t left, int64_t top)
    {
        // Only 8-bit grey coverage, as FT_RENDER_MODE_NORMAL produces, is drawn; other bitmaps are
        // skipped.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr)
        {
            return;
        }
        for (unsigned int row = 0; row < bitmap.rows; ++row)
        {
            const int64_t y = top + row;
            if (y < 0 || y >= m_height)
            {
                continue;
            }
            // Rows step by the pitch, and the product is signed, so a negative pitch still moves
            // the pointer correctly.
            const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned int column = 0; column < bitmap.width; ++column)
            {
                const int64_t x = left + column;
                if (x < 0 || x >= m_width)
                {
                    continue;
                }
                unsigned char& target = m_values[static_cast<size_t>(y * m_width + x)];
                const unsigned int cover = source[column];
                // Source-over on coverage, t + c - t*c/255 rounded. For example, t = 128 and c =
                // 128 give 256 - 64 = 192, and two full covers stay 255.
                target = static_cast<unsigned char>(target + cover - (target * cover + 127) / 255);
            }
        }
    }

    // Unchecked: callers keep x below the width and y below the height.
    float at(int64_t x, int64_t y) const { return m_values[static_cast<size_t>(y * m_width + x)] / 255.0f; }

private:
    int64_t m_width;
    int64_t m_height;
    std::vector<unsigned char> m_values;
};

// Colour glyphs (emoji), premultiplied RGBA 0..1 per pixel, drawn over the filled text.
class ColorLayer
{
public:
    ColorLayer(int64_t width, int64_t height) : m_width(width), m_height(height) {}

    // Draws a BGRA bitmap scaled by the factor with its top-left corner at (left, top),
    // each target pixel averaging the source pixels it covers.
    void blit(const FT_Bitmap& bitmap, double left, double top, double scale)
    {
        // A zero or negative scale is refused because the source ranges below divide by it.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.buffer == nullptr || scale <= 0.0)
        {
            return;
        }
        // Storage is made on the first accepted blit, so empty() tells rasterize whether any
        // colour glyph was drawn at all.
        if (m_values.empty())
        {
            m_values.assign(static_cast<size_t>(m_width * m_height * 4), 0.0f);
        }
        const int64_t firstX = std::max<int64_t>(0, static_cast<int64_t>(std::floor(left)));
        const int64_t firstY = std::max<int64_t>(0, static_cast<int64_t>(std::floor(top)));
        // The target rectangle runs from the floor of the left edge to the ceiling of the scaled
        // right edge, clipped to the layer.
        const int64_t lastX = std::min<int64_t>(m_width, static_cast<int64_t>(std::ceil(left + bitmap.width * scale)));
        const int64_t lastY = std::min<int64_t>(m_height, static_cast<int64_t>(std::ceil(top + bitmap.rows * scale)));
        for (int64_t y = firstY; y < lastY; ++y)
        {
            // Target row y averages source rows from (y - top) / scale, truncated, up to the
            // ceiling of (y + 1 - top) / scale, and always at least one row. At scale 0.5 row 3
            // averages rows 6 and 7; at scale 2 it takes row 1 alone.
            const int64_t rowFrom = std::max<int64_t>(0, static_cast<int64_t>((y - top) / scale));
            const int64_t rowTo = std::min<int64_t>(
                bitmap.rows, std::max<int64_t>(rowFrom + 1, static_cast<int64_t>(std::ceil((y + 1 - top) / scale))));
            for (int64_t x = firstX; x < lastX; ++x)
            {
                const int64_t columnFrom = std::max<int64_t>(0, static_cast<int64_t>((x - left) / scale));
                const int64_t columnTo = std::min<int64_t>(
                    bitmap.width,
                    std::max<int64_t>(columnFrom + 1, static_cast<int64_t>(std::ceil((x + 1 - left) / scale))));
                float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                int64_t samples = 0;
                for (int64_t row = rowFrom; row < rowTo; ++row)
                {
                    const unsigned char* source = bitmap.buffer + row * bitmap.pitch;
                    for (int64_t column = columnFrom; column < columnTo; ++column)
                    {
                        const unsigned char* bgra = source + column * 4;
                        // FreeType stores BGRA, so blue and red swap places to give RGBA order.
                        sum[0] += bgra[2];
                        sum[1] += bgra[1];
                        sum[2] += bgra[0];
                        sum[3] += bgra[3];
                        ++samples;
                    }
                }
                // Near the bitmap's last row or column the range can clip to nothing; such pixels
                // are left as they are.
                if (samples == 0)
                {
                    continue;
                }
                float* target = &m_values[static_cast<size_t>((y * m_width + x) * 4)];
                const float alpha = sum[3] / (255.0f * samples);
                for (int c = 0; c < 4; ++c)
                {
                    // Premultiplied source-over: the averaged source plus the target weighted by
                    // one minus the source alpha.
                    target[c] = sum[c] / (255.0f * samples) + (1.0f - alpha) * target[c];
                }
            }
        }
    }

    bool empty() const { return m_values.empty(); }
    const float* at(int64_t x, int64_t y) const { return &m_values[static_cast<size_t>((y * m_width + x) * 4)]; }

private:
    int64_t m_width;
    int64_t m_height;
    std::vector<float> m_values;
};

// Renders a glyph (moved by a fraction of a pixel first) and draws it into the mask.
void drawGlyph(FT_Glyph glyph, int64_t fractionX, int64_t left, int64_t baseline, Mask& mask)
{
    // With destroy set, FT_Glyph_To_Bitmap replaces the glyph with its bitmap, shifted right by
    // the 0..63 unit fraction. Either way this function owns, and finally frees, the glyph it
    // holds.
    FT_Vector origin{static_cast<FT_Pos>(fractionX), 0};
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0)
    {
        FT_BitmapGlyph rendered = reinterpret_cast<FT_BitmapGlyph>(glyph);
        // bitmap top counts rows above the baseline, so the first row lands at baseline minus top.
        mask.blit(rendered->bitmap, left + rendered->left, baseline - rendered->top);
    }
    FT_Done_Glyph(glyph);
}

// Draws an outline glyph with its origin at x (26.6) on the baseline row, and its outline
// when there is a stroker.
void drawOutlineGlyph(const KLShapedGlyph& glyph, int64_t x, int64_t baseline, FT_Stroker stroker, Mask& fill,
                      Mask& outline)
{
    FT_Glyph outlineGlyph = nullptr;
    // FT_Get_Glyph gives an owned copy of the slot. Nothing is drawn when loading fails.
    if (FT_Load_Glyph(glyph.face, glyph.index, kLoadFlags) != 0 || FT_Get_Glyph(glyph.face->glyph, &outlineGlyph) != 0)
    {
        return;
    }
    // Splits x into a whole pixel and a 0..63 remainder. For example, x = -70 gives left -2 and
    // fraction 58.
    const int64_t left = floorPixels(x);
    const int64_t fraction = x - left * kOnePixel;
    if (stroker != nullptr && outlineGlyph->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_Glyph strokeGlyph = nullptr;
        // The stroke works on a copy because stroking replaces the glyph passed in, and the
        // original is still needed for the fill.
        if (FT_Glyph_Copy(outlineGlyph, &strokeGlyph) == 0)
        {
            if (FT_Glyph_Stroke(&strokeGlyph, stroker, 1) == 0)
            {
                drawGlyph(strokeGlyph, fraction, left, baseline, outline);
            }
            else
            {
                // When stroking fails, the copy is freed here, since drawGlyph never received it.
                FT_Done_Glyph(strokeGlyph);
            }
        }
    }
    // Every loaded glyph is filled, whether or not it was stroked. drawGlyph frees it.
    drawGlyph(outlineGlyph, fraction, left, baseline, fill);
}

// Draws a colour bitmap glyph from the face's strike, scaled to the pixel size.
void drawColorGlyph(const KLShapedGlyph& glyph, int pixelSize, int64_t x, int64_t baseline, ColorLayer& colors)
{
    if (FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_COLOR) != 0)
    {
        return;
    }
    const FT_GlyphSlot slot = glyph.face->glyph;
    // Scales the strike to the requested size. A 136 ppem strike drawn at pixel size 34 gives
    // 0.25.
    const double scale = static_cast<double>(pixelSize) / glyph.face->size->metrics.y_ppem;
    // x is converted from 26.6 to pixels; the bearing and the top are scaled with the bitmap.
    colors.blit(slot->bitmap, static_cast<double>(x) / kOnePixel + slot->bitmap_left * scale,
                static_cast<double>(baseline) - slot->bitmap_top * scale, scale);
}

// Three box-blur passes each way approximate a Gaussian of the given deviation.
void blur(std::vector<float>& values, int64_t width, int64_t height, float deviation)
{
    // Picks r so that three passes of width 2r+1 approximate the deviation. A deviation of 3 gives
    // round(2.54) = 3, 1 gives 1, and 0.5 gives 0, which skips the blur.
    const int radius = static_cast<int>(std::lround((std::sqrt(4.0 * deviation * deviation + 1.0) - 1.0) / 2.0));
    if (radius < 1)
    {
        return;
    }
    std::vector<double> prefix;
    auto pass = [&](int64_t count, int64_t length, int64_t stride, int64_t step)
    {
        // Each output comes from two prefix sums, so a pass costs the same at any radius. Since
        // the sums are taken before any write, blurring in place does not feed back into later
        // outputs.
        prefix.resize(static_cast<size_t>(length) + 1);
        const double scale = 1.0 / static_cast<double>(2 * radius + 1);
        for (int64_t n = 0; n < count; ++n)
        {
            float* base = values.data() + n * stride;
            prefix[0] = 0.0;
            for (int64_t i = 0; i < length; ++i)
            {
                prefix[static_cast<size_t>(i) + 1] = prefix[static_cast<size_t>(i)] + base[i * step];
            }
            for (int64_t i = 0; i < length; ++i)
            {
                // At the edges the window is cut but still divided by 2r+1.
                const int64_t from = std::max<int64_t>(0, i - radius);
                const int64_t to = std::min<int64_t>(length, i + radius + 1);
                base[i * step] =
                    static_cast<float>((prefix[static_cast<size_t>(to)] - prefix[static_cast<size_t>(from)]) * scale);
            }
        }
    };
    for (int round = 0; round < 3; ++round)
    {
        // Rows first (stride one row, step 1), then columns (stride 1, step one row).
        pass(height, width, width, 1);
        pass(width, height, 1, width);
    }
}

unsigned char toByte(float value)
{
    // Clamps, then rounds: 0.5 gives 128.
    return static_cast<unsigned char>(std::lround(std::min(1.0f, std::max(0.0f, value)) * 255.0f));
}

} // namespace

bool KLTextRasterizer::rasterize(const char* text, const char* fontName, int fontSize, const KLTextRequest& request,
                                 KLTextBitmap& out)
{
    // Refuses null text, font sizes that are zero or negative or beyond 65535, negative requested
    // sizes and text the decoder rejects. out is assigned only on success.
    std::u32string codePoints;
    if (text == nullptr || fontSize <= 0 || fontSize > kLargestSide || request.width < 0 || request.height < 0 ||
        !decodeUTF8(text, codePoints))
    {
        return false;
    }

    KLFontRegistry* registry = KLFontRegistry::sharedFontRegistry();
    FT_Face primary = registry->faceForName(fontName);
    FT_Face colorFace = nullptr;
    if (KLFontRegistry::isColorBitmapFace(primary))
    {
        // Line metrics, the missing-glyph box and text shown as text come from an outline
        // face; the colour face named stays the first for emoji.
        colorFace = primary;
        primary = registry->faceForName(nullptr);
    }
    // The primary face may be null when the registry finds none; its pixel size must be set before
    // the metrics below are read.
    if (primary == nullptr || FT_Set_Pixel_Sizes(primary, 0, static_cast<FT_UInt>(fontSize)) != 0)
    {
        return false;
    }

    const FT_Fixed yScale = primary->size->metrics.y_scale;
    const int64_t ascender = FT_MulFix(primary->ascender, yScale);
    const int64_t descender = FT_MulFix(primary->descender, yScale);
    // Font units are scaled to 26.6. The line height is the larger of the face's height and
    // ascender minus descender, where the descender is negative. For example, 14 px, -4 px and 17
    // px give 18 px.
    const int64_t lineHeight = std::max<int64_t>(FT_MulFix(primary->height, yScale), ascender - descender);
    // A non-positive line height would also divide by zero in maxLines below.
    if (lineHeight <= 0)
    {
        return false;
    }

    // Measure: each paragraph wrapped to the width and cut to the lines the height holds.
    KLTextLayout layout(registry, primary, fontSize, colorFace);
    if (!layout.shape(codePoints))
    {
        return false;
    }
    // With no requested width the limit is a quarter of the int64 range, far beyond any real line.
    const int64_t widthLimit =
        request.width > 0 ? static_cast<int64_t>(request.width) * kOnePixel : std::numeric_limits<int64_t>::max() / 4;
    // Counts the lines the height holds, with a minimum of one. 30 px over 18 px lines gives 1920
    // / 1152 = 1, and 10 px gives 0, raised to 1.
    const size_t maxLines =
        request.height > 0
            ? static_cast<size_t>(std::max<int64_t>(1, static_cast<int64_t>(request.height) * kOnePixel / lineHeight))
            : std::numeric_limits<size_t>::max();
    layout.wrap(widthLimit, maxLines);
    // Lines holding nothing visible (as "\n\n") still take their height and a pixel of width,
    // so that the bitmap measures them.
    const int64_t textWidth = std::max<int64_t>(ceilPixels(layout.widestLine()), layout.lines().empty() ? 0 : 1);
    const int64_t textHeight = ceilPixels(static_cast<int64_t>(layout.lines().size()) * lineHeight);

    // The high nibble chooses vertical alignment (3 centres, 2 bottom, others top) and the low
    // nibble horizontal alignment (2 right, 3 centre, others left).
    const int vertical = (request.alignment >> 4) & 0x0F;
    const int horizontal = request.alignment & 0x0F;
    int64_t verticalStart = 0;
    // Vertical alignment moves text only inside a taller request. Height 100 with 36 px of text,
    // centred, starts at 32.
    if (request.height > textHeight)
    {
        if (vertical == 3)
        {
            verticalStart = (request.height - textHeight) / 2;
        }
        else if (vertical == 2)
        {
            verticalStart = request.height - textHeight;
        }
    }
    // The box is at least the requested size and grows to fit larger text.
    const int64_t boxWidth = std::max<int64_t>(textWidth, request.width);
    const int64_t boxHeight = std::max<int64_t>(textHeight, request.height);

    int64_t padX = 0;
    int64_t padY = 0;
    if (request.stroke)
    {
        int64_t strokePad = 0;
        if (!toPadding(std::ceil(static_cast<double>(request.strokeSize)), strokePad))
        {
            return false;
        }
        // The stroke size is rounded up, and a negative size pads nothing. The padding is added
        // once to each dimension.
        padX = padY = std::max<int64_t>(0, strokePad);
    }
    int64_t shadowX = 0;
    int64_t shadowY = 0;
    if (request.shadow)
    {
        if (!toPadding(request.shadowOffsetX, shadowX) || !toPadding(request.shadowOffsetY, shadowY))
        {
            return false;
        }
        // Each axis pads by the larger of the stroke padding and the shadow offset's size. A
        // stroke of 2 with offset (-3, 5) gives padX 3 and padY 5.
        padX = std::max(padX, std::abs(shadowX));
        padY = std::max(padY, std::abs(shadowY));
    }
    const int64_t width = boxWidth + padX;
    const int64_t height = boxHeight + padY;
    if (width <= 0 || height <= 0 ||
        !KLImage::isAllowedSize(static_cast<unsigned long>(width), static_cast<unsigned long>(height)))
    {
        return false;
    }

    // The text box: moved right by the padding when the shadow falls to the left, down by it
    // when the shadow rises; otherwise the padding stays right of and below the text.
    const int64_t boxLeft = request.shadow && shadowX < 0 ? padX : 0;
    // A positive shadowY points up, so the text moves down to leave room above. With offset (-3,
    // 5) the box starts at column 3 and at verticalStart + 5.
    const int64_t boxTop = verticalStart + (request.shadow && shadowY > 0 ? padY : 0);

    Mask fill(width, height);
    Mask outline(request.stroke ? width : 0, request.stroke ? height : 0);
    ColorLayer colors(width, height);
    FT_Stroker stroker = nullptr;
    // A stroke of size 0 creates no stroker, so the outline mask stays all zero.
    if (request.stroke && request.strokeSize > 0.0f)
    {
        if (FT_Stroker_New(registry->library(), &stroker) != 0)
        {
            return false;
        }
        // The radius is in 26.6 and equals half the stroke size: a 4 px stroke gives 128 units,
        // which is 2 px.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(request.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    const std::vector<KLShapedGlyph>& glyphs = layout.glyphs();
    std::vector<size_t> order;
    int64_t lineTop = boxTop * kOnePixel;
    for (const KLTextLine& line : layout.lines())
    {
        // Spaces the line's width leaves out are stepped over before it in a right-to-left line.
        int64_t penX = boxLeft * kOnePixel - layout.hangingLead(line);
        // room is the box's spare width. Right alignment adds all of it and centring adds half. A
        // 200 px box holding a 150 px line centres with 1600 units, which is 25 px.
        const int64_t room = boxWidth * kOnePixel - line.width;
        if (horizontal == 2)
        {
            penX += room;
        }
        else if (horizontal == 3)
        {
            penX += room / 2;
        }
        // The baseline row is lineTop plus the ascender, rounded to the nearest pixel. An ascender
        // of 915 units at lineTop 0 gives row 14.
        const int64_t baseline = (lineTop + ascender + kOnePixel / 2) / kOnePixel;
        layout.visualOrder(line, order);
        for (size_t i : order)
        {
            const KLShapedGlyph& glyph = glyphs[i];
            // Invisible glyphs are skipped. So is the missing-glyph index 0 when it has no
            // advance, while zero-advance marks with a real index are still drawn.
            if (glyph.visible && (glyph.advance > 0 || glyph.index != 0))
            {
                const int64_t x = penX + glyph.offsetX;
                // Offsets point up while rows run down; the offset is rounded to whole rows. An
                // offsetY of 40 raises the glyph by one row.
                const int64_t y = baseline - floorPixels(glyph.offsetY + kOnePixel / 2);
                if (KLFontRegistry::isColorBitmapFace(glyph.face))
                {
                    drawColorGlyph(glyph, fontSize, x, y, colors);
                }
                else
                {
                    drawOutlineGlyph(glyph, x, y, stroker, fill, outline);
                }
            }
            // The pen advances for every glyph, drawn or not, so skipped glyphs still take up
            // their room.
            penX += glyph.advance;
        }
        lineTop += lineHeight;
    }
    if (stroker != nullptr)
    {
        // The stroker is freed only after every line has been drawn with it.
        FT_Stroker_Done(stroker);
    }

    // Compose: the outline over the fill, then all of it over its shadow.
    const float fillColor[3] = {clampUnit(request.fillRed), clampUnit(request.fillGreen), clampUnit(request.fillBlue)};
    const float strokeColor[3] = {clampUnit(request.strokeRed), clampUnit(request.strokeGreen),
                                  clampUnit(request.strokeBlue)};
    const size_t count = static_cast<size_t>(width * height);
    std::vector<float> color(count * 3);
    std::vector<float> alpha(count);
    for (int64_t y = 0; y < height; ++y)
    {
        for (int64_t x = 0; x < width; ++x)
        {
            const size_t p = static_cast<size_t>(y * width + x);
            const float f = fill.at(x, y);
            const float s = request.stroke ? outline.at(x, y) : 0.0f;
            // Stroke over fill, premultiplied. With s = 0.5 and f = 1 the alpha is 1 and the
            // colour is half stroke, half fill.
            alpha[p] = s + (1.0f - s) * f;
            for (int c = 0; c < 3; ++c)
            {
                color[p * 3 + c] = s * strokeColor[c] + (1.0f - s) * f * fillColor[c];
            }
            if (!colors.empty())
            {
                // Colour glyphs keep their own colours, over the filled text.
                const float* over = colors.at(x, y);
                for (int c = 0; c < 3; ++c)
                {
                    color[p * 3 + c] = over[c] + (1.0f - over[3]) * color[p * 3 + c];
                }
                alpha[p] = over[3] + (1.0f - over[3]) * alpha[p];
            }
        }
    }
    if (request.shadow)
    {
        // The shadow is taken from the alpha after colour glyphs are composed, so emoji cast
        // shadows too. The deviation is half the blur size, capped at the largest side.
        std::vector<float> shadow = alpha;
        const float blurSize = std::isfinite(request.shadowBlur) ? request.shadowBlur : 0.0f;
        blur(shadow, width, height, std::min(blurSize, static_cast<float>(kLargestSide)) / 2.0f);
        // Shadow offsets point right and up; rows run downwards.
        for (int64_t y = 0; y < height; ++y)
        {
            // Pixel (x, y) takes its shadow from (x - shadowX, y + shadowY). With offset (3, 5)
            // the shape appears 3 columns right and 5 rows up.
            const int64_t sourceY = y + shadowY;
            for (int64_t x = 0; x < width; ++x)
            {
                const int64_t sourceX = x - shadowX;
                if (sourceX < 0 || sourceX >= width || sourceY < 0 || sourceY >= height)
                {
                    continue;
                }
                const size_t p = static_cast<size_t>(y * width + x);
                const float shadowAlpha = shadow[static_cast<size_t>(sourceY * width + sourceX)] * kShadowAlpha;
                // Only the alpha grows, under the text. With premultiplied colour left as it is,
                // this adds black.
                alpha[p] += (1.0f - alpha[p]) * shadowAlpha;
            }
        }
    }

    std::unique_ptr<unsigned char[]> pixels(new unsigned char[count * 4]);
    for (size_t p = 0; p < count; ++p)
    {
        for (int c = 0; c < 3; ++c)
        {
            // Bytes are written in RGBA order, each channel clamped and rounded.
            pixels[p * 4 + c] = toByte(color[p * 3 + c]);
        }
        pixels[p * 4 + 3] = toByte(alpha[p]);
    }
    out.pixels = std::move(pixels);
    out.width = static_cast<unsigned int>(width);
    out.height = static_cast<unsigned int>(height);
    return true;
}

} // namespace kiln
