#pragma once
// The screen of the text-field tests: a director's view that notes the keyboard requests, and
// a delegate that closes the box the field lives in, as a name box or chat panel does: the box
// is the field's only owner, so closing it frees the field in the middle of its own call.

#include "kiln/base/KLWeakRef.h"
#include "kiln/labels/KLTextFieldTTF.h"
#include "kiln/nodes/KLNode.h"
#include "kiln/platform/KLEGLViewProtocol.h"

#include <string>
#include <vector>

namespace kiln
{
namespace test
{

// The director's view: it only notes the keyboard requests, in the list it is given.
class KeyboardView : public KLEGLViewProtocol
{
public:
    explicit KeyboardView(std::vector<std::string>& keyboard) : m_keyboard(keyboard) {}
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool open) override { m_keyboard.push_back(open ? "open" : "close"); }

private:
    std::vector<std::string>& m_keyboard;
};

// What makes the delegate close the box.
enum class CloseOn
{
    Never,  // the delegate leaves it to the game
    Enter,  // a typed newline
    Delete, // a deletion
    Detach, // the field leaving the keyboard
};

class BoxClosingDelegate : public KLTextFieldDelegate
{
public:
    BoxClosingDelegate(KLNode* box, CloseOn when) : m_box(box), m_when(when) {}

    bool onTextFieldInsertText(KLTextFieldTTF* sender, const char* text, int len) override
    {
        if (m_when == CloseOn::Enter && std::string(text, len) == "\n")
        {
            close(sender);
        }
        return false;
    }
    bool onTextFieldDeleteBackward(KLTextFieldTTF* sender, const char*, int) override
    {
        if (m_when == CloseOn::Delete)
        {
            close(sender);
        }
        return false;
    }
    bool onTextFieldDetachWithIME(KLTextFieldTTF* sender) override
    {
        if (m_when == CloseOn::Detach)
        {
            close(sender);
        }
        return false;
    }

    // The field's text when the box closed.
    std::string text;

private:
    void close(KLTextFieldTTF* sender)
    {
        text = sender->getString();
        if (KLNode* box = m_box.get())
        {
            box->removeFromParent();
        }
    }

    KLWeakRef<KLNode> m_box;
    CloseOn m_when;
};

} // namespace test
} // namespace kiln
