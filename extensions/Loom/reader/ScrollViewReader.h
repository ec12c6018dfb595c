#pragma once
// Applies a scroll view's options: the layout's, then the inner container size, the scroll
// direction and bouncing.

#include "extensions/Loom/reader/LayoutReader.h"

namespace kiln
{
namespace extension
{

class ScrollViewReader : public LayoutReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static ScrollViewReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

    // "direction" read as a number and truncated toward zero; def when absent.
    static int truncatedDirection(const rapidjson::Value& options, int def);

protected:
    ScrollViewReader() = default;
};

} // namespace extension
} // namespace kiln
