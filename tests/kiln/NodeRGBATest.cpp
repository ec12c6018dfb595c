/*
 * Tests how a KLNodeRGBA passes opacity and colour down to its descendants. It does so only when
 * the matching cascade flag is on, and only through children that are themselves coloured. Each
 * parameterised case builds a fresh Tree, changes it through its act callback, then checks the
 * displayed values of the child, of the node behind a plain KLNode, and of the layer. CountingRGBA
 * counts the pushes it receives. A last test reads and writes a node and a layer through
 * KLRGBAProtocol alone.
 */
#include "kiln/nodes/KLLayer.h"
#include "kiln/nodes/KLNodeRGBA.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kiln;

namespace
{

// Counts the pushes it receives, to show that propagation goes through the virtual operations.
class CountingRGBA : public KLNodeRGBA
{
public:
    // The count is taken before delegating, so the base still recomputes the displayed value and a
    // push seen here went through the virtual call.
    void updateDisplayedOpacity(GLubyte parentOpacity) override
    {
        ++opacityPushes;
        KLNodeRGBA::updateDisplayedOpacity(parentOpacity);
    }
    void updateDisplayedColor(const klColor3B& parentColor) override
    {
        ++colorPushes;
        KLNodeRGBA::updateDisplayedColor(parentColor);
    }
    int opacityPushes = 0;
    int colorPushes = 0;
};

// parent (coloured) -> child (coloured)
// parent -> plain (not coloured) -> behindPlain (coloured)
// parent -> layer (a coloured layer)
struct Tree
{
    // init puts each coloured node at its defaults (opacity 255, white, both cascades off) before
    // the nodes are linked; every case's expectations start from these.
    Tree()
    {
        parent->init();
        child->init();
        behindPlain->init();
        parent->addChild(child);
        parent->addChild(plain);
        plain->addChild(behindPlain);
        parent->addChild(layer);
    }
    // Each node came from new and is released exactly once here; the casts give the
    // initializer_list a single element type.
    ~Tree()
    {
        for (KLNode* n : {static_cast<KLNode*>(parent), static_cast<KLNode*>(child), plain,
                          static_cast<KLNode*>(behindPlain), static_cast<KLNode*>(layer)})
        {
            n->release();
        }
    }
    // Copying is deleted because the struct releases its raw pointers in its destructor, so a copy
    // would release them twice.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    KLNodeRGBA* parent = new KLNodeRGBA();
    CountingRGBA* child = new CountingRGBA();
    KLNode* plain = new KLNode();
    KLNodeRGBA* behindPlain = new KLNodeRGBA();
    KLLayerRGBA* layer = new KLLayerRGBA();
};

struct CascadeCase
{
    const char* title;
    // May make its own checks midway; the fields after it are compared once it returns.
    std::function<void(Tree&)> act;
    // Expected afterwards.
    GLubyte childOpacity;
    klColor3B childColor;
    GLubyte behindPlainOpacity;
    GLubyte layerOpacity;
};

// Lets gtest print a failing case by its title.
std::ostream& operator<<(std::ostream& os, const CascadeCase& c)
{
    return os << c.title;
}

const klColor3B kWhite = {255, 255, 255};

const CascadeCase kCascadeCases[] = {
    {"CascadeOffChangesOnlyThisNode",
     [](Tree& t)
     {
         t.parent->setOpacity(128);
         t.parent->setColor(klColor3BMake(10, 20, 30));
         EXPECT_EQ(t.parent->getOpacity(), 128);
         EXPECT_EQ(t.parent->getDisplayedOpacity(), 128);
         EXPECT_EQ(t.parent->getDisplayedColor().g, 20);
     },
     255, kWhite, 255, 255},
    {"ParentPushReachesColouredChildrenAndLayers",
     [](Tree& t)
     {
         // The layer is coloured, so it also shows 128, while behindPlain stays at 255 because the
         // plain node between them passes nothing on.
         t.parent->setCascadeOpacityEnabled(true);
         t.parent->setOpacity(128);
         EXPECT_EQ(t.child->opacityPushes, 1);
     },
     128, kWhite, 255, 128},
    {"ChildSetUnderACascadingParentIsModulated",
     [](Tree& t)
     {
         t.parent->setCascadeOpacityEnabled(true);
         t.parent->setOpacity(128);
         t.child->setCascadeOpacityEnabled(true);
         t.child->setOpacity(255);
         EXPECT_EQ(t.child->getDisplayedOpacity(), 128);
         t.child->setOpacity(100); // trunc(100 * 128 / 255.0) = 50
         EXPECT_EQ(t.child->getOpacity(), 100);
     },
     50, kWhite, 255, 128},
    {"ChildWithCascadeOffKeepsItsOwnValueUntilTheParentPushes",
     [](Tree& t)
     {
         t.parent->setCascadeOpacityEnabled(true);
         t.parent->setOpacity(128);
         t.child->setOpacity(200);
         EXPECT_EQ(t.child->getDisplayedOpacity(), 200);
         t.parent->setOpacity(128); // trunc(200 * 128 / 255.0) = 100
     },
     100, kWhite, 255, 128},
    {"ColourIsModulatedPerChannel",
     [](Tree& t)
     {
         t.parent->setCascadeColorEnabled(true);
         // Per channel the child shows its own value times the parent's over 255: red 255 * 128 /
         // 255 = 128, green and blue stay 0, and getColor keeps the unmodulated 255.
         t.parent->setColor(klColor3BMake(128, 128, 128));
         t.child->setCascadeColorEnabled(true);
         t.child->setColor(klColor3BMake(255, 0, 0));
         EXPECT_EQ(t.child->getColor().r, 255);
     },
     255,
     {128, 0, 0},
     255,
     255},
    {"ColourPushModulatesTheChildsRealColour",
     [](Tree& t)
     {
         // The push scales the child's own colour: 200 * 128 / 255 truncates to 100, 100 * 255 /
         // 255 = 100, and 50 * 0 = 0, giving {100, 100, 0}.
         t.child->setColor(klColor3BMake(200, 100, 50));
         t.parent->setCascadeColorEnabled(true);
         t.parent->setColor(klColor3BMake(128, 255, 0));
         EXPECT_EQ(t.child->colorPushes, 1);
     },
     255,
     {100, 100, 0},
     255,
     255},
    {"FlagSettersRecomputeNothing",
     [](Tree& t)
     {
         // Opacity set while cascading was off is not pushed when the flag later turns on, so the
         // child still shows 255.
         t.parent->setOpacity(128);
         t.parent->setCascadeOpacityEnabled(true);
     },
     255, kWhite, 255, 255},
    {"InitRestoresTheDefaults",
     [](Tree& t)
     {
         // Calling init on a node that already ran init still resets flags, opacity and colour.
         t.child->setCascadeOpacityEnabled(true);
         t.child->setCascadeColorEnabled(true);
         t.child->setOpacity(7);
         t.child->setColor(klColor3BMake(1, 2, 3));
         EXPECT_TRUE(t.child->init());
         EXPECT_FALSE(t.child->isCascadeOpacityEnabled());
         EXPECT_FALSE(t.child->isCascadeColorEnabled());
         EXPECT_EQ(t.child->getOpacity(), 255);
         EXPECT_EQ(t.child->getColor().b, 255);
     },
     255, kWhite, 255, 255},
};

class Cascade : public ::testing::TestWithParam<CascadeCase>
{
};

TEST_P(Cascade, PushesDownThroughColouredNodesOnly)
{
    Tree tree;
    const CascadeCase& c = GetParam();
    c.act(tree);
    EXPECT_EQ(tree.child->getDisplayedOpacity(), c.childOpacity);
    EXPECT_EQ(tree.child->getDisplayedColor().r, c.childColor.r);
    EXPECT_EQ(tree.child->getDisplayedColor().g, c.childColor.g);
    EXPECT_EQ(tree.child->getDisplayedColor().b, c.childColor.b);
    // A plain node between them stops the cascade.
    EXPECT_EQ(tree.behindPlain->getDisplayedOpacity(), c.behindPlainOpacity);
    EXPECT_EQ(tree.layer->getDisplayedOpacity(), c.layerOpacity);
}

// Titles become the test names, so each must be a unique valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, Cascade, ::testing::ValuesIn(kCascadeCases),
                         [](const ::testing::TestParamInfo<CascadeCase>& info) { return info.param.title; });

TEST(NodeRGBA, ReadsAnotherNodesColourThroughTheProtocol)
{
    KLNodeRGBA* node = new KLNodeRGBA();
    KLLayerRGBA* layer = new KLLayerRGBA();
    for (KLNode* n : {static_cast<KLNode*>(node), static_cast<KLNode*>(layer)})
    {
        // Both types are reached through the protocol via dynamic_cast from KLNode; a null result
        // stops the test.
        KLRGBAProtocol* rgba = dynamic_cast<KLRGBAProtocol*>(n);
        ASSERT_NE(rgba, nullptr);
        // Neither type keeps this flag, so it still reads false afterwards.
        rgba->setOpacityModifyRGB(true);
        EXPECT_FALSE(rgba->isOpacityModifyRGB());
        rgba->setColor(klColor3BMake(1, 2, 3));
        EXPECT_EQ(rgba->getColor().g, 2);
    }
    node->release();
    layer->release();
}

} // namespace
