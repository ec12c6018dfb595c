// The setters that take a size, a margin or a font size from any caller: a value that is not
// finite, or (for what the renderers count in whole pixels) beyond int, is refused and the widget
// keeps what it had, so that no such value reaches the labels' and renderers' conversions.
#include "extensions/widgets/Button.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/LayoutParameter.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/TextField.h"
#include "kiln/base/KLArray.h"
#include "kiln/labels/KLLabelTTF.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using kiln::test::TextureGLTest;

namespace
{

std::string text(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return buffer;
}

std::string text(const KLSize& size)
{
    return text(size.width) + "x" + text(size.height);
}

std::string text(const KLPoint& point)
{
    return "(" + text(point.x) + "," + text(point.y) + ")";
}

// The TrueType label among the node's own children: a title or a text field's renderer.
KLLabelTTF* labelOf(KLNode* node)
{
    KLObject* child = nullptr;
    KLARRAY_FOREACH(node->KLNode::getChildren(), child)
    {
        if (auto* label = dynamic_cast<KLLabelTTF*>(child))
        {
            return label;
        }
    }
    return nullptr;
}

// A label draws (and counts its text box in whole pixels) only when it has a text.
ui::Widget* titled(ui::Button* button)
{
    button->setTitleText("PLAY");
    return button;
}

ui::Widget* titled(ui::Label* label)
{
    label->setText("PLAY");
    return label;
}

// A list of two 40 x 20 items: the second one's margin is the list's.
ui::ListView* listOfTwo()
{
    ui::ListView* list = ui::ListView::create();
    list->setSize(KLSize(100.0f, 100.0f));
    for (int i = 0; i < 2; ++i)
    {
        ui::Widget* item = ui::Widget::create();
        item->setSize(KLSize(40.0f, 20.0f));
        list->pushBackCustomItem(item);
    }
    return list;
}

struct SetterCase
{
    const char* name;
    std::function<ui::Widget*()> make;
    std::function<void(ui::Widget*, float)> set;
    // What the widget holds after the setter: its getter, and where there is a renderer, what
    // the renderer was given.
    std::function<std::string(ui::Widget*)> state;
    // Whether a finite value beyond int is refused too: a size or font size the renderers would
    // count in whole pixels.
    bool pixels;
};

void PrintTo(const SetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class NonFiniteSetterTest : public TextureGLTest, public testing::WithParamInterface<SetterCase>
{
};

TEST_P(NonFiniteSetterTest, KeepsWhatTheWidgetHad)
{
    const SetterCase& c = GetParam();
    std::vector<float> values = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    if (c.pixels)
    {
        values.insert(values.end(), {2147483648.0f, -1e30f});
    }
    for (float bad : values)
    {
        ui::Widget* widget = c.make();
        ASSERT_NE(widget, nullptr);
        c.set(widget, 20.0f);
        const std::string before = c.state(widget);
        c.set(widget, bad);
        EXPECT_EQ(c.state(widget), before) << bad;
        // A frame's layout pass works with what the widget kept.
        widget->sortAllChildren();
        EXPECT_EQ(c.state(widget), before) << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Setters, NonFiniteSetterTest,
    testing::Values(
        SetterCase{"ButtonTitleFontSize", [] { return titled(ui::Button::create()); },
                   [](ui::Widget* w, float v) { static_cast<ui::Button*>(w)->setTitleFontSize(v); },
                   [](ui::Widget* w) {
                       return text(static_cast<ui::Button*>(w)->getTitleFontSize()) + " " +
                              text(labelOf(w)->getFontSize());
                   },
                   true},
        SetterCase{"WidgetSizeWidth", [] { return ui::Widget::create(); },
                   [](ui::Widget* w, float v) { w->setSize(KLSize(v, 10.0f)); },
                   [](ui::Widget* w) { return text(w->getSize()) + " " + text(w->getCustomSize()); }, true},
        SetterCase{"WidgetSizeHeight", [] { return ui::Widget::create(); },
                   [](ui::Widget* w, float v) { w->setSize(KLSize(10.0f, v)); },
                   [](ui::Widget* w) { return text(w->getSize()) + " " + text(w->getCustomSize()); }, true},
        SetterCase{"WidgetSizePercent", [] { return ui::Widget::create(); },
                   [](ui::Widget* w, float v) { w->setSizePercent(KLPoint(v / 40.0f, 0.5f)); },
                   [](ui::Widget* w) { return text(w->getSizePercent()) + " " + text(w->getSize()); }, false},
        SetterCase{"LabelTextAreaSize", [] { return titled(ui::Label::create()); },
                   [](ui::Widget* w, float v) { static_cast<ui::Label*>(w)->setTextAreaSize(KLSize(v, 10.0f)); },
                   [](ui::Widget* w) {
                       return text(static_cast<ui::Label*>(w)->getTextAreaSize()) + " " +
                              text(labelOf(w)->getDimensions());
                   },
                   true},
        SetterCase{"TextFieldTextAreaSize", [] { return ui::TextField::create(); },
                   [](ui::Widget* w, float v) { static_cast<ui::TextField*>(w)->setTextAreaSize(KLSize(10.0f, v)); },
                   [](ui::Widget* w) { return text(labelOf(w)->getDimensions()); }, true},
        SetterCase{"TextFieldTouchSize", [] { return ui::TextField::create(); },
                   [](ui::Widget* w, float v) { static_cast<ui::TextField*>(w)->setTouchSize(KLSize(v, v)); },
                   [](ui::Widget* w) { return text(static_cast<ui::TextField*>(w)->getTouchSize()); }, true},
        SetterCase{"ScrollViewInnerContainerSize", [] { return ui::ScrollView::create(); },
                   [](ui::Widget* w, float v)
                   { static_cast<ui::ScrollView*>(w)->setInnerContainerSize(KLSize(v * 30.0f, 400.0f)); },
                   [](ui::Widget* w) { return text(static_cast<ui::ScrollView*>(w)->getInnerContainerSize()); }, true},
        SetterCase{"ListViewItemsMargin", [] { return listOfTwo(); },
                   [](ui::Widget* w, float v)
                   {
                       static_cast<ui::ListView*>(w)->setItemsMargin(v);
                       w->sortAllChildren();
                   },
                   [](ui::Widget* w)
                   {
                       auto* list = static_cast<ui::ListView*>(w);
                       auto* second = static_cast<ui::Widget*>(list->getItems()->objectAtIndex(1));
                       const ui::Margin& margin = second->getLayoutParameter(1)->getMargin();
                       return text(margin.top) + " " + text(list->getInnerContainerSize());
                   },
                   true}),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

} // namespace
