#include "kiln/labels/KLTextFieldTTF.h"

#include "kiln/base/KLLifeRef.h"
#include "kiln/core/KLDirector.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/nodes/KLScene.h"
#include "kiln/platform/KLEGLViewProtocol.h"

#include <cstring>

namespace kiln
{

namespace
{

// U+2022, shown for each character of a secure input.
const char kBullet[] = "\xE2\x80\xA2";

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

int utf8CharCount(const std::string& text)
{
    int count = 0;
    for (char byte : text)
    {
        if (!isContinuationByte(byte))
        {
            ++count;
        }
    }
    return count;
}

// A field that goes or takes the keyboard after the director's purge (a quit from a listener)
// must not bring up a new director for a view that went with the old one.
void setKeyboardState(bool open)
{
    const KLDirector* pDirector = KLDirector::sharedDirectorIfAny();
    if (KLEGLViewProtocol* pView = pDirector != nullptr ? pDirector->getOpenGLView() : nullptr)
    {
        pView->setIMEKeyboardState(open);
    }
}

} // namespace

bool KLTextFieldDelegate::onTextFieldAttachWithIME(KLTextFieldTTF* /*sender*/)
{
    return false;
}

bool KLTextFieldDelegate::onTextFieldDetachWithIME(KLTextFieldTTF* /*sender*/)
{
    return false;
}

bool KLTextFieldDelegate::onTextFieldInsertText(KLTextFieldTTF* /*sender*/, const char* /*text*/, int /*nLen*/)
{
    return false;
}

bool KLTextFieldDelegate::onTextFieldDeleteBackward(KLTextFieldTTF* /*sender*/, const char* /*delText*/, int /*nLen*/)
{
    return false;
}

bool KLTextFieldDelegate::onDraw(KLTextFieldTTF* /*sender*/)
{
    return false;
}

KLTextFieldTTF::KLTextFieldTTF() : m_nCharCount(0), m_ColorSpaceHolder{127, 127, 127}, m_bSecureTextEntry(false) {}

KLTextFieldTTF::~KLTextFieldTTF() = default;

bool KLTextFieldTTF::attachWithIME()
{
    // Held while the keyboard opens: its notifications may close what holds the field. The
    // dispatcher asks again for a field that went; this asks nothing of it afterwards.
    const KLLifeHold hold(this);
    if (!KLIMEDelegate::attachWithIME())
    {
        return false;
    }
    setKeyboardState(true);
    return KLIMEDispatcher::sharedDispatcher()->getAttachedDelegate() == this;
}

bool KLTextFieldTTF::detachWithIME()
{
    // Held while the delegate is asked: it may close what holds the field.
    const KLLifeHold hold(this);
    const bool detached = KLIMEDelegate::detachWithIME();
    if (detached)
    {
        setKeyboardState(false);
    }
    return detached;
}

bool KLTextFieldTTF::isBeingPlaced() const
{
    // Without a scene shown (the director's purge, or no director at all) no frame shows any
    // other, and nothing asked here makes a director.
    const KLDirector* pDirector = KLDirector::sharedDirectorIfAny();
    if (isRunning() || pDirector == nullptr || pDirector->getRunningScene() == nullptr)
    {
        return false;
    }
    const KLNode* pTop = this;
    while (pTop->getParent() != nullptr)
    {
        pTop = pTop->getParent();
    }
    return !pTop->hasBeenOnStage() || pTop == pDirector->getNextScene();
}

void KLTextFieldTTF::onEnter()
{
    KLLabelTTF::onEnter();
    KLIMEDispatcher::sharedDispatcher()->delegateEnteredTheStage(this);
}

void KLTextFieldTTF::onExit()
{
    KLLabelTTF::onExit();
    KLIMEDispatcher::sharedDispatcher()->delegateLeftTheStage(this);
}

bool KLTextFieldTTF::canAttachWithIME()
{
    return !askedToStop(&KLTextFieldDelegate::onTextFieldAttachWithIME);
}

bool KLTextFieldTTF::canDetachWithIME()
{
    return !askedToStop(&KLTextFieldDelegate::onTextFieldDetachWithIME);
}

void KLTextFieldTTF::insertText(const char* text, int len)
{
    if (text == nullptr || len < 0)
    {
        return;
    }
    // Held for the whole call: the delegate may close what holds the field (a name box that
    // closes on Enter), and the field still takes the text and detaches before it goes. A field
    // kept by value by what the delegate closed went with it, whatever its count: it takes
    // nothing more.
    const KLLifeHold hold(this);
    std::string typed(text, static_cast<std::size_t>(len));
    const std::size_t newline = typed.find('\n');
    const bool hasNewline = newline != std::string::npos;
    if (hasNewline)
    {
        typed.erase(newline);
    }
    if (!typed.empty())
    {
        if (askedToStop(&KLTextFieldDelegate::onTextFieldInsertText, typed.c_str(), static_cast<int>(typed.size())) ||
            hold.get() == nullptr)
        {
            return;
        }
        const std::string input = m_inputText + typed;
        setString(input.c_str());
    }
    if (hasNewline && !askedToStop(&KLTextFieldDelegate::onTextFieldInsertText, "\n", 1) && hold.get() != nullptr)
    {
        detachWithIME();
    }
}

void KLTextFieldTTF::deleteBackward()
{
    // Held for the whole call, and asked after the delegate, as insertText is.
    const KLLifeHold hold(this);
    const std::size_t length = m_inputText.size();
    if (length == 0)
    {
        return;
    }
    // The last character's bytes; an input of continuation bytes alone counts as one.
    std::size_t n = 1;
    while (n < length && isContinuationByte(m_inputText[length - n]))
    {
        ++n;
    }
    if (askedToStop(&KLTextFieldDelegate::onTextFieldDeleteBackward, m_inputText.c_str() + (length - n),
                    static_cast<int>(n)) ||
        hold.get() == nullptr)
    {
        return;
    }
    if (length <= n)
    {
        m_inputText.clear();
        m_nCharCount = 0;
        KLLabelTTF::setString(m_placeHolder.c_str());
        return;
    }
    const std::string rest = m_inputText.substr(0, length - n);
    setString(rest.c_str());
}

void KLTextFieldTTF::setString(const char* text)
{
    // Copied first: the field's own characters may be passed in.
    std::string input = text != nullptr ? text : "";
    m_inputText.swap(input);
    m_nCharCount = utf8CharCount(m_inputText);
    if (m_inputText.empty())
    {
        KLLabelTTF::setString(m_placeHolder.c_str());
    }
    else if (m_bSecureTextEntry)
    {
        std::string bullets;
        bullets.reserve(static_cast<std::size_t>(m_nCharCount) * (sizeof(kBullet) - 1));
        for (int i = 0; i < m_nCharCount; ++i)
        {
            bullets += kBullet;
        }
        KLLabelTTF::setString(bullets.c_str());
    }
    else
    {
        KLLabelTTF::setString(m_inputText.c_str());
    }
}

const char* KLTextFieldTTF::getString() const
{
    return m_inputText.c_str();
}

void KLTextFieldTTF::setColorSpaceHolder(const klColor3B& color)
{
    m_ColorSpaceHolder = color;
}

void KLTextFieldTTF::setPlaceHolder(const char* text)
{
    m_placeHolder = text != nullptr ? text : "";
    if (m_inputText.empty())
    {
        KLLabelTTF::setString(m_placeHolder.c_str());
    }
}

void KLTextFieldTTF::setSecureTextEntry(bool value)
{
    if (m_bSecureTextEntry == value)
    {
        return;
    }
    m_bSecureTextEntry = value;
    const std::string input = m_inputText;
    setString(input.c_str());
}

void KLTextFieldTTF::draw()
{
    if (askedToStop(&KLTextFieldDelegate::onDraw))
    {
        return;
    }
    if (!m_inputText.empty())
    {
        KLSprite::draw();
        return;
    }
    const klColor3B color = getColor();
    setColor(m_ColorSpaceHolder);
    KLSprite::draw();
    setColor(color);
}

} // namespace kiln
