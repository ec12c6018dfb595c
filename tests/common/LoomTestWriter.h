#pragma once
// Writes a JSON document in the editor's binary export form, for tests and fuzz seeds: there is
// no editor here to make such files. Every object becomes an object descriptor with one
// attribute per member; members, array elements and texts become nodes and pool texts as the
// loader reads them. Numbers are written as RapidJSON writes them, booleans as "0" and "1",
// null as the empty text. A string "null" reads back as "" (the format's own rule).
//
// Binary readers take some members by position rather than by name (resource nodes, scene
// components, armature and display nodes). A member order, set per key, puts the members of
// every object found under that key (its value, or each element of its array value) first and
// in the given order, filling in absent ones as empty strings when asked; the other members
// follow in document order. The key "" names the root object.

#include <rapidjson/document.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kiln
{
namespace test
{

class LoomTestWriter
{
public:
    enum class Body
    {
        Stored,
        Compressed,
    };

    // Objects under `key` put `members` first, in that order; with `fillAbsent`, a member the
    // object lacks is written as an empty string in its place.
    void setMemberOrder(const std::string& key, std::vector<std::string> members, bool fillAbsent = true);

    // The file for the document; false, with the reason in `error`, when a node would have more
    // than 255 children or members (the count is one byte), when there are more objects or
    // members than the 16-bit indexes reach, or when the text does not parse.
    bool write(const rapidjson::Value& document, Body body, std::vector<char>* file,
               std::string* error = nullptr) const;
    bool write(const std::string& json, Body body, std::vector<char>* file, std::string* error = nullptr) const;

    // The resource nodes of UI layout files (path, plist file, resource type), as the widget
    // readers take them by position.
    static LoomTestWriter forLayouts();

    // Per key: the members to put first, and whether absent ones are filled in.
    typedef std::map<std::string, std::pair<std::vector<std::string>, bool>> MemberOrders;

private:
    MemberOrders m_orders;
};

} // namespace test
} // namespace kiln
