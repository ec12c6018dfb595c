#pragma once
// Applies a text field's options: placeholder, text, font size and name (handed on as they
// stand), touch area, length limit, password mode, text box and alignments.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace extension
{

class TextFieldReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static TextFieldReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    TextFieldReader() = default;
};

} // namespace extension
} // namespace kiln
