// The object factory's whole table: the thirteen widgets, the fourteen widget readers and the
// four scene components, each created by name in a program that links the registering
// libraries as every program does.
#include "extensions/Loom/components/KLComAttribute.h"
#include "extensions/Loom/components/KLComAudio.h"
#include "extensions/Loom/components/KLComController.h"
#include "extensions/Loom/components/KLComRender.h"
#include "extensions/widgets/ObjectFactory.h"
#include "kiln/base/KLAutoreleasePool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kiln;
using kiln::extension::ObjectFactory;

namespace
{

const char* const kRegisteredNames[] = {
    "Button",           "CheckBox",        "ImageView",        "Label",
    "LabelAtlas",       "LabelBMFont",     "LoadingBar",       "Slider",
    "TextField",        "Layout",          "ScrollView",       "ListView",
    "PageView",         "WidgetReader",    "ButtonReader",     "CheckBoxReader",
    "ImageViewReader",  "LabelReader",     "LabelAtlasReader", "LabelBMFontReader",
    "LoadingBarReader", "SliderReader",    "TextFieldReader",  "LayoutReader",
    "ScrollViewReader", "ListViewReader",  "PageViewReader",   "KLComRender",
    "KLComAttribute",   "KLComController", "KLComAudio",
};

template <typename T> void expectComponent(const char* name)
{
    KLObject* object = ObjectFactory::getInstance()->createObject(name);
    auto* component = dynamic_cast<T*>(object);
    ASSERT_NE(component, nullptr) << name;
    EXPECT_STREQ(component->getName(), name);
    EXPECT_EQ(component->getOwner(), nullptr);
    EXPECT_TRUE(component->isEnabled());
}

} // namespace

TEST(ComponentRegistrationTest, EveryOneOfTheThirtyOneNamesCreatesItsObject)
{
    EXPECT_EQ(std::size(kRegisteredNames), 31u);
    EXPECT_EQ(std::set<std::string>(std::begin(kRegisteredNames), std::end(kRegisteredNames)).size(), 31u);
    for (const char* name : kRegisteredNames)
    {
        KLObject* first = ObjectFactory::getInstance()->createObject(name);
        KLObject* second = ObjectFactory::getInstance()->createObject(name);
        ASSERT_NE(first, nullptr) << name;
        // A widget reader is one shared instance; everything else is new and autoreleased.
        const bool reader = std::string(name).find("Reader") != std::string::npos;
        EXPECT_EQ(first == second, reader) << name;
        EXPECT_EQ(first->getAutoreleaseCount(), reader ? 0u : 1u) << name;
    }
    KLPoolManager::sharedPoolManager()->pop();
}

TEST(ComponentRegistrationTest, ComponentsAreCreatedUnderTheirClassNames)
{
    expectComponent<extension::KLComRender>("KLComRender");
    expectComponent<extension::KLComAttribute>("KLComAttribute");
    expectComponent<extension::KLComController>("KLComController");
    expectComponent<extension::KLComAudio>("KLComAudio");
    // The audio component's background-music class name is read from data, never registered.
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("KLBackgroundAudio"), nullptr);
    KLPoolManager::sharedPoolManager()->pop();
}
