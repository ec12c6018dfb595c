#pragma once
// Applies a bitmap-font label's options: the font file (beside the layout file) and the text.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace ui
{
class LabelBMFont;
}

namespace extension
{

class LabelBMFontReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static LabelBMFontReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

    // The font of a "fileNameData" of resource type 0 with a path, joined to `folder`.
    static void setFontFromJson(ui::LabelBMFont* label, const rapidjson::Value& options, const std::string& folder);

protected:
    LabelBMFontReader() = default;
};

} // namespace extension
} // namespace kiln
