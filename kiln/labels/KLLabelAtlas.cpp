/*
 * Turns a byte string into quads for a character-map label. setString grows the atlas to the
 * text's length, stores the bytes and calls updateAtlasValues, which maps each byte to a cell of
 * the map and writes one quad for it. It then sets the content size and the number of quads to
 * draw. Texture coordinates are worked out in texture pixels, scaled by the director's content
 * scale factor unless it is ignored. Vertices are in points.
 */
#include "kiln/labels/KLLabelAtlas.h"

#include "kiln/core/KLDirector.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/textures/KLTextureCache.h"

#include <cstring>

namespace kiln
{

KLLabelAtlas::KLLabelAtlas() : m_uMapStartChar(0) {}

KLLabelAtlas::~KLLabelAtlas() = default;

bool KLLabelAtlas::initWithString(const char* text, const char* charMapFile, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap)
{
    // A null file name gives a null texture, which initWithTexture refuses, so this overload then
    // returns false.
    KLTexture2D* texture =
        charMapFile != nullptr ? KLTextureCache::sharedTextureCache()->addImage(charMapFile) : nullptr;
    return initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool KLLabelAtlas::initWithString(const char* text, KLTexture2D* texture, unsigned int itemWidth,
                                  unsigned int itemHeight, unsigned int startCharMap)
{
    const char* value = text != nullptr ? text : "";
    // The text's byte length is passed as the number of items, sizing the first atlas to the
    // initial text.
    if (!KLAtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<unsigned int>(std::strlen(value))))
    {
        return false;
    }
    // Set before setString, because updateAtlasValues reads it to find each byte's cell.
    m_uMapStartChar = startCharMap;
    setString(value);
    return true;
}

void KLLabelAtlas::updateAtlasValues()
{
    if (m_pTextureAtlas == nullptr || m_pTextureAtlas->getTexture() == nullptr)
    {
        return;
    }
    const unsigned int n = static_cast<unsigned int>(m_sString.size());
    KLTexture2D* texture = m_pTextureAtlas->getTexture();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());

    float itemWidthInPixels = static_cast<float>(m_uItemWidth);
    float itemHeightInPixels = static_cast<float>(m_uItemHeight);
    if (!m_bIgnoreContentScaleFactor)
    {
        const float scale = KLDirector::sharedDirector()->getContentScaleFactor();
        itemWidthInPixels *= scale;
        itemHeightInPixels *= scale;
    }

    // setString grew the atlas to the text first; a text the atlas could not grow to is cut.
    const unsigned int count = n < m_pTextureAtlas->getCapacity() ? n : m_pTextureAtlas->getCapacity();
    klV3F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
    const klColor4B color{m_tDisplayedColor.r, m_tDisplayedColor.g, m_tDisplayedColor.b, m_uDisplayedOpacity};
    for (unsigned int i = 0; i < count; ++i)
    {
        const unsigned char b = static_cast<unsigned char>(m_sString[i]);
        // The mask wraps a byte below the map's first character to a high cell. With start 48,
        // byte 50 gives cell 2, and byte 32 gives (32 - 48) & 0xFF = 240. With 10 cells per row
        // that is row 24, which most maps lack, so it draws nothing.
        const unsigned int cell = (b - m_uMapStartChar) & 0xFFu;
        unsigned int column = cell;
        unsigned int row = 0;
        // With no cells per row, inMap below is false for every byte and all quads collapse.
        if (m_uItemsPerRow != 0)
        {
            column = cell % m_uItemsPerRow;
            row = cell / m_uItemsPerRow;
        }

        klV3F_C4B_T2F_Quad& quad = quads[i];
        const float x0 = static_cast<float>(i * m_uItemWidth);
        // A character the map has no cell for would sample past the texture's edge and draw
        // a block of its border pixels; it keeps its place and draws nothing.
        const bool inMap = m_uItemsPerRow != 0 && row < m_uItemsPerColumn;
        if (!inMap)
        {
            // All four corners share one point, so the quad has no area and draws nothing, while
            // it still fills its slot.
            quad.tl = quad.tr = quad.bl = quad.br =
                klV3F_C4B_T2F{klVertex3F{x0, 0.0f, 0.0f}, color, klTex2F{0.0f, 0.0f}};
            continue;
        }

        // For example, a 16 pixel cell in a 64 pixel wide texture at column 2 gives left 0.5 and
        // right 0.75.
        const float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        quad.tl.texCoords = klTex2F{left, top};
        quad.tr.texCoords = klTex2F{right, top};
        quad.bl.texCoords = klTex2F{left, bottom};
        quad.br.texCoords = klTex2F{right, bottom};

        const float x1 = static_cast<float>(i * m_uItemWidth + m_uItemWidth);
        // The bottom vertices at y 0 take the larger v coordinate, because texture rows count down
        // from the top.
        const float y1 = static_cast<float>(m_uItemHeight);
        quad.bl.vertices = klVertex3F{x0, 0.0f, 0.0f};
        quad.br.vertices = klVertex3F{x1, 0.0f, 0.0f};
        quad.tl.vertices = klVertex3F{x0, y1, 0.0f};
        quad.tr.vertices = klVertex3F{x1, y1, 0.0f};

        quad.tl.colors = color;
        quad.tr.colors = color;
        quad.bl.colors = color;
        quad.br.colors = color;
    }
    if (count > 0)
    {
        const unsigned int total = m_pTextureAtlas->getTotalQuads();
        // The total is only ever raised here. A shorter text leaves the old total in place, and
        // m_uQuadsToDraw limits what is drawn.
        if (count > total)
        {
            m_pTextureAtlas->increaseTotalQuadsWith(count - total);
        }
    }
}

void KLLabelAtlas::setString(const char* label)
{
    const char* value = label != nullptr ? label : "";
    const unsigned int n = static_cast<unsigned int>(std::strlen(value));
    // The atlas only grows here. If it ends with less capacity than n, that capacity caps both the
    // quads written and the quads drawn.
    if (m_pTextureAtlas != nullptr && n > m_pTextureAtlas->getTotalQuads())
    {
        m_pTextureAtlas->resizeCapacity(n);
    }
    m_sString = value;
    updateAtlasValues();

    // The size counts every byte, even bytes cut off by a too-small atlas.
    setContentSize(KLSize(static_cast<float>(n * m_uItemWidth), static_cast<float>(m_uItemHeight)));
    unsigned int drawable = n;
    if (m_pTextureAtlas != nullptr && drawable > m_pTextureAtlas->getCapacity())
    {
        drawable = m_pTextureAtlas->getCapacity();
    }
    m_uQuadsToDraw = drawable;
}

const char* KLLabelAtlas::getString() const
{
    // The pointer stays valid only until the next setString.
    return m_sString.c_str();
}

} // namespace kiln
