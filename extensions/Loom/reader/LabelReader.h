#pragma once
// Applies a text label's options: press zoom, text, font size and name (a ".ttf" name is a
// font file beside the layout file; any other name goes to the label as it stands), text area
// and alignments.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace ui
{
class Label;
}

namespace extension
{

class LabelReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static LabelReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

    // The text area (both keys present) and each alignment that is present.
    static void setTextAreaAndAlignmentFromJson(ui::Label* label, const rapidjson::Value& options);

protected:
    LabelReader() = default;
};

} // namespace extension
} // namespace kiln
