#pragma once
// Applies a list view's options: the scroll view's, then the list direction, the items'
// gravity and their margin.

#include "extensions/Loom/reader/ScrollViewReader.h"

namespace kiln
{
namespace extension
{

class ListViewReader : public ScrollViewReader
{
public:
    // The shared instance; the creator registered with the object factory.
    static KLObject* createInstance();
    static ListViewReader* getInstance();

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override;
    // The same options from a node of the binary form, walked in file order.
    void setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options) override;

protected:
    ListViewReader() = default;
};

} // namespace extension
} // namespace kiln
