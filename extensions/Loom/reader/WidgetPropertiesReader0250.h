#pragma once
// The layout reader of the older JSON generation (a "version" below 250, or none). A fixed
// table maps the stored class names to widget classes, and the reader's own setters apply each
// widget's options under the old key names: images are plain names beside a
// "useMergedTexture" flag, and defaults are plain zeros. Entries of other classes are skipped
// with their subtrees. There is no binary form of this generation.

#include "extensions/Loom/reader/WidgetPropertiesReader.h"

namespace kiln
{
namespace extension
{

class WidgetPropertiesReader0250 : public WidgetPropertiesReader
{
public:
    WidgetPropertiesReader0250() = default;

    ui::Widget* createWidget(const rapidjson::Value& root, const char* filePath, const char* fileName) override;
    ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& entry) override;
    // Nothing: this generation has no widget readers and no custom classes.
    void setWidgetPropsWithReader(WidgetReaderProtocol* reader, ui::Widget* widget,
                                  const rapidjson::Value& options) override;
    void setCustomWidgetProps(const std::string& className, KLObject* widget,
                              const rapidjson::Value& customOptions) override;
    // This generation has no binary form: null and nothing.
    ui::Widget* createWidgetFromBinary(LoomLoader* loader, LoomNode* root, const char* fileName) override;
    ui::Widget* widgetFromBinary(LoomLoader* loader, LoomNode* entry) override;
    void setWidgetPropsWithReaderFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget, LoomLoader* loader,
                                            LoomNode* options) override;

    // The setters, one per widget kind; each takes the widget to be of its kind. A setter whose
    // widget class does not exist yet does nothing.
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
    virtual void applyScrollViewOptions(ui::Widget* widget, const rapidjson::Value& options);

private:
    // The widget of an old class name with its setter; null for a name outside the table.
    ui::Widget* createOldWidget(const std::string& className, const rapidjson::Value& options);
    // An old image name: with "useMergedTexture" a sprite-frame name (type 1) as it stands,
    // otherwise a file (type 0) in the layout file's folder; empty when the key is absent or
    // empty.
    std::string imageName(const rapidjson::Value& options, const char* key, int* type) const;
};

} // namespace extension
} // namespace kiln
