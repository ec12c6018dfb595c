/*
 * Builds a widget tree from a current-format layout, either as JSON or as its binary node tree.
 * Each entry's widget comes from the class name; its options go to the widget reader found for
 * that name, or, when none is found, to the reader of the widget's own type followed by a
 * registered custom callback. Children are built depth first in file order and attached through
 * attachChild, which routes pages and list items. Both walks share m_depth, which stops recursion
 * at kMaxTreeDepth. The binary entry point reads sprite sheets and the design size, builds the
 * tree, and only then, with a root built, passes the "animation" node to the action manager.
 */
#include "extensions/Loom/reader/WidgetPropertiesReader0300.h"

#include "extensions/Loom/action/ActionManager.h"
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "extensions/Loom/reader/WidgetReaderProtocol.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/Widget.h"
#include "kiln/core/KLDirector.h"
#include "kiln/sprites/KLSpriteFrameCache.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace kiln
{
namespace extension
{

namespace
{
// JSON kinds of binary nodes.
constexpr int kJsonObject = 3;
constexpr int kJsonArray = 4;
} // namespace

ui::Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& root, const char* filePath,
                                                     const char* fileName)
{
    return buildFromJson(root, filePath, fileName);
}

ui::Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& entry)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const char* className = json->getStringValue(entry, "classname", nullptr);
    // A missing class name, or an entry at the depth limit, yields null; the caller then attaches
    // nothing for it.
    if (className == nullptr || m_depth >= kMaxTreeDepth)
    {
        return nullptr;
    }
    std::string factoryName = className;
    // An object that the factory makes but that is not a widget also gives null here.
    auto* widget = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createWidget(factoryName));
    if (widget == nullptr)
    {
        // Nothing to attach the entry's children to: the whole subtree is skipped.
        return nullptr;
    }
    const rapidjson::Value& options = json->getSubValue(entry, "options");
    // A class with no registered reader is handled as a custom class by applyCustomStep.
    if (WidgetReaderProtocol* reader = createReaderByName(getReaderClassName(className)))
    {
        setWidgetPropsWithReader(reader, widget, options);
    }
    else
    {
        applyCustomStep(className, widget, options);
    }

    // The depth is raised only while the children are built and lowered afterwards, so siblings
    // all see the same depth and the count matches the nesting level.
    ++m_depth;
    // An absent "children" key counts as zero children.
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
    // The reader is chosen by the widget's actual type, not by the stored class name. A custom
    // class therefore gets its base properties applied first; with no such reader, neither those
    // properties nor the callback are applied.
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
        // Iterative parsing keeps deeply nested custom text off the call stack.
        custom.Parse<rapidjson::kParseIterativeFlag>(text);
    }
    setCustomWidgetProps(className, widget, custom);
}

void WidgetPropertiesReader0300::attachChild(ui::Widget* parent, ui::Widget* child)
{
    // PageView is tested before ListView, and both before the plain case, so each container
    // receives children through its own method.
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
        // A list view takes any widget as an item.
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
    // The maps are held as local copies. The callback runs only when both an object and a non-null
    // member-function pointer are registered under this class name; otherwise the custom options
    // are dropped without notice.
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

ui::Widget* WidgetPropertiesReader0300::createWidgetFromBinary(LoomLoader* loader, LoomNode* root, const char* fileName)
{
    // The layout file's folder becomes the prefix for sprite sheets and relative image names.
    m_strFilePath = GUIReader::folderOf(fileName);
    ui::Widget* widget = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    // Example: with keys in the order "designWidth" 960, "widgetTree", "designHeight" 640, the
    // tree is built with size 960 by 0. widgetTreeFromBinary then stores the window size, and a
    // zero-size root layout is set to 960 by 0.
    bool treeRead = false;
    // Keys in file order: a design size stored after "widgetTree" comes too late for it.
    for (int i = 0; i < root->GetChildCount(); ++i)
    {
        LoomNode* child = root->GetChildArray(loader) + i;
        const std::string key = child->GetName(loader);
        if (key == "textures")
        {
            addSpriteSheetsFromBinary(loader, child);
        }
        else if (key == "designWidth")
        {
            width = static_cast<float>(std::atof(child->GetValue(loader)));
        }
        else if (key == "designHeight")
        {
            height = static_cast<float>(std::atof(child->GetValue(loader)));
        }
        else if (key == "widgetTree")
        {
            treeRead = true;
            ui::Widget* tree = widgetTreeFromBinary(loader, child, fileName, KLSize(width, height));
            // A tree node that is no object builds nothing, so a root read before it stands.
            if (child->GetType(loader) == kJsonObject)
            {
                widget = tree;
            }
        }
    }
    // Without a root widget nothing is built, and no action list is handed over either.
    if (!treeRead || widget == nullptr)
    {
        return nullptr;
    }
    // A second pass over the root's keys, so an "animation" key before the tree still applies.
    // Only the first such key is used.
    for (int i = 0; i < root->GetChildCount(); ++i)
    {
        LoomNode* child = root->GetChildArray(loader) + i;
        if (std::strcmp(child->GetName(loader), "animation") == 0)
        {
            ActionManager::sharedManager()->loadActionsFromBinary(fileName, widget, loader, child);
            break;
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::addSpriteSheetsFromBinary(LoomLoader* loader, LoomNode* textures)
{
    for (int i = 0; i < textures->GetChildCount(); ++i)
    {
        // An empty name (or a "null" one) names no sheet.
        const char* sheet = textures->GetChildArray(loader)[i].GetValue(loader);
        // Each sheet name is joined to the layout folder before it is loaded into the sprite-frame
        // cache.
        if (sheet[0] != '\0')
        {
            KLSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((m_strFilePath + sheet).c_str());
        }
    }
}

ui::Widget* WidgetPropertiesReader0300::widgetTreeFromBinary(LoomLoader* loader, LoomNode* tree, const char* fileName,
                                                             const KLSize& designSize)
{
    // Both dimensions must be above zero; otherwise the window size is stored for this file.
    const bool validSize = designSize.width > 0.0f && designSize.height > 0.0f;
    GUIReader::sharedReader()->storeFileDesignSize(fileName,
                                                   validSize ? designSize : KLDirector::sharedDirector()->getWinSize());
    if (tree->GetType(loader) != kJsonObject)
    {
        return nullptr;
    }
    // Reset so that the binary walk starts counting at the root.
    m_depth = 0;
    ui::Widget* widget = widgetFromBinary(loader, tree);
    // Only a layout root still at zero size is resized. It receives the design size as passed in,
    // even when the window size was the one stored above.
    if (widget != nullptr && widget->getContentSize().equals(KLSizeZero) && dynamic_cast<ui::Layout*>(widget))
    {
        widget->setSize(designSize);
    }
    return widget;
}

ui::Widget* WidgetPropertiesReader0300::widgetFromBinary(LoomLoader* loader, LoomNode* entry)
{
    if (entry == nullptr || m_depth >= kMaxTreeDepth)
    {
        return nullptr;
    }
    std::string className;
    ui::Widget* widget = nullptr;
    LoomNode* children = nullptr;
    LoomNode* options = nullptr;
    // "children" and "options" are only recorded during the scan, so the order of the entry's keys
    // does not matter for them.
    for (int i = 0; i < entry->GetChildCount(); ++i)
    {
        LoomNode* child = entry->GetChildArray(loader) + i;
        const std::string key = child->GetName(loader);
        if (key == "classname")
        {
            const char* value = child->GetValue(loader);
            // An empty class name leaves the widget null, so the entry and its subtree are
            // skipped.
            if (value[0] != '\0')
            {
                className = value;
                widget = createWidgetByClassName(className);
            }
        }
        else if (key == "children")
        {
            children = child;
        }
        else if (key == "options")
        {
            options = child;
        }
    }
    if (widget == nullptr)
    {
        // Nothing to attach the entry's children to: the whole subtree is skipped.
        return nullptr;
    }
    // An entry without "options" reads as one whose options are all absent.
    if (WidgetReaderProtocol* reader = createReaderByName(getReaderClassName(className)))
    {
        setWidgetPropsWithReaderFromBinary(reader, widget, loader, options);
    }
    else
    {
        applyCustomStepFromBinary(className, widget, loader, options);
    }
    // A "children" node that is not an array is ignored, and items that are not objects are
    // skipped one by one.
    if (children != nullptr && children->GetType(loader) == kJsonArray)
    {
        ++m_depth;
        for (int i = 0; i < children->GetChildCount(); ++i)
        {
            LoomNode* item = children->GetChildArray(loader) + i;
            if (item->GetType(loader) != kJsonObject)
            {
                continue;
            }
            if (ui::Widget* child = widgetFromBinary(loader, item))
            {
                attachChild(widget, child);
            }
        }
        --m_depth;
    }
    return widget;
}

void WidgetPropertiesReader0300::applyCustomStepFromBinary(const std::string& className, ui::Widget* widget,
                                                           LoomLoader* loader, LoomNode* options)
{
    WidgetReaderProtocol* reader = createReaderByName(getReaderClassNameOfWidget(widget));
    if (reader == nullptr)
    {
        return;
    }
    setWidgetPropsWithReaderFromBinary(reader, widget, loader, options);
    // An absent "customProperty" gives an empty (null) document.
    rapidjson::Document custom;
    // options is null when the entry has no "options" key; the search is then skipped.
    const int count = options != nullptr ? options->GetChildCount() : 0;
    for (int i = 0; i < count; ++i)
    {
        LoomNode* child = options->GetChildArray(loader) + i;
        if (std::strcmp(child->GetName(loader), "customProperty") == 0)
        {
            // Only the first "customProperty" key is parsed.
            custom.Parse<rapidjson::kParseIterativeFlag>(child->GetValue(loader));
            break;
        }
    }
    setCustomWidgetProps(className, widget, custom);
}

void WidgetPropertiesReader0300::setWidgetPropsWithReaderFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                                    LoomLoader* loader, LoomNode* options)
{
    reader->setPropertiesFromBinary(widget, loader, options);
}

} // namespace extension
} // namespace kiln
