#pragma once
// The layout reader of the current format (version 250 and later). Its walk creates every
// widget through the object factory and applies the options with the widget reader registered
// under the class name followed by "Reader"; children are built depth first in file order.
// Besides, it offers one setter per widget kind that applies current-format options directly,
// for a subclass or an application that does not go through the widget readers; its own walk
// never calls them.

#include "extensions/Loom/reader/WidgetPropertiesReader.h"
#include "kiln/base/KLGeometry.h"

namespace kiln
{
namespace ui
{
class TextField;
}

namespace extension
{

class WidgetPropertiesReader0300 : public WidgetPropertiesReader
{
public:
    WidgetPropertiesReader0300() = default;

    ui::Widget* createWidget(const rapidjson::Value& root, const char* filePath, const char* fileName) override;
    ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& entry) override;
    void setWidgetPropsWithReader(WidgetReaderProtocol* reader, ui::Widget* widget,
                                  const rapidjson::Value& options) override;
    void setCustomWidgetProps(const std::string& className, KLObject* widget,
                              const rapidjson::Value& customOptions) override;
    // The binary form: the same document as a node tree, walked in file order.
    ui::Widget* createWidgetFromBinary(LoomLoader* loader, LoomNode* root, const char* fileName) override;
    ui::Widget* widgetFromBinary(LoomLoader* loader, LoomNode* entry) override;
    void setWidgetPropsWithReaderFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget, LoomLoader* loader,
                                            LoomNode* options) override;

    // The per-widget setters; each takes the widget to be of its kind. A setter whose widget
    // class does not exist yet does nothing.
    virtual void applyCommonOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyColorOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyButtonOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyCheckBoxOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyImageViewOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelAtlasOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelBMFontOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLoadingBarOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applySliderOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyTextFieldOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLayoutOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyPageViewOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyScrollViewOptions(ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyListViewOptions(ui::Widget* widget, const rapidjson::Value& options);

    // The old and the current setters read a text field's keys alike.
    static void applyTextFieldKeys(ui::TextField* field, const rapidjson::Value& options);

private:
    // Adds the child the way its parent takes children (pages, list items or plain children).
    static void attachChild(ui::Widget* parent, ui::Widget* child);
    void applyCustomStep(const char* className, ui::Widget* widget, const rapidjson::Value& options);
    void applyCustomStepFromBinary(const std::string& className, ui::Widget* widget, LoomLoader* loader,
                                   LoomNode* options);
    void addSpriteSheetsFromBinary(LoomLoader* loader, LoomNode* textures);
    // Stores the design size (the window size for a size not above zero), builds the tree from
    // an object node and gives a zero-size root layout the design size.
    ui::Widget* widgetTreeFromBinary(LoomLoader* loader, LoomNode* tree, const char* fileName,
                                     const KLSize& designSize);
};

} // namespace extension
} // namespace kiln
