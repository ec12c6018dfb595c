#include "kiln/platform/linux/KLTextRasterizer.h"

#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/KLFontRegistry.h"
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
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

struct Glyph
{
    char32_t codePoint;
    FT_Face face;
    FT_UInt index;
    int64_t advance;
};

// Glyphs [begin, end) of one laid-out line and its width in 26.6 units.
struct Line
{
    size_t begin;
    size_t end;
    int64_t width;
};

int64_t ceilPixels(int64_t units)
{
    return (units + kOnePixel - 1) / kOnePixel;
}

int64_t floorPixels(int64_t units)
{
    return units >= 0 ? units / kOnePixel : -((-units + kOnePixel - 1) / kOnePixel);
}

// Spaces where a line may wrap; they hang at the end of the line they close.
bool isBreakingSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

// Ideographic scripts wrap between any two characters.
bool isIdeographic(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

bool isControl(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

bool decodeUTF8(const char* text, std::u32string& out)
{
    const std::string source(text);
    std::vector<char32_t> wide(source.size() + 1, 0);
    char* cursor = reinterpret_cast<char*>(wide.data());
    const unsigned char* error = nullptr;
    if (!ConvertUTF8toWide(4, source, cursor, error))
    {
        return false;
    }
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
    out = static_cast<int64_t>(value);
    return true;
}

float clampUnit(float value)
{
    return std::isfinite(value) ? std::min(1.0f, std::max(0.0f, value)) : 0.0f;
}

class TextLayout
{
public:
    TextLayout(FT_Face primary, const std::vector<FT_Face>& fallbacks) : m_primary(primary), m_fallbacks(fallbacks) {}

    // Shapes every character: the face that has it and its advance.
    bool shape(const std::u32string& text)
    {
        m_glyphs.reserve(text.size());
        for (char32_t c : text)
        {
            Glyph glyph{c, m_primary, 0, 0};
            if (c != U'\n' && !isControl(c))
            {
                pickFace(glyph);
                if (FT_Load_Glyph(glyph.face, glyph.index, kLoadFlags) != 0)
                {
                    glyph.index = 0;
                    glyph.face = m_primary;
                    if (FT_Load_Glyph(glyph.face, 0, kLoadFlags) != 0)
                    {
                        return false;
                    }
                }
                glyph.advance = glyph.face->glyph->linearHoriAdvance >> 10;
            }
            m_glyphs.push_back(glyph);
        }
        return true;
    }

    // Splits at "\n" and wraps each paragraph to the width limit, keeping at most maxLines
    // lines of each.
    void wrap(int64_t widthLimit, size_t maxLines)
    {
        size_t begin = 0;
        for (size_t i = 0; i <= m_glyphs.size(); ++i)
        {
            if (i == m_glyphs.size() || m_glyphs[i].codePoint == U'\n')
            {
                wrapParagraph(begin, i, widthLimit, maxLines);
                begin = i + 1;
            }
        }
        // Empty lines at the end hold nothing to draw and take no room, so an empty text
        // measures nothing at all.
        while (!m_lines.empty() && m_lines.back().begin == m_lines.back().end)
        {
            m_lines.pop_back();
        }
    }

    const std::vector<Glyph>& glyphs() const { return m_glyphs; }
    const std::vector<Line>& lines() const { return m_lines; }

    int64_t widestLine() const
    {
        int64_t widest = 0;
        for (const Line& line : m_lines)
        {
            widest = std::max(widest, line.width);
        }
        return widest;
    }

private:
    void pickFace(Glyph& glyph)
    {
        glyph.index = FT_Get_Char_Index(m_primary, glyph.codePoint);
        if (glyph.index != 0)
        {
            return;
        }
        for (FT_Face face : m_fallbacks)
        {
            const FT_UInt index = FT_Get_Char_Index(face, glyph.codePoint);
            if (index != 0)
            {
                glyph.face = face;
                glyph.index = index;
                return;
            }
        }
    }

    int64_t advance(size_t from, size_t to) const
    {
        int64_t sum = 0;
        for (size_t i = from; i < to; ++i)
        {
            sum += m_glyphs[i].advance;
        }
        return sum;
    }

    // Greedy word wrap: a word that does not fit moves to the next line; a word longer than
    // a whole line is broken between characters; spaces at a wrap hang. The paragraph's
    // last line keeps its trailing spaces in its width as far as the limit allows.
    void wrapParagraph(size_t begin, size_t end, int64_t limit, size_t maxLines)
    {
        size_t lineStart = begin;
        int64_t width = 0;
        int64_t contentWidth = 0;
        size_t produced = 0;
        auto emit = [&](size_t lineEnd, int64_t lineWidth)
        {
            if (produced < maxLines)
            {
                m_lines.push_back(Line{lineStart, lineEnd, lineWidth});
            }
            ++produced;
            lineStart = lineEnd;
            width = 0;
            contentWidth = 0;
        };

        size_t i = begin;
        while (i < end)
        {
            size_t wordEnd = i;
            if (!isBreakingSpace(m_glyphs[i].codePoint))
            {
                if (isIdeographic(m_glyphs[i].codePoint))
                {
                    wordEnd = i + 1;
                }
                else
                {
                    while (wordEnd < end && !isBreakingSpace(m_glyphs[wordEnd].codePoint) &&
                           !isIdeographic(m_glyphs[wordEnd].codePoint))
                    {
                        ++wordEnd;
                    }
                }
            }
            size_t segmentEnd = wordEnd;
            while (segmentEnd < end && isBreakingSpace(m_glyphs[segmentEnd].codePoint))
            {
                ++segmentEnd;
            }
            const int64_t wordWidth = advance(i, wordEnd);

            if (lineStart < i && width + wordWidth > limit)
            {
                emit(i, contentWidth);
            }
            if (lineStart == i && wordWidth > limit)
            {
                for (size_t k = i; k < wordEnd; ++k)
                {
                    if (k > lineStart && width + m_glyphs[k].advance > limit)
                    {
                        emit(k, width);
                    }
                    width += m_glyphs[k].advance;
                }
            }
            else
            {
                width += wordWidth;
            }
            contentWidth = width;
            width += advance(wordEnd, segmentEnd);
            i = segmentEnd;
        }
        emit(end, std::min(width, std::max(contentWidth, limit)));
    }

    FT_Face m_primary;
    const std::vector<FT_Face>& m_fallbacks;
    std::vector<Glyph> m_glyphs;
    std::vector<Line> m_lines;
};

// Coverage masks of one bitmap, 0..255 per pixel.
class Mask
{
public:
    Mask(int64_t width, int64_t height)
        : m_width(width), m_height(height), m_values(static_cast<size_t>(width * height), 0)
    {
    }

    // Draws a rendered glyph with its top-left pixel at (left, top), source-over.
    void blit(const FT_Bitmap& bitmap, int64_t left, int64_t top)
    {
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
                target = static_cast<unsigned char>(target + cover - (target * cover + 127) / 255);
            }
        }
    }

    float at(int64_t x, int64_t y) const { return m_values[static_cast<size_t>(y * m_width + x)] / 255.0f; }

private:
    int64_t m_width;
    int64_t m_height;
    std::vector<unsigned char> m_values;
};

// Renders a glyph (moved by a fraction of a pixel first) and draws it into the mask.
void drawGlyph(FT_Glyph glyph, int64_t fractionX, int64_t left, int64_t baseline, Mask& mask)
{
    FT_Vector origin{static_cast<FT_Pos>(fractionX), 0};
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0)
    {
        FT_BitmapGlyph rendered = reinterpret_cast<FT_BitmapGlyph>(glyph);
        mask.blit(rendered->bitmap, left + rendered->left, baseline - rendered->top);
    }
    FT_Done_Glyph(glyph);
}

// Three box-blur passes each way approximate a Gaussian of the given deviation.
void blur(std::vector<float>& values, int64_t width, int64_t height, float deviation)
{
    const int radius = static_cast<int>(std::lround((std::sqrt(4.0 * deviation * deviation + 1.0) - 1.0) / 2.0));
    if (radius < 1)
    {
        return;
    }
    std::vector<double> prefix;
    auto pass = [&](int64_t count, int64_t length, int64_t stride, int64_t step)
    {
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
                const int64_t from = std::max<int64_t>(0, i - radius);
                const int64_t to = std::min<int64_t>(length, i + radius + 1);
                base[i * step] =
                    static_cast<float>((prefix[static_cast<size_t>(to)] - prefix[static_cast<size_t>(from)]) * scale);
            }
        }
    };
    for (int round = 0; round < 3; ++round)
    {
        pass(height, width, width, 1);
        pass(width, height, 1, width);
    }
}

unsigned char toByte(float value)
{
    return static_cast<unsigned char>(std::lround(std::min(1.0f, std::max(0.0f, value)) * 255.0f));
}

} // namespace

bool KLTextRasterizer::rasterize(const char* text, const char* fontName, int fontSize, const KLTextRequest& request,
                                 KLTextBitmap& out)
{
    std::u32string codePoints;
    if (text == nullptr || fontSize <= 0 || fontSize > kLargestSide || request.width < 0 || request.height < 0 ||
        !decodeUTF8(text, codePoints))
    {
        return false;
    }

    KLFontRegistry* registry = KLFontRegistry::sharedFontRegistry();
    FT_Face primary = registry->faceForName(fontName);
    if (primary == nullptr || FT_Set_Pixel_Sizes(primary, 0, static_cast<FT_UInt>(fontSize)) != 0)
    {
        return false;
    }
    std::vector<FT_Face> fallbacks;
    for (FT_Face face : registry->fallbackFaces())
    {
        if (face != primary && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(fontSize)) == 0)
        {
            fallbacks.push_back(face);
        }
    }

    const FT_Fixed yScale = primary->size->metrics.y_scale;
    const int64_t ascender = FT_MulFix(primary->ascender, yScale);
    const int64_t descender = FT_MulFix(primary->descender, yScale);
    const int64_t lineHeight = std::max<int64_t>(FT_MulFix(primary->height, yScale), ascender - descender);
    if (lineHeight <= 0)
    {
        return false;
    }

    // Measure: each paragraph wrapped to the width and cut to the lines the height holds.
    TextLayout layout(primary, fallbacks);
    if (!layout.shape(codePoints))
    {
        return false;
    }
    const int64_t widthLimit =
        request.width > 0 ? static_cast<int64_t>(request.width) * kOnePixel : std::numeric_limits<int64_t>::max() / 4;
    const size_t maxLines =
        request.height > 0
            ? static_cast<size_t>(std::max<int64_t>(1, static_cast<int64_t>(request.height) * kOnePixel / lineHeight))
            : std::numeric_limits<size_t>::max();
    layout.wrap(widthLimit, maxLines);
    const int64_t textWidth = ceilPixels(layout.widestLine());
    const int64_t textHeight = ceilPixels(static_cast<int64_t>(layout.lines().size()) * lineHeight);

    const int vertical = (request.alignment >> 4) & 0x0F;
    const int horizontal = request.alignment & 0x0F;
    int64_t verticalStart = 0;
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
    const int64_t boxTop = verticalStart + (request.shadow && shadowY > 0 ? padY : 0);

    Mask fill(width, height);
    Mask outline(request.stroke ? width : 0, request.stroke ? height : 0);
    FT_Stroker stroker = nullptr;
    if (request.stroke && request.strokeSize > 0.0f)
    {
        if (FT_Stroker_New(registry->library(), &stroker) != 0)
        {
            return false;
        }
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(request.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    const std::vector<Glyph>& glyphs = layout.glyphs();
    int64_t lineTop = boxTop * kOnePixel;
    for (const Line& line : layout.lines())
    {
        int64_t penX = boxLeft * kOnePixel;
        const int64_t room = boxWidth * kOnePixel - line.width;
        if (horizontal == 2)
        {
            penX += room;
        }
        else if (horizontal == 3)
        {
            penX += room / 2;
        }
        const int64_t baseline = (lineTop + ascender + kOnePixel / 2) / kOnePixel;
        for (size_t i = line.begin; i < line.end; ++i)
        {
            const Glyph& glyph = glyphs[i];
            FT_Glyph outlineGlyph = nullptr;
            if (glyph.advance > 0 || glyph.index != 0)
            {
                if (FT_Load_Glyph(glyph.face, glyph.index, kLoadFlags) == 0 &&
                    FT_Get_Glyph(glyph.face->glyph, &outlineGlyph) == 0)
                {
                    const int64_t left = floorPixels(penX);
                    const int64_t fraction = penX - left * kOnePixel;
                    if (stroker != nullptr && outlineGlyph->format == FT_GLYPH_FORMAT_OUTLINE)
                    {
                        FT_Glyph strokeGlyph = nullptr;
                        if (FT_Glyph_Copy(outlineGlyph, &strokeGlyph) == 0)
                        {
                            if (FT_Glyph_Stroke(&strokeGlyph, stroker, 1) == 0)
                            {
                                drawGlyph(strokeGlyph, fraction, left, baseline, outline);
                            }
                            else
                            {
                                FT_Done_Glyph(strokeGlyph);
                            }
                        }
                    }
                    drawGlyph(outlineGlyph, fraction, left, baseline, fill);
                }
            }
            penX += glyph.advance;
        }
        lineTop += lineHeight;
    }
    if (stroker != nullptr)
    {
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
            alpha[p] = s + (1.0f - s) * f;
            for (int c = 0; c < 3; ++c)
            {
                color[p * 3 + c] = s * strokeColor[c] + (1.0f - s) * f * fillColor[c];
            }
        }
    }
    if (request.shadow)
    {
        std::vector<float> shadow = alpha;
        const float blurSize = std::isfinite(request.shadowBlur) ? request.shadowBlur : 0.0f;
        blur(shadow, width, height, std::min(blurSize, static_cast<float>(kLargestSide)) / 2.0f);
        // Shadow offsets point right and up; rows run downwards.
        for (int64_t y = 0; y < height; ++y)
        {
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
                alpha[p] += (1.0f - alpha[p]) * shadowAlpha;
            }
        }
    }

    std::unique_ptr<unsigned char[]> pixels(new unsigned char[count * 4]);
    for (size_t p = 0; p < count; ++p)
    {
        for (int c = 0; c < 3; ++c)
        {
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
