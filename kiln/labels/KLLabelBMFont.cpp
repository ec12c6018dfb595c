#include "kiln/labels/KLLabelBMFont.h"

#include "kiln/base/KLArray.h"
#include "kiln/core/KLDirector.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/support/klUTF8.h"
#include "kiln/textures/KLTexture2D.h"
#include "kiln/textures/KLTextureAtlas.h"
#include "kiln/textures/KLTextureCache.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace kiln
{

namespace
{

std::u16string fromUnits(const unsigned short* text)
{
    std::u16string result;
    if (text != nullptr)
    {
        for (const unsigned short* p = text; *p != 0; ++p)
        {
            result.push_back(static_cast<char16_t>(*p));
        }
    }
    return result;
}

float leftEdge(KLNode* glyph, float scaleX)
{
    return glyph->getPosition().x * scaleX - glyph->getContentSize().width * scaleX * glyph->getAnchorPoint().x;
}

float rightEdge(KLNode* glyph, float scaleX)
{
    return glyph->getPosition().x * scaleX + glyph->getContentSize().width * scaleX * glyph->getAnchorPoint().x;
}

} // namespace

void KLLabelBMFont::purgeCachedData()
{
    FNTConfigRemoveCache();
}

KLLabelBMFont::KLLabelBMFont()
    : KLRGBACascade<KLSpriteBatchNode>(true), m_pAlignment(1), m_fWidth(-1.0f), m_pConfiguration(nullptr),
      m_bLineBreakWithoutSpaces(false), m_tImageOffset(0.0f, 0.0f), m_bIsOpacityModifyRGB(false)
{
}

KLLabelBMFont::~KLLabelBMFont()
{
    if (m_pConfiguration != nullptr)
    {
        m_pConfiguration->release();
    }
}

KLLabelBMFont* KLLabelBMFont::create()
{
    KLLabelBMFont* label = new (std::nothrow) KLLabelBMFont();
    if (label != nullptr && label->init())
    {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

KLLabelBMFont* KLLabelBMFont::create(const char* str, const char* fntFile, float width, int alignment,
                                     KLPoint imageOffset)
{
    KLLabelBMFont* label = new (std::nothrow) KLLabelBMFont();
    if (label != nullptr && label->initWithString(str, fntFile, width, alignment, imageOffset))
    {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

KLLabelBMFont* KLLabelBMFont::create(const char* str, const char* fntFile)
{
    return create(str, fntFile, -1.0f, 0, KLPoint(0.0f, 0.0f));
}

bool KLLabelBMFont::init()
{
    return initWithString(nullptr, nullptr, -1.0f, 0, KLPoint(0.0f, 0.0f));
}

bool KLLabelBMFont::initWithString(const char* str, const char* fntFile, float width, int alignment,
                                   KLPoint imageOffset)
{
    KLTexture2D* texture = nullptr;
    if (fntFile != nullptr)
    {
        KLBMFontConfiguration* config = FNTConfigLoadFile(fntFile);
        if (config == nullptr)
        {
            return false;
        }
        // A description whose atlas image is missing cannot show anything: the label stays as
        // it was rather than taking a font it cannot draw.
        texture = config->m_sAtlasName.empty()
                      ? nullptr
                      : KLTextureCache::sharedTextureCache()->addImage(config->m_sAtlasName.c_str());
        if (texture == nullptr)
        {
            return false;
        }
        config->retain();
        if (m_pConfiguration != nullptr)
        {
            m_pConfiguration->release();
        }
        m_pConfiguration = config;
        m_sFntFile = fntFile;
    }
    else
    {
        texture = new KLTexture2D();
        texture->autorelease();
    }

    const char* text = str != nullptr ? str : "";
    if (!KLSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(std::strlen(text))))
    {
        return false;
    }

    // A width that is no number is refused, as by the setter.
    if (std::isfinite(width))
    {
        m_fWidth = width;
    }
    m_pAlignment = alignment;
    resetColorAndOpacity(true);
    m_bIsOpacityModifyRGB = m_pobTextureAtlas->getTexture()->hasPremultipliedAlpha();
    setContentSize(KLSize(0.0f, 0.0f));
    KLNode::setAnchorPoint(KLPoint(0.5f, 0.5f));
    m_tImageOffset = imageOffset;

    setString(text, true);
    return true;
}

int KLLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second)
{
    return m_pConfiguration != nullptr ? m_pConfiguration->kerningAmount(first, second) : 0;
}

void KLLabelBMFont::createFontChars()
{
    const size_t n = m_sString.size();
    if (n == 0 || m_pConfiguration == nullptr)
    {
        setContentSize(KLSize(0.0f, 0.0f));
        return;
    }
    const float s = KLDirector::sharedDirector()->getContentScaleFactor();
    // Positions are summed in 64 bits: a font's line height and kerning may be anything an int
    // holds, and a long text adds up many of them.
    const int64_t commonHeight = m_pConfiguration->m_nCommonHeight;

    unsigned int lines = 1;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        if (m_sString[i] == u'\n')
        {
            ++lines;
        }
    }
    const int64_t totalHeight = commonHeight * lines;
    int64_t nextFontPositionX = 0;
    int64_t nextFontPositionY = commonHeight * lines - commonHeight;
    unsigned short prev = 0xFFFF;
    int64_t longestLine = 0;
    const klBMFontDef* lastDef = nullptr;

    for (size_t i = 0; i < n; ++i)
    {
        const unsigned short c = static_cast<unsigned short>(m_sString[i]);
        if (c == '\n')
        {
            nextFontPositionX = 0;
            nextFontPositionY -= commonHeight;
            continue;
        }
        if (m_pConfiguration->m_pCharacterSet == nullptr || m_pConfiguration->m_pCharacterSet->count(c) == 0)
        {
            continue;
        }
        const klBMFontDef* def = m_pConfiguration->definitionFor(c);
        if (def == nullptr)
        {
            continue;
        }
        const int64_t kerning = kerningAmountForFirst(prev, c);

        KLRect rect(def->rect.origin.x / s, def->rect.origin.y / s, def->rect.size.width / s,
                    def->rect.size.height / s);
        rect.origin.x += m_tImageOffset.x;
        rect.origin.y += m_tImageOffset.y;

        const int tag = static_cast<int>(i);
        KLSprite* fontChar = static_cast<KLSprite*>(getChildByTag(tag));
        if (fontChar != nullptr)
        {
            fontChar->setVisible(true);
        }
        else
        {
            fontChar = new KLSprite();
            fontChar->initWithTexture(m_pobTextureAtlas->getTexture(), rect);
            addChild(fontChar, tag, tag);
            fontChar->release();
            // A glyph the batch could not take is left out.
            if (getChildByTag(tag) != fontChar)
            {
                continue;
            }
            fontChar->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
            fontChar->updateDisplayedColor(m_tDisplayedColor);
            fontChar->updateDisplayedOpacity(m_uDisplayedOpacity);
        }
        fontChar->setTextureRect(rect, false, rect.size);

        const float x = static_cast<float>(nextFontPositionX + def->xOffset) + def->rect.size.width * 0.5f +
                        static_cast<float>(kerning);
        const float y =
            static_cast<float>(nextFontPositionY + (commonHeight - def->yOffset)) - rect.size.height * 0.5f * s;
        fontChar->setPosition(KLPoint(x / s, y / s));

        nextFontPositionX += def->xAdvance + kerning;
        prev = c;
        lastDef = def;
        if (longestLine < nextFontPositionX)
        {
            longestLine = nextFontPositionX;
        }
    }

    float width = static_cast<float>(longestLine);
    if (lastDef == nullptr)
    {
        width = 0.0f;
    }
    else if (static_cast<float>(lastDef->xAdvance) < lastDef->rect.size.width)
    {
        width = static_cast<float>(longestLine) + lastDef->rect.size.width - static_cast<float>(lastDef->xAdvance);
    }
    setContentSize(KLSize(width / s, static_cast<float>(totalHeight) / s));
}

void KLLabelBMFont::setString(const char* newString)
{
    setString(newString, true);
}

void KLLabelBMFont::setString(const char* newString, bool needUpdateLabel)
{
    const char* text = newString != nullptr ? newString : "";
    if (needUpdateLabel)
    {
        m_sInitialStringUTF8 = text;
    }
    // Ill-formed UTF-8 shows as the empty text.
    unsigned short* utf16 = kl_utf8_to_utf16(text);
    updateString(utf16, needUpdateLabel);
    delete[] utf16;
}

const char* KLLabelBMFont::getString() const
{
    return m_sInitialStringUTF8.c_str();
}

void KLLabelBMFont::setCString(const char* label)
{
    setString(label);
}

void KLLabelBMFont::updateString(const unsigned short* text, bool needUpdateLabel)
{
    // The string laid out is the initial string after an update, as updateLabel starts again
    // from it anyway.
    if (needUpdateLabel)
    {
        m_sInitialString = fromUnits(text);
        m_sString = m_sInitialString;
    }
    else
    {
        m_sString = fromUnits(text);
    }

    KLObject* child = nullptr;
    KLARRAY_FOREACH(m_pChildren, child)
    {
        static_cast<KLNode*>(child)->setVisible(false);
    }

    createFontChars();

    if (needUpdateLabel)
    {
        updateLabel();
    }
}

void KLLabelBMFont::updateLabel()
{
    std::vector<unsigned short> units(m_sInitialString.begin(), m_sInitialString.end());
    units.push_back(0);
    updateString(units.data(), false);

    if (m_fWidth > 0.0f)
    {
        breakLines();
    }
    if (m_pAlignment != 0)
    {
        alignLines();
    }
}

void KLLabelBMFont::breakLines()
{
    // Read only until the loop ends; updateString replaces it after.
    const std::u16string& str = m_sString;
    const size_t stringLength = str.size();
    const float scaleX = getScaleX();
    std::vector<unsigned short> multiline;
    std::vector<unsigned short> lastWord;
    bool startWord = false;
    bool startLine = false;
    float startOfWord = -1.0f;
    float startOfLine = -1.0f;
    size_t i = 0;
    int skip = 0;
    // No glyph sits beyond the string's last index.
    const int lastTag = static_cast<int>(stringLength);

    for (int j = 0; j < static_cast<int>(getChildrenCount()); ++j)
    {
        // The glyph of the next character: tags without a sprite ('\n', characters the font
        // lacks) are passed over. A hidden sprite is one left from an earlier, longer text at
        // an index that now has no glyph; it is passed over like a missing one, so that the
        // string and the glyphs stay in step.
        int justSkipped = 0;
        KLNode* glyph = nullptr;
        while (true)
        {
            const int tag = j + skip + justSkipped;
            if (tag >= lastTag)
            {
                break;
            }
            glyph = getChildByTag(tag);
            if (glyph != nullptr && glyph->isVisible())
            {
                break;
            }
            glyph = nullptr;
            ++justSkipped;
        }
        if (glyph == nullptr)
        {
            break;
        }
        skip += justSkipped;

        if (i >= stringLength)
        {
            break;
        }
        unsigned short c = static_cast<unsigned short>(str[i]);

        if (!startWord)
        {
            startOfWord = leftEdge(glyph, scaleX);
            startWord = true;
        }
        if (!startLine)
        {
            startOfLine = startOfWord;
            startLine = true;
        }

        if (c == '\n')
        {
            kl_utf8_trim_ws(lastWord);
            lastWord.push_back('\n');
            multiline.insert(multiline.end(), lastWord.begin(), lastWord.end());
            lastWord.clear();
            startWord = false;
            startLine = false;
            startOfWord = -1.0f;
            startOfLine = -1.0f;
            i += static_cast<size_t>(justSkipped);
            if (i >= stringLength)
            {
                break;
            }
            c = static_cast<unsigned short>(str[i]);
        }

        if (isspace_unicode(c))
        {
            lastWord.push_back(c);
            multiline.insert(multiline.end(), lastWord.begin(), lastWord.end());
            lastWord.clear();
            startWord = false;
            startOfWord = -1.0f;
            ++i;
            continue;
        }

        if (rightEdge(glyph, scaleX) - startOfLine > m_fWidth)
        {
            if (!m_bLineBreakWithoutSpaces)
            {
                lastWord.push_back(c);
                if (kl_utf16_find_last_not_char(multiline, ' ') != -1)
                {
                    kl_utf8_trim_ws(multiline);
                }
                else
                {
                    multiline.clear();
                }
                if (!multiline.empty())
                {
                    multiline.push_back('\n');
                }
                startLine = false;
                startOfLine = -1.0f;
                ++i;
                continue;
            }
            // A glyph wider than the width on an otherwise empty line stands alone on it;
            // breaking before it again would never end.
            const bool lineEmpty = lastWord.empty() && (multiline.empty() || multiline.back() == '\n');
            if (!lineEmpty)
            {
                kl_utf8_trim_ws(lastWord);
                lastWord.push_back('\n');
                multiline.insert(multiline.end(), lastWord.begin(), lastWord.end());
                lastWord.clear();
                startWord = false;
                startLine = false;
                startOfWord = -1.0f;
                startOfLine = -1.0f;
                if (i >= stringLength)
                {
                    break;
                }
                // The same glyph is examined again in the next round.
                --j;
                continue;
            }
        }

        lastWord.push_back(c);
        ++i;
    }

    multiline.insert(multiline.end(), lastWord.begin(), lastWord.end());
    multiline.push_back(0);
    updateString(multiline.data(), false);
}

void KLLabelBMFont::alignLines()
{
    const std::u16string& str = m_sString;
    const size_t length = str.size();
    const float contentWidth = getContentSize().width;
    int lineNumber = 0;
    int charsBefore = 0;
    int collected = 0;

    for (size_t p = 0; p <= length; ++p)
    {
        const char16_t c = p < length ? str[p] : u'\0';
        if (c != u'\n' && c != u'\0')
        {
            ++collected;
            continue;
        }
        if (collected == 0)
        {
            ++lineNumber;
            continue;
        }
        KLNode* lastGlyph = getChildByTag(charsBefore + collected - 1 + lineNumber);
        if (lastGlyph == nullptr)
        {
            continue;
        }
        const float lineWidth = lastGlyph->getPosition().x + lastGlyph->getContentSize().width * 0.5f;
        float shift = 0.0f;
        if (m_pAlignment == 1)
        {
            shift = contentWidth * 0.5f - lineWidth * 0.5f;
        }
        else if (m_pAlignment == 2)
        {
            shift = contentWidth - lineWidth;
        }
        if (shift != 0.0f)
        {
            for (int k = 0; k < collected; ++k)
            {
                KLNode* glyph = getChildByTag(charsBefore + k + lineNumber);
                if (glyph != nullptr)
                {
                    glyph->setPosition(KLPoint(glyph->getPosition().x + shift, glyph->getPosition().y));
                }
            }
        }
        charsBefore += collected;
        ++lineNumber;
        collected = 0;
    }
}

void KLLabelBMFont::setAlignment(int alignment)
{
    m_pAlignment = alignment;
    updateLabel();
}

void KLLabelBMFont::setWidth(float width)
{
    // A width that is no number is refused: the label keeps the one it has.
    if (!std::isfinite(width))
    {
        return;
    }
    m_fWidth = width;
    updateLabel();
}

void KLLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void KLLabelBMFont::setScaleX(float scaleX)
{
    KLNode::setScaleX(scaleX);
    updateLabel();
}

void KLLabelBMFont::setScaleY(float scaleY)
{
    KLNode::setScaleY(scaleY);
    updateLabel();
}

void KLLabelBMFont::setScale(float scale)
{
    KLNode::setScale(scale);
    updateLabel();
}

void KLLabelBMFont::setAnchorPoint(const KLPoint& point)
{
    if (!point.equals(m_obAnchorPoint))
    {
        KLNode::setAnchorPoint(point);
        updateLabel();
    }
}

bool KLLabelBMFont::isOpacityModifyRGB() const
{
    return m_bIsOpacityModifyRGB;
}

void KLLabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    m_bIsOpacityModifyRGB = isOpacityModifyRGB;
    // Safe: the walk holds the array and the child it calls and reaches each child still there at its turn once,
    // and the flag is a copy; a child may let the label go.
    forEachChildOnce(m_pChildren, ChildWalk::OpacityModifyRGBPush,
                     [isOpacityModifyRGB](KLObject* child)
                     {
                         if (KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(child))
                         {
                             rgba->setOpacityModifyRGB(isOpacityModifyRGB);
                         }
                         return true;
                     });
}

void KLLabelBMFont::updateDisplayedOpacity(GLubyte parentOpacity)
{
    modulateOpacity(parentOpacity);
    rgba::pushOpacityToChildren(m_pChildren, m_uDisplayedOpacity);
}

void KLLabelBMFont::updateDisplayedColor(const klColor3B& parentColor)
{
    modulateColor(parentColor);
    rgba::pushColorToChildren(m_pChildren, m_tDisplayedColor);
}

bool KLLabelBMFont::isCascadeOpacityEnabled() const
{
    return false;
}

bool KLLabelBMFont::isCascadeColorEnabled() const
{
    return false;
}

} // namespace kiln
