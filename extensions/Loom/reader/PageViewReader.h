#pragma once
// Applies a page view's options: the layout's alone.

#include "extensions/Loom/reader/LayoutReader.h"

namespace kiln
{
namespace extension
{

class PageViewReader : public LayoutReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static PageViewReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    PageViewReader() = default;
};

} // namespace extension
} // namespace kiln
