#pragma once
// Applies an image view's options: its image, nine-slice mode, nine-slice size and cap insets.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace extension
{

class ImageViewReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static ImageViewReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    ImageViewReader() = default;
};

} // namespace extension
} // namespace kiln
