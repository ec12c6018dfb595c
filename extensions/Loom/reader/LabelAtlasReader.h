#pragma once
// Applies a character-map label's options: text, char-map image (a file beside the layout
// file), cell size and first character, in one call.

#include "extensions/Loom/reader/WidgetReader.h"

namespace kiln
{
namespace extension
{

class LabelAtlasReader : public WidgetReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static LabelAtlasReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    // A binary cell size: truncated toward zero.
    static int cellSize(float value);

    LabelAtlasReader() = default;
};

} // namespace extension
} // namespace kiln
