#pragma once
// Applies a slider's options: nine-slice mode and length, the bar, thumb and progress images,
// and the percent.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace ui
{
class Slider;
}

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

    // The three ball images, the percent (0 when absent) and the progress bar image, image
    // files joined to `folder`.
    static void setBallAndProgressFromJson(ui::Slider* slider, const rapidjson::Value& options,
                                           const std::string& folder);

protected:
    SliderReader() = default;
};

} // namespace extension
} // namespace kiln
