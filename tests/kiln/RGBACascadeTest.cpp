// The colour and opacity cascades of every coloured node class, as a fade run from a scheduled
// update meets them: a child whose displayed value reaches nothing removes its panel, itself,
// the child after it, the ones on both sides or every child, or moves a child to the end. The
// cascade reaches each child that is still there when its turn comes, once, and no other, and
// nothing of the panel is read once it has gone.

#include "kiln/base/KLArray.h"
#include "kiln/base/KLWeakRef.h"
#include "kiln/core/KLDirector.h"
#include "kiln/core/KLScheduler.h"
#include "kiln/labels/KLBMFontConfiguration.h"
#include "kiln/labels/KLLabelAtlas.h"
#include "kiln/labels/KLLabelBMFont.h"
#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLNodeRGBA.h"
#include "kiln/sprites/KLSprite.h"
#include "tests/common/TextureTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;
using ::testing::ElementsAreArray;

namespace
{

const std::string kFont = std::string(ORLUNE_FIXTURES) + "labels/font.fnt";
const std::string kFontPage = std::string(ORLUNE_FIXTURES) + "labels/font.png";
const std::string kCharMap = std::string(ORLUNE_FIXTURES) + "labels/charmap.png";

enum class Channel
{
    Opacity,
    Colour,
    // Only the bitmap-font label passes it on.
    OpacityModifiesRGB,
};

const char* nameOf(Channel channel)
{
    switch (channel)
    {
    case Channel::Opacity:
        return "Opacity";
    case Channel::Colour:
        return "Colour";
    default:
        return "OpacityModifiesRGB";
    }
}

// A child sprite that notes each push of its channel that leaves it with nothing to show, and acts
// once then.
class Child : public KLSprite
{
public:
    static Child* create(const char* name, Channel channel, KLTexture2D* texture, std::vector<std::string>* log)
    {
        Child* child = new Child();
        EXPECT_TRUE(child->initWithTexture(texture));
        child->m_name = name;
        child->m_channel = channel;
        child->m_log = log;
        return child;
    }

    void updateDisplayedOpacity(GLubyte parentOpacity) override
    {
        KLSprite::updateDisplayedOpacity(parentOpacity);
        if (m_channel == Channel::Opacity && getDisplayedOpacity() == 0)
        {
            reachedNothing();
        }
    }
    void updateDisplayedColor(const klColor3B& parentColor) override
    {
        KLSprite::updateDisplayedColor(parentColor);
        if (m_channel == Channel::Colour && getDisplayedColor().r == 0)
        {
            reachedNothing();
        }
    }
    void setOpacityModifyRGB(bool modify) override
    {
        KLSprite::setOpacityModifyRGB(modify);
        if (m_channel == Channel::OpacityModifiesRGB && modify)
        {
            reachedNothing();
        }
    }

    std::function<void(Child*)> act;

private:
    // Reads nothing of itself after the act, which may let it go.
    void reachedNothing()
    {
        m_log->push_back(m_name);
        std::function<void(Child*)> once;
        once.swap(act);
        if (once)
        {
            once(this);
        }
    }

    std::string m_name;
    Channel m_channel = Channel::Opacity;
    std::vector<std::string>* m_log = nullptr;
};

// The screen fades its panel in two scheduled steps, as a game's controller does; it keeps the
// panel weakly, since the panel may close itself.
class Screen : public KLNode
{
public:
    Screen(Channel channel) : m_channel(channel) {}

    void fade(KLNode* panel)
    {
        m_panel = panel;
        addChild(panel);
        scheduleUpdate();
    }

    void update(float /*dt*/) override
    {
        KLRGBAProtocol* panel = dynamic_cast<KLRGBAProtocol*>(m_panel.get());
        if (panel == nullptr || m_step == 2)
        {
            return;
        }
        const GLubyte level = ++m_step == 1 ? 128 : 0;
        if (m_channel == Channel::Opacity)
        {
            panel->setOpacity(level);
        }
        else if (m_channel == Channel::Colour)
        {
            panel->setColor(klColor3BMake(level, level, level));
        }
        else
        {
            panel->setOpacityModifyRGB(level == 0);
        }
    }

private:
    Channel m_channel;
    KLWeakRef<KLNode> m_panel;
    int m_step = 0;
};

// Made with one reference, the caller's.
template <class Node, class Init> KLNode* made(Init init)
{
    Node* node = new Node();
    EXPECT_TRUE(init(node));
    return node;
}

struct Panel
{
    const char* name;
    KLNode* (*make)();
};

const Panel kPanels[] = {
    {"NodeRGBA", [] { return made<KLNodeRGBA>([](KLNodeRGBA* n) { return n->init(); }); }},
    {"LayerColor",
     [] {
         return made<KLLayerColor>([](KLLayerColor* n) { return n->initWithColor(klColor4BMake(255, 255, 255, 255)); });
     }},
    {"Sprite", [] { return made<KLSprite>([](KLSprite* n) { return n->initWithFile(kFontPage.c_str()); }); }},
    {"LabelBMFont",
     []
     {
         return made<KLLabelBMFont>([](KLLabelBMFont* n)
                                    { return n->initWithString("", kFont.c_str(), -1.0f, 0, KLPoint(0.0f, 0.0f)); });
     }},
    {"LabelAtlas",
     [] {
         return made<KLLabelAtlas>([](KLLabelAtlas* n)
                                   { return n->initWithString("0", kCharMap.c_str(), 8, 16, '0'); });
     }},
};

// The child that acts, its panel and its neighbours as they stood before the fade.
struct Family
{
    Child* self;
    KLNode* panel;
    Child* before;
    Child* next;
};

// Takes the child out and adds it again, so that it stands last.
void moveToTheEnd(KLNode* panel, KLNode* child)
{
    child->retain();
    panel->removeChild(child, false);
    panel->addChild(child);
    child->release();
}

struct Callee
{
    const char* name;
    std::function<void(const Family&)> act;
    // The children that hear the last step, in order.
    std::vector<std::string> heard;
    // What the panel still holds afterwards; -1 when the panel has gone.
    int childrenLeft;
};

const Callee kCallees[] = {
    {"RemovesItsPanel", [](const Family& f) { f.panel->removeFromParent(); }, {"a", "dim", "b", "c"}, -1},
    {"RemovesItself", [](const Family& f) { f.self->removeFromParent(); }, {"a", "dim", "b", "c"}, 3},
    {"RemovesTheNextChild", [](const Family& f) { f.panel->removeChild(f.next); }, {"a", "dim", "c"}, 3},
    {"RemovesEveryChild", [](const Family& f) { f.panel->removeAllChildren(); }, {"a", "dim"}, 0},
    {"RemovesItselfAndTheNext",
     [](const Family& f)
     {
         f.panel->removeChild(f.self);
         f.panel->removeChild(f.next);
     },
     {"a", "dim", "c"},
     2},
    {"RemovesTheOnesBeforeAndAfter",
     [](const Family& f)
     {
         f.panel->removeChild(f.before);
         f.panel->removeChild(f.next);
     },
     {"a", "dim", "c"},
     2},
    {"MovesTheNextToTheEnd", [](const Family& f) { moveToTheEnd(f.panel, f.next); }, {"a", "dim", "c", "b"}, 4},
    {"MovesAReachedOneToTheEnd", [](const Family& f) { moveToTheEnd(f.panel, f.before); }, {"a", "dim", "b", "c"}, 4},
};

std::ostream& operator<<(std::ostream& os, const Panel& panel)
{
    return os << panel.name;
}

std::ostream& operator<<(std::ostream& os, const Callee& callee)
{
    return os << callee.name;
}

class RGBACascade : public TextureGLTest, public ::testing::WithParamInterface<std::tuple<Panel, Callee, Channel>>
{
protected:
    void TearDown() override
    {
        FNTConfigRemoveCache();
        TextureGLTest::TearDown();
    }

    static void tick() { KLDirector::sharedDirector()->getScheduler()->update(0.1f); }
};

TEST_P(RGBACascade, GoesOnToTheChildrenStillThereWhateverAChildRemoves)
{
    const Panel& kind = std::get<0>(GetParam());
    const Callee& callee = std::get<1>(GetParam());
    const Channel channel = std::get<2>(GetParam());

    KLNode* panel = kind.make();
    ASSERT_NE(panel, nullptr);
    KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(panel);
    ASSERT_NE(rgba, nullptr);
    rgba->setCascadeOpacityEnabled(true);
    rgba->setCascadeColorEnabled(true);

    KLTexture2D* texture = KLTextureCache::sharedTextureCache()->addImage(kFontPage.c_str());
    ASSERT_NE(texture, nullptr);
    std::vector<std::string> log;
    std::vector<Child*> children;
    for (const char* name : {"a", "dim", "b", "c"})
    {
        Child* child = Child::create(name, channel, texture, &log);
        panel->addChild(child);
        children.push_back(child);
        child->release();
    }
    ASSERT_EQ(panel->getChildrenCount(), 4u);
    Child* before = children[0];
    Child* next = children[2];
    children[1]->act = [&callee, panel, before, next](Child* self) { callee.act(Family{self, panel, before, next}); };

    Screen* screen = new Screen(channel);
    screen->onEnter();
    screen->fade(panel);
    panel->release();
    const KLWeakRef<KLNode> panelRef(panel);

    tick();
    EXPECT_TRUE(log.empty());
    tick();
    EXPECT_THAT(log, ElementsAreArray(callee.heard));
    if (callee.childrenLeft < 0)
    {
        EXPECT_EQ(panelRef.get(), nullptr) << "the panel went once its cascade no longer held it";
    }
    else
    {
        ASSERT_NE(panelRef.get(), nullptr);
        EXPECT_EQ(panel->getChildrenCount(), static_cast<unsigned int>(callee.childrenLeft));
    }

    screen->onExit();
    screen->unscheduleUpdate();
    screen->release();
}

std::string caseName(const ::testing::TestParamInfo<RGBACascade::ParamType>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
           nameOf(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Walks, RGBACascade,
                         ::testing::Combine(::testing::ValuesIn(kPanels), ::testing::ValuesIn(kCallees),
                                            ::testing::Values(Channel::Opacity, Channel::Colour)),
                         caseName);
// Only the bitmap-font label passes on whether opacity modifies the colour.
INSTANTIATE_TEST_SUITE_P(LabelWalk, RGBACascade,
                         ::testing::Combine(::testing::Values(kPanels[3]), ::testing::ValuesIn(kCallees),
                                            ::testing::Values(Channel::OpacityModifiesRGB)),
                         caseName);

} // namespace
