#pragma once
// Typed reads of members of a parsed RapidJSON document. Every reader of the editor's JSON
// files (layouts, UI actions, scene components, armature files) goes through here, so that a
// missing member, a JSON null or a value of an unexpected kind gives the caller's default
// instead of reaching RapidJSON's typed accessors, which assert on any mismatch.
//
// Kind rules: an integer read accepts a JSON integer in int range and any other number with a
// whole value in int range; a float read accepts any number that float holds (not one that
// narrows to an infinity); a bool read only true and false;
// a string read only a string; a count only an array. Every other kind gives the default. The
// value getters give the shared null value for a missing member, a root of the wrong kind or an
// index out of range. Strings and values returned live inside the caller's document.
// Main thread only.

#include <rapidjson/document.h>

namespace kiln
{
namespace extension
{

class JsonValueHelper
{
public:
    using Value = rapidjson::Value;

    // The one helper, created on the first call and never freed.
    static JsonValueHelper* sharedHelper();

    // The null value that stands for every missing value; lives until the process exits.
    static const Value& nullValue();

    // root[key]; the null value when root is not an object or lacks the key.
    const Value& getSubValue(const Value& root, const char* key);
    // root[key][index]; the null value when root[key] is no array or index is out of range.
    const Value& getSubValueAt(const Value& root, const char* key, int index);
    // The same as getSubValueAt under the name the layout readers use.
    const Value& getArrayItem(const Value& root, const char* key, int index);
    // root[index]; the null value when root is no array or index is out of range.
    const Value& getItemAt(const Value& root, int index);

    int getIntValue(const Value& root, const char* key, int def = 0);
    float getFloatValue(const Value& root, const char* key, float def = 0.0f);
    bool getBoolValue(const Value& root, const char* key, bool def = false);
    // A pointer into the document (not a copy), or def.
    const char* getStringValue(const Value& root, const char* key, const char* def = nullptr);
    // The element count of the array root[key], or def.
    int getArrayCount(const Value& root, const char* key, int def = 0);
    float getFloatFromArray(const Value& root, const char* key, int index, float def = 0.0f);
    const char* getStringFromArray(const Value& root, const char* key, int index, const char* def = nullptr);

    // Whether root is anything but JSON null.
    bool isNotNull(const Value& root);
    // Whether root is an object with a member of that name, also one whose value is null.
    bool hasKey(const Value& root, const char* key);
    // Whether root is an array and 0 <= index < its size.
    bool isValidIndex(const Value& root, int index);

private:
    JsonValueHelper() = default;
    JsonValueHelper(const JsonValueHelper&) = delete;
    JsonValueHelper& operator=(const JsonValueHelper&) = delete;
};

} // namespace extension
} // namespace kiln
