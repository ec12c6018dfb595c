#pragma once
// Applies a check box's options: its five images (box, selected box, cross, and the disabled
// box and cross).

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace ui
{
class CheckBox;
}

namespace extension
{

class CheckBoxReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static CheckBoxReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

    // The five box and cross images, image files joined to `folder`.
    static void loadTexturesFromJson(ui::CheckBox* checkBox, const rapidjson::Value& options,
                                     const std::string& folder);

protected:
    CheckBoxReader() = default;
};

} // namespace extension
} // namespace kiln
