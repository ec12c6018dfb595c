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

// The glyph laid out for the character at that index of the displayed string; none for a line
// feed or a character the font lacks, whose sprite (if an earlier text left one) is hidden.
KLNode* glyphAt(KLNode* label, size_t index)
{
    KLNode* glyph = label->getChildByTag(static_cast<int>(index));
    return glyph != nullptr && glyph->isVisible() ? glyph : nullptr;
}

// Removes the white space at the end of the text but not its line feeds, so that the lines
// before it, blank ones too, stay.
void trimBlanksOfLastLine(std::vector<unsigned short>& text)
{
    while (!text.empty() && text.back() != '\n' && isspace_unicode(text.back()))
    {
        text.pop_back();
    }
}

void append(std::vector<unsigned short>& text, std::vector<unsigned short>& word)
{
    text.insert(text.end(), word.begin(), word.end());
    word.clear();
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
            // A kerning pair is two glyphs side by side; the first glyph of a line has none
            // before it.
            prev = 0xFFFF;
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
    // Read only until the loop ends; updateString replaces it after. The string is the one
    // just laid out, so the glyph of character i is the sprite with tag i.
    const std::u16string& str = m_sString;
    const size_t stringLength = str.size();
    const float scaleX = getScaleX();
    std::vector<unsigned short> multiline;
    std::vector<unsigned short> lastWord;
    bool startWord = false;
    bool startLine = false;
    // Whether the line being filled holds a glyph, in result or word (any-character breaking).
    bool lineHoldsGlyph = false;
    float startOfWord = -1.0f;
    float startOfLine = -1.0f;
    // Ends the line after the word collected so far, without its trailing white space.
    auto endLineAfterWord = [&]
    {
        kl_utf8_trim_ws(lastWord);
        lastWord.push_back('\n');
        append(multiline, lastWord);
        startWord = false;
        startLine = false;
        lineHoldsGlyph = false;
        startOfWord = -1.0f;
        startOfLine = -1.0f;
    };

    size_t i = 0;
    while (i < stringLength)
    {
        const unsigned short c = static_cast<unsigned short>(str[i]);
        if (c == '\n')
        {
            endLineAfterWord();
            ++i;
            continue;
        }

        KLNode* glyph = glyphAt(this, i);
        if (glyph == nullptr)
        {
            // A character the font lacks takes no space: it stays in the text, next to the
            // characters around it, and white space still ends a word.
            lastWord.push_back(c);
            if (isspace_unicode(c))
            {
                append(multiline, lastWord);
                startWord = false;
                startOfWord = -1.0f;
            }
            ++i;
            continue;
        }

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

        if (isspace_unicode(c))
        {
            lastWord.push_back(c);
            append(multiline, lastWord);
            lineHoldsGlyph = true;
            startWord = false;
            startOfWord = -1.0f;
            ++i;
            continue;
        }

        if (rightEdge(glyph, scaleX) - startOfLine > m_fWidth)
        {
            if (!m_bLineBreakWithoutSpaces)
            {
                // The word moves to the next line with the characters collected so far.
                lastWord.push_back(c);
                trimBlanksOfLastLine(multiline);
                if (!multiline.empty() && multiline.back() != '\n')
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
            if (lineHoldsGlyph)
            {
                endLineAfterWord();
                // The same glyph is examined again, on the new line.
                continue;
            }
        }

        lastWord.push_back(c);
        lineHoldsGlyph = true;
        ++i;
    }

    append(multiline, lastWord);
    multiline.push_back(0);
    updateString(multiline.data(), false);
}

void KLLabelBMFont::alignLines()
{
    const std::u16string& str = m_sString;
    const size_t length = str.size();
    const float contentWidth = getContentSize().width;
    size_t lineStart = 0;

    for (size_t end = 0; end <= length; ++end)
    {
        if (end < length && str[end] != u'\n')
        {
            continue;
        }
        // A line ends where its last glyph ends; characters the font lacks after it take no
        // space. A line without any glyph has nothing to move.
        KLNode* lastGlyph = nullptr;
        for (size_t i = end; i > lineStart && lastGlyph == nullptr; --i)
        {
            lastGlyph = glyphAt(this, i - 1);
        }
        if (lastGlyph != nullptr)
        {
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
            for (size_t i = lineStart; i < end && shift != 0.0f; ++i)
            {
                if (KLNode* glyph = glyphAt(this, i))
                {
                    glyph->setPosition(KLPoint(glyph->getPosition().x + shift, glyph->getPosition().y));
                }
            }
        }
        lineStart = end + 1;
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
