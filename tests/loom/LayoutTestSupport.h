#pragma once
// Helpers of the layout-file tests: a GL test (images load only with a context) that loads
// fixtures through the UI file reader, and look-ups into the widgets' renderers.

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/widgets/Widget.h"
#include "extensions/widgets/WidgetSearch.h"
#include "kiln/base/KLArray.h"
#include "kiln/labels/KLLabelTTF.h"
#include "kiln/sprites/KLSprite.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiln
{
namespace test
{

inline std::string loomFixture(const std::string& name)
{
    return std::string(ORLUNE_FIXTURES) + "loom/" + name;
}

class LayoutFileTest : public TextureGLTest
{
protected:
    void TearDown() override
    {
        KLSpriteFrameCache::purgeSharedSpriteFrameCache();
        TextureGLTest::TearDown();
    }

public:
    static ui::Widget* load(const std::string& fixture)
    {
        return extension::GUIReader::sharedReader()->widgetFromJsonFile(loomFixture(fixture).c_str());
    }

    // The widget of that name in the tree; a failure when there is none.
    template <typename T> static T* find(ui::Widget* root, const char* name)
    {
        ui::Widget* widget = ui::WidgetSearch::findWidgetByName(root, name);
        EXPECT_NE(widget, nullptr) << name;
        T* typed = dynamic_cast<T*>(widget);
        EXPECT_NE(typed, nullptr) << name << " has another class";
        return typed;
    }

    // The names of the widget children, in order.
    static std::vector<std::string> childNames(ui::Widget* widget)
    {
        std::vector<std::string> names;
        KLObject* child = nullptr;
        KLARRAY_FOREACH(widget->getChildren(), child)
        {
            names.push_back(static_cast<ui::Widget*>(child)->getName());
        }
        return names;
    }

    // The node children of the widget that are of type T (its renderers), in order.
    template <typename T> static std::vector<T*> renderers(KLNode* node)
    {
        std::vector<T*> found;
        KLObject* child = nullptr;
        KLARRAY_FOREACH(node->KLNode::getChildren(), child)
        {
            if (T* typed = dynamic_cast<T*>(child))
            {
                found.push_back(typed);
            }
        }
        return found;
    }

    // The state renderers of a button (normal, pressed, disabled): every renderer but the title.
    static std::vector<KLNode*> stateRenderers(ui::Widget* button)
    {
        std::vector<KLNode*> found;
        for (KLNode* node : renderers<KLNode>(button))
        {
            if (dynamic_cast<KLLabelTTF*>(node) == nullptr)
            {
                found.push_back(node);
            }
        }
        return found;
    }
};

inline void expectColor(const klColor3B& actual, int r, int g, int b)
{
    EXPECT_EQ(actual.r, r);
    EXPECT_EQ(actual.g, g);
    EXPECT_EQ(actual.b, b);
}

inline void expectSize(const KLSize& actual, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

inline void expectPoint(const KLPoint& actual, float x, float y)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

inline void expectRect(const KLRect& actual, float x, float y, float width, float height)
{
    expectPoint(actual.origin, x, y);
    expectSize(actual.size, width, height);
}

} // namespace test
} // namespace kiln
