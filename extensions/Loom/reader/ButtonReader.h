#pragma once
// Applies a button's options: nine-slice mode, the three state images, cap insets and the
// nine-slice size, and the title's text, colour, size and font name.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace extension
{

class ButtonReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static ButtonReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    ButtonReader() = default;
};

} // namespace extension
} // namespace kiln
