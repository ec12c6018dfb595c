// An object whose destruction has begun is past every hold: retain, release and autorelease
// on it from its own destructor change nothing and never start a second destruction, whether
// the object went with its last release, was deleted directly or lived on the stack. The
// chat field that closes the keyboard as it goes shows it through the real IME dispatcher.

#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLLifeRef.h"
#include "kiln/base/KLObject.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/core/KLDirector.h"
#include "kiln/input/KLIMEDispatcher.h"
#include "kiln/labels/KLTextFieldTTF.h"
#include "kiln/platform/KLEGLViewProtocol.h"
#include "tests/common/TextureTestSupport.h"
#include "tests/kiln/TextFieldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

// What a destructor does to its own object.
enum class Touch
{
    Hold,              // a member holding `this` for its work (KLLifeHold)
    RetainThenRelease, // the same by hand
    Autorelease,       // hands `this` to the pool
    RetainOnly,        // a hold never given back
};

// How the object's life ends.
enum class End
{
    LastRelease,
    Delete,
    StackScope,
};

// What the destructor saw of its own object.
struct Seen
{
    int destructions = 0;
    // The count on entry, inside the hold (when there is one) and on leaving.
    std::vector<unsigned int> counts;
    // Whether a weak reference to the object still answered it on leaving.
    bool weakAnswered = false;
};

class SelfToucher : public KLObject
{
public:
    SelfToucher(Touch touch, Seen& seen) : m_touch(touch), m_seen(seen), m_self(this) {}
    ~SelfToucher() override
    {
        ++m_seen.destructions;
        m_seen.counts.push_back(retainCount());
        switch (m_touch)
        {
        case Touch::Hold:
        {
            const KLLifeHold hold(this);
            m_seen.counts.push_back(retainCount());
            break;
        }
        case Touch::RetainThenRelease:
            retain();
            m_seen.counts.push_back(retainCount());
            release();
            break;
        case Touch::Autorelease:
            autorelease();
            break;
        case Touch::RetainOnly:
            retain();
            break;
        }
        m_seen.counts.push_back(retainCount());
        m_seen.weakAnswered = m_self.get() != nullptr;
    }

private:
    Touch m_touch;
    Seen& m_seen;
    KLWeakRef<SelfToucher> m_self;
};

struct SelfTouchCase
{
    const char* title;
    Touch touch;
    End end;
    std::vector<unsigned int> counts;
    // Weak references answer null from the last release on; a deleted object tells them when
    // the base destructor runs, after its class's own.
    bool weakAnswered;
};

std::ostream& operator<<(std::ostream& os, const SelfTouchCase& c)
{
    return os << c.title;
}

const SelfTouchCase kSelfTouchCases[] = {
    // Gone with its last release: the count stays 0 and nothing starts a second destruction.
    {"HoldAfterLastRelease", Touch::Hold, End::LastRelease, {0, 0, 0}, false},
    {"RetainReleaseAfterLastRelease", Touch::RetainThenRelease, End::LastRelease, {0, 0, 0}, false},
    {"AutoreleaseAfterLastRelease", Touch::Autorelease, End::LastRelease, {0, 0}, false},
    {"RetainOnlyAfterLastRelease", Touch::RetainOnly, End::LastRelease, {0, 0}, false},
    // Deleted directly or on the stack, its own reference is still counted while its class's
    // destructor runs: a balanced hold is harmless, and a pooled entry leaves with the object.
    {"HoldWhenDeleted", Touch::Hold, End::Delete, {1, 2, 1}, true},
    {"AutoreleaseWhenDeleted", Touch::Autorelease, End::Delete, {1, 1}, true},
    {"HoldOnTheStack", Touch::Hold, End::StackScope, {1, 2, 1}, true},
    {"AutoreleaseOnTheStack", Touch::Autorelease, End::StackScope, {1, 1}, true},
};

class SelfTouchTest : public ::testing::TestWithParam<SelfTouchCase>
{
protected:
    void SetUp() override { KLPoolManager::purgePoolManager(); }
    void TearDown() override { KLPoolManager::purgePoolManager(); }
};

TEST_P(SelfTouchTest, ObjectTouchingItselfInItsDestructorIsDestroyedOnce)
{
    const SelfTouchCase& c = GetParam();
    Seen seen;
    switch (c.end)
    {
    case End::LastRelease:
    {
        auto* object = new SelfToucher(c.touch, seen);
        object->retain();
        object->release();
        object->release();
        break;
    }
    case End::Delete:
        delete new SelfToucher(c.touch, seen);
        break;
    case End::StackScope:
    {
        const SelfToucher object(c.touch, seen);
        break;
    }
    }
    EXPECT_EQ(seen.destructions, 1);
    EXPECT_EQ(seen.counts, c.counts);
    EXPECT_EQ(seen.weakAnswered, c.weakAnswered);
    // Nothing of the object waits in the pool, and the drain touches nothing of it.
    KLPoolManager* pools = KLPoolManager::sharedPoolManager();
    if (pools->getCurrentPool() != nullptr)
    {
        EXPECT_EQ(pools->getCurrentPool()->getManagedObjects()->count(), 0u);
    }
    pools->pop();
    EXPECT_EQ(seen.destructions, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelfTouchTest, ::testing::ValuesIn(kSelfTouchCases),
                         [](const ::testing::TestParamInfo<SelfTouchCase>& info) { return info.param.title; });

// --- The chat field --------------------------------------------------------------------------

using kiln::test::KeyboardView;

// A chat field closes the keyboard as it goes.
class ChatField : public KLTextFieldTTF
{
public:
    explicit ChatField(int& destructions) : m_destructions(destructions) {}
    ~ChatField() override
    {
        ++m_destructions;
        detachWithIME();
    }

private:
    int& m_destructions;
};

// The chat panel closes itself through the field's delegate, or the game closes it.
using kiln::test::BoxClosingDelegate;
using kiln::test::CloseOn;

struct ChatCase
{
    const char* title;
    CloseOn when;
    // Typed through the dispatcher after attaching; "\b" is the delete key.
    std::vector<std::string> typed;
    std::string sent;
};

std::ostream& operator<<(std::ostream& os, const ChatCase& c)
{
    return os << c.title;
}

const ChatCase kChatCases[] = {
    {"ClosedByTheGame", CloseOn::Never, {"hi"}, ""},
    {"ClosedWhenSent", CloseOn::Enter, {"hi", "\n"}, "hi"},
    {"ClosedOnADeletion", CloseOn::Delete, {"hi!", "\b"}, "hi!"},
};

class ChatFieldTest : public kiln::test::TextureGLTest, public ::testing::WithParamInterface<ChatCase>
{
protected:
    void SetUp() override
    {
        TextureGLTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        view = std::make_unique<KeyboardView>(keyboard);
        KLDirector::sharedDirector()->setOpenGLView(view.get());
    }
    void TearDown() override
    {
        KLDirector::sharedDirector()->purgeDirector();
        TextureGLTest::TearDown();
    }

    std::unique_ptr<KeyboardView> view;
    std::vector<std::string> keyboard;
};

TEST_P(ChatFieldTest, FieldThatDetachesInItsDestructorIsDestroyedOnceAndClosesTheKeyboard)
{
    const ChatCase& c = GetParam();
    KLNode* screen = new KLNode();
    KLNode* panel = new KLNode();
    screen->addChild(panel);
    panel->release();
    int destructions = 0;
    auto* field = new ChatField(destructions);
    ASSERT_TRUE(field->initWithString("", "Helvetica", 20.0f));
    panel->addChild(field);
    field->release();
    BoxClosingDelegate delegate(panel, c.when);
    field->setDelegate(&delegate);
    const KLWeakRef<KLTextFieldTTF> fieldRef(field);

    KLIMEDispatcher* dispatcher = KLIMEDispatcher::sharedDispatcher();
    ASSERT_TRUE(field->attachWithIME());
    for (const std::string& step : c.typed)
    {
        if (step == "\b")
        {
            dispatcher->dispatchDeleteBackward();
        }
        else
        {
            dispatcher->dispatchInsertText(step.c_str(), static_cast<int>(step.size()));
        }
    }
    if (c.when == CloseOn::Never)
    {
        panel->removeFromParent();
    }

    EXPECT_EQ(destructions, 1);
    EXPECT_EQ(fieldRef.get(), nullptr);
    EXPECT_EQ(delegate.text, c.sent);
    EXPECT_EQ(screen->getChildrenCount(), 0u);
    EXPECT_EQ(keyboard, (std::vector<std::string>{"open", "close"}));
    // The keyboard is free: typing reaches nothing, and another field takes it.
    dispatcher->dispatchInsertText("x", 1);
    dispatcher->dispatchDeleteBackward();
    auto* other = new KLTextFieldTTF();
    ASSERT_TRUE(other->initWithString("", "Helvetica", 20.0f));
    EXPECT_TRUE(other->attachWithIME());
    dispatcher->dispatchInsertText("y", 1);
    EXPECT_STREQ(other->getString(), "y");
    EXPECT_TRUE(other->detachWithIME());
    other->release();
    screen->release();
}

INSTANTIATE_TEST_SUITE_P(Cases, ChatFieldTest, ::testing::ValuesIn(kChatCases),
                         [](const ::testing::TestParamInfo<ChatCase>& info) { return info.param.title; });

} // namespace
