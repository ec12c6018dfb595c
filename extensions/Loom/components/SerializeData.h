#pragma once
// The record a scene component's serialize receives: its description in a parsed JSON scene
// file, or its member nodes in the binary form with the loader that owns them.

#include <rapidjson/document.h>

namespace kiln
{
namespace extension
{

class LoomLoader;
class LoomNode;

struct SerializeData
{
    // The component's object in a JSON scene file; null when the data come from the binary form.
    const rapidjson::Value* jsonValue = nullptr;
    // The first of the component's member nodes in the binary form (its members are consecutive
    // siblings, read by position); used when jsonValue is null.
    LoomNode* loomNode = nullptr;
    LoomLoader* loomLoader = nullptr;
    // How many member nodes start at loomNode (the child count of the component's object): a
    // member past the end is treated as absent instead of being read from whatever follows.
    int loomMemberCount = 0;
};

} // namespace extension
} // namespace kiln
