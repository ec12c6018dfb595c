#pragma once
// Applies a slider's options: nine-slice mode and length, the bar, thumb and progress images,
// and the percent.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace extension
{

class SliderReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static SliderReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    SliderReader() = default;
};

} // namespace extension
} // namespace kiln
