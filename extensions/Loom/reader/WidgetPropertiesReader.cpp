/*
 * Shared helpers for the layout readers. They map stored class names to widget and reader class
 * names, create either through the object factory, find the reader for an existing widget, and run
 * the JSON load steps both generations share. buildFromJson records the folder, loads the sprite
 * sheets, stores the design size with the GUI reader, then builds the tree through the subclass's
 * widgetFromJsonDictionary and passes the animations on. The subclass walk reads m_strFilePath and
 * m_depth during that call.
 */
#include "extensions/Loom/reader/WidgetPropertiesReader.h"

#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/LabelAtlas.h"
#include "extensions/widgets/LabelBMFont.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "kiln/core/KLDirector.h"
#include "kiln/sprites/KLSpriteFrameCache.h"

#include <cstdio>

namespace kiln
{
namespace extension
{

std::string WidgetPropertiesReader::getWidgetClassName(const std::string& className)
{
    // Names not listed pass through unchanged, so "Label" stays "Label" and "TextArea" also
    // becomes "Label".
    if (className == "Panel")
    {
        return "Layout";
    }
    if (className == "TextArea")
    {
        return "Label";
    }
    if (className == "TextButton")
    {
        return "Button";
    }
    return className;
}

ui::Widget* WidgetPropertiesReader::createWidgetByClassName(const std::string& className)
{
    // The result is null both when the factory knows no such name and when the object it makes is
    // not a Widget.
    return dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(getWidgetClassName(className)));
}

std::string WidgetPropertiesReader::getReaderClassName(const std::string& className)
{
    // Worked: "Panel" gives "LayoutReader", "Slider" gives "SliderReader", and "TextArea", which
    // is not mapped here, gives "TextAreaReader".
    std::string name = className;
    if (name == "Panel")
    {
        name = "Layout";
    }
    else if (name == "LabelArea")
    {
        name = "Label";
    }
    else if (name == "TextButton")
    {
        name = "Button";
    }
    return name + "Reader";
}

WidgetReaderProtocol* WidgetPropertiesReader::createReaderByName(const std::string& readerName)
{
    // The result is null when the name is unregistered or the object is not a
    // WidgetReaderProtocol.
    return dynamic_cast<WidgetReaderProtocol*>(ObjectFactory::getInstance()->createObject(readerName));
}

std::string WidgetPropertiesReader::getReaderClassNameOfWidget(ui::Widget* widget)
{
    if (widget == nullptr)
    {
        return std::string();
    }
    // Each class before the classes it derives from.
    const struct
    {
        bool is;
        const char* reader;
    } classes[] = {
        {dynamic_cast<ui::Button*>(widget) != nullptr, "ButtonReader"},
        {dynamic_cast<ui::CheckBox*>(widget) != nullptr, "CheckBoxReader"},
        {dynamic_cast<ui::ImageView*>(widget) != nullptr, "ImageViewReader"},
        {dynamic_cast<ui::LabelAtlas*>(widget) != nullptr, "LabelAtlasReader"},
        {dynamic_cast<ui::LabelBMFont*>(widget) != nullptr, "LabelBMFontReader"},
        {dynamic_cast<ui::Label*>(widget) != nullptr, "LabelReader"},
        {dynamic_cast<ui::LoadingBar*>(widget) != nullptr, "LoadingBarReader"},
        {dynamic_cast<ui::Slider*>(widget) != nullptr, "SliderReader"},
        {dynamic_cast<ui::ListView*>(widget) != nullptr, "ListViewReader"},
        {dynamic_cast<ui::ScrollView*>(widget) != nullptr, "ScrollViewReader"},
        {dynamic_cast<ui::PageView*>(widget) != nullptr, "PageViewReader"},
        {dynamic_cast<ui::Layout*>(widget) != nullptr, "LayoutReader"},
    };
    // The first true row wins, so row order decides. All the dynamic_casts have already run while
    // the array was built.
    for (const auto& entry : classes)
    {
        if (entry.is)
        {
            return entry.reader;
        }
    }
    // Any widget that matches no row, such as a plain ui::Widget, falls back to the base reader.
    return "WidgetReader";
}

ui::Widget* WidgetPropertiesReader::buildFromJson(const rapidjson::Value& root, const char* filePath,
                                                  const char* fileName)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // A null path gives an empty prefix, so stored names are used as they stand.
    m_strFilePath = filePath != nullptr ? filePath : "";

    // Sprite sheets before any widget, so that options naming their frames find them.
    const int textures = json->getArrayCount(root, "textures", 0);
    // Non-string entries come back null and are skipped. Names are joined by plain concatenation
    // with no separator added: folder "ui/" and "a.plist" give "ui/a.plist".
    for (int i = 0; i < textures; ++i)
    {
        if (const char* sheet = json->getStringFromArray(root, "textures", i, nullptr))
        {
            KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((m_strFilePath + sheet).c_str());
        }
    }

    const float width = json->getFloatValue(root, "designWidth", 0.0f);
    const float height = json->getFloatValue(root, "designHeight", 0.0f);
    // A missing or non-positive design size stores the window size instead. width and height stay
    // as read, which matters for the root sizing below.
    if (width <= 0.0f || height <= 0.0f)
    {
        std::printf("Read design size error!\n");
        GUIReader::sharedReader()->storeFileDesignSize(fileName, KLDirector::sharedDirector()->getWinSize());
    }
    else
    {
        GUIReader::sharedReader()->storeFileDesignSize(fileName, KLSize(width, height));
    }

    // Reset before each walk. The subclass raises it per tree level and compares it with
    // kMaxTreeDepth.
    m_depth = 0;
    ui::Widget* widget = widgetFromJsonDictionary(json->getSubValue(root, "widgetTree"));
    if (widget == nullptr)
    {
        return nullptr;
    }
    // A zero-size root takes the design size. When the design size was invalid this sets at most 0
    // on that axis, so the window size is not applied here.
    if (widget->getContentSize().equals(KLSizeZero))
    {
        widget->setSize(KLSize(width, height));
    }
    // Runs only once the tree exists, because the actions are handed the root widget. A null root
    // has already returned above.
    ActionManager::sharedManager()->loadActionsFromJson(fileName, json->getSubValue(root, "animation"), widget);
    return widget;
}

} // namespace extension
} // namespace kiln
