#pragma once
// Applies a button's options: nine-slice mode, the three state images, cap insets and the
// nine-slice size, and the title's text, colour, size and font name.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace ui
{
class Button;
}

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

    // Nine-slice mode first, so the images go straight into renderers of that kind; then the
    // three state images (files joined to `folder`), the insets and the nine-slice size when
    // nine-slice, the title text when present and the title colour (255 per absent component).
    // The title's size and font are the caller's.
    static void setImagesAndTitleFromJson(ui::Button* button, const rapidjson::Value& options,
                                          const std::string& folder);

protected:
    ButtonReader() = default;
};

} // namespace extension
} // namespace kiln
