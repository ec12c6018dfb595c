#pragma once
// Applies a loading bar's options: its image, nine-slice mode with cap insets and size, the
// fill direction and the percent.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace extension
{

class LoadingBarReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static LoadingBarReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    LoadingBarReader() = default;
};

} // namespace extension
} // namespace kiln
