#pragma once
// The layout readers, one per generation of the layout format. A reader object lives for one
// load: it holds the folder of the file it reads and builds the widget tree from the parsed
// document (or from the binary export's node tree). The base maps the class names that files
// store to widget classes and to widget readers. Main thread only.

#include "kiln/base/KLObject.h"

#include <rapidjson/document.h>

#include <string>

namespace kiln
{
namespace ui
{
class Widget;
}

namespace extension
{

class LoomLoader;
class LoomNode;
class WidgetReaderProtocol;

class WidgetPropertiesReader : public KLObject
{
public:
    // The root widget of the document, or null when there is none.
    virtual ui::Widget* createWidget(const rapidjson::Value& root, const char* filePath, const char* fileName) = 0;
    // One widget entry and its subtree; null for an entry that yields no widget.
    virtual ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& entry) = 0;
    virtual void setWidgetPropsWithReader(WidgetReaderProtocol* reader, ui::Widget* widget,
                                          const rapidjson::Value& options) = 0;
    virtual void setCustomWidgetProps(const std::string& className, KLObject* widget,
                                      const rapidjson::Value& customOptions) = 0;
    virtual ui::Widget* createWidgetFromBinary(LoomLoader* loader, LoomNode* root, const char* fileName) = 0;
    virtual ui::Widget* widgetFromBinary(LoomLoader* loader, LoomNode* entry) = 0;
    virtual void setWidgetPropsWithReaderFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                    LoomLoader* loader, LoomNode* options) = 0;

    // Legacy widget names: "Panel" -> "Layout", "TextArea" -> "Label", "TextButton" -> "Button".
    std::string getWidgetClassName(const std::string& className);
    // A new widget of the (mapped) class, or null when the name gives no widget.
    ui::Widget* createWidgetByClassName(const std::string& className);
    // The reader name of a class: legacy names "Panel", "LabelArea", "TextButton" mapped, then
    // "Reader" appended.
    std::string getReaderClassName(const std::string& className);
    // The shared reader registered under the name, or null.
    WidgetReaderProtocol* createReaderByName(const std::string& readerName);
    // The reader name of the widget's most derived standard class ("WidgetReader" for any other
    // widget); empty for null.
    std::string getReaderClassNameOfWidget(ui::Widget* widget);

protected:
    WidgetPropertiesReader() = default;

    // Entries nested deeper than this are skipped with their subtrees: every level of a widget
    // tree costs stack, here and in every later walk over the tree.
    static constexpr int kMaxTreeDepth = 256;

    // Reads "textures", the design size and the tree, sizes a zero-size root to the design
    // size and hands "animation" to the UI action manager; the part both JSON generations share.
    ui::Widget* buildFromJson(const rapidjson::Value& root, const char* filePath, const char* fileName);

    std::string m_strFilePath;
    int m_depth = 0;

private:
    WidgetPropertiesReader(const WidgetPropertiesReader&) = delete;
    WidgetPropertiesReader& operator=(const WidgetPropertiesReader&) = delete;
};

} // namespace extension
} // namespace kiln
