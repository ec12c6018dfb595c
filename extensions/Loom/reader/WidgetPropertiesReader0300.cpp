#include "extensions/Loom/reader/WidgetPropertiesReader0300.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "extensions/Loom/reader/WidgetReaderProtocol.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/Widget.h"

#include <map>

namespace kiln
{
namespace extension
{

ui::Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& root, const char* filePath,
                                                     const char* fileName)
{
    return buildFromJson(root, filePath, fileName);
}

ui::Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& entry)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const char* className = json->getStringValue(entry, "classname", nullptr);
    if (className == nullptr || m_depth >= kMaxTreeDepth)
    {
        return nullptr;
    }
    std::string factoryName = className;
    auto* widget = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createWidget(factoryName));
    if (widget == nullptr)
    {
        // Nothing to attach the entry's children to: the whole subtree is skipped.
        return nullptr;
    }
    const rapidjson::Value& options = json->getSubValue(entry, "options");
    if (WidgetReaderProtocol* reader = createReaderByName(getReaderClassName(className)))
    {
        setWidgetPropsWithReader(reader, widget, options);
    }
    else
    {
        applyCustomStep(className, widget, options);
    }

    ++m_depth;
    const int count = json->getArrayCount(entry, "children", 0);
    for (int i = 0; i < count; ++i)
    {
        if (ui::Widget* child = widgetFromJsonDictionary(json->getArrayItem(entry, "children", i)))
        {
            attachChild(widget, child);
        }
    }
    --m_depth;
    return widget;
}

void WidgetPropertiesReader0300::applyCustomStep(const char* className, ui::Widget* widget,
                                                 const rapidjson::Value& options)
{
    WidgetReaderProtocol* reader = createReaderByName(getReaderClassNameOfWidget(widget));
    if (reader == nullptr)
    {
        return;
    }
    setWidgetPropsWithReader(reader, widget, options);
    // An absent "customProperty" gives an empty (null) document.
    rapidjson::Document custom;
    if (const char* text = JsonValueHelper::sharedHelper()->getStringValue(options, "customProperty", nullptr))
    {
        custom.Parse<rapidjson::kParseIterativeFlag>(text);
    }
    setCustomWidgetProps(className, widget, custom);
}

void WidgetPropertiesReader0300::attachChild(ui::Widget* parent, ui::Widget* child)
{
    if (auto* pageView = dynamic_cast<ui::PageView*>(parent))
    {
        // Only containers become pages; any other child is left out.
        if (auto* page = dynamic_cast<ui::Layout*>(child))
        {
            pageView->addPage(page);
        }
    }
    else if (auto* listView = dynamic_cast<ui::ListView*>(parent))
    {
        listView->pushBackCustomItem(child);
    }
    else
    {
        parent->addChild(child);
    }
}

void WidgetPropertiesReader0300::setWidgetPropsWithReader(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                          const rapidjson::Value& options)
{
    reader->setPropertiesFromJson(widget, options);
}

void WidgetPropertiesReader0300::setCustomWidgetProps(const std::string& className, KLObject* widget,
                                                      const rapidjson::Value& customOptions)
{
    const std::map<std::string, KLObject*> objects = GUIReader::sharedReader()->getParseObjectMap();
    const std::map<std::string, SEL_ParseEvent> callbacks = GUIReader::sharedReader()->getParseCallBackMap();
    const auto object = objects.find(className);
    const auto callback = callbacks.find(className);
    if (object != objects.end() && object->second != nullptr && callback != callbacks.end() &&
        callback->second != nullptr)
    {
        (object->second->*(callback->second))(className, widget, customOptions);
    }
}

ui::Widget* WidgetPropertiesReader0300::createWidgetFromBinary(LoomLoader*, LoomNode*, const char*)
{
    return nullptr;
}

ui::Widget* WidgetPropertiesReader0300::widgetFromBinary(LoomLoader*, LoomNode*)
{
    return nullptr;
}

void WidgetPropertiesReader0300::setWidgetPropsWithReaderFromBinary(WidgetReaderProtocol*, ui::Widget*, LoomLoader*,
                                                                    LoomNode*)
{
}

} // namespace extension
} // namespace kiln
