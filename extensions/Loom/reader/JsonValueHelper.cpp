/*
 * Reads typed values out of parsed JSON by key or index, returning the caller's default instead of
 * failing. Every lookup goes through findMember or elementAt, which refuse a non-object root, a
 * null key or an out-of-range index. The getters then accept only a value of the right kind:
 * integers whole and within int, floats finite and within float, and strings and booleans of their
 * own type. Lookups that return a value rather than a number hand back a shared null value when
 * nothing is found, so callers can chain further lookups on it.
 */
#include "extensions/Loom/reader/JsonValueHelper.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace kiln
{
namespace extension
{

namespace
{

using Value = rapidjson::Value;

// The first member of that name: files written by hand may repeat a key, and the first one wins.
const Value* findMember(const Value& root, const char* key)
{
    // RapidJSON's FindMember requires an object, so a non-object root or a null key finds nothing
    // before it is called.
    if (!root.IsObject() || key == nullptr)
    {
        return nullptr;
    }
    const Value::ConstMemberIterator it = root.FindMember(key);
    return it != root.MemberEnd() ? &it->value : nullptr;
}

// The member when it exists and is not null.
const Value* findPresent(const Value& root, const char* key)
{
    const Value* member = findMember(root, key);
    // A member set to JSON null counts as absent here, so the typed getters fall back to their
    // defaults.
    return member != nullptr && !member->IsNull() ? member : nullptr;
}

const Value* elementAt(const Value& array, int index)
{
    // Negative indexes are refused before the unsigned cast, which would otherwise turn -1 into a
    // huge index.
    if (!array.IsArray() || index < 0 || static_cast<rapidjson::SizeType>(index) >= array.Size())
    {
        return nullptr;
    }
    return &array[static_cast<rapidjson::SizeType>(index)];
}

bool readInt(const Value& value, int* out)
{
    if (value.IsInt())
    {
        *out = value.GetInt();
        return true;
    }
    if (!value.IsNumber())
    {
        return false;
    }
    // Editors write whole numbers as 10.0 at times; anything with a fraction or beyond int
    // is not an integer and gets the default.
    const double number = value.GetDouble();
    // For example, 10.0 reads as 10, while 10.5, 3e10 or NaN return false and leave out unchanged.
    if (!std::isfinite(number) || number != std::trunc(number) || number < static_cast<double>(INT_MIN) ||
        number > static_cast<double>(INT_MAX))
    {
        return false;
    }
    *out = static_cast<int>(number);
    return true;
}

// A number beyond float (1e99) would narrow to an infinity, which every later size, count or
// pixel conversion would have to fear: it is refused like any other value of the wrong kind.
float readFloat(const Value* value, float def)
{
    if (value == nullptr || !value->IsNumber())
    {
        return def;
    }
    const double number = value->GetDouble();
    // For example, -1e39 gives def, while 3.5 gives 3.5f.
    return std::isfinite(number) && std::fabs(number) <= static_cast<double>(FLT_MAX) ? static_cast<float>(number)
                                                                                      : def;
}

const char* readString(const Value* value, const char* def)
{
    // The returned text lives in the document's storage and is valid only while that document is.
    return value != nullptr && value->IsString() ? value->GetString() : def;
}

} // namespace

JsonValueHelper* JsonValueHelper::sharedHelper()
{
    static JsonValueHelper* helper = new JsonValueHelper();
    return helper;
}

const rapidjson::Value& JsonValueHelper::nullValue()
{
    // Allocated once and never freed, so every reference handed out stays valid; a
    // default-constructed Value is JSON null.
    static const Value* value = new Value();
    return *value;
}

const rapidjson::Value& JsonValueHelper::getSubValue(const Value& root, const char* key)
{
    const Value* member = findMember(root, key);
    // Uses findMember rather than findPresent, so a member that is JSON null is returned as
    // itself.
    return member != nullptr ? *member : nullValue();
}

const rapidjson::Value& JsonValueHelper::getSubValueAt(const Value& root, const char* key, int index)
{
    const Value* member = findMember(root, key);
    const Value* element = member != nullptr ? elementAt(*member, index) : nullptr;
    return element != nullptr ? *element : nullValue();
}

const rapidjson::Value& JsonValueHelper::getArrayItem(const Value& root, const char* key, int index)
{
    // Same lookup as getSubValueAt.
    return getSubValueAt(root, key, index);
}

const rapidjson::Value& JsonValueHelper::getItemAt(const Value& root, int index)
{
    const Value* element = elementAt(root, index);
    return element != nullptr ? *element : nullValue();
}

int JsonValueHelper::getIntValue(const Value& root, const char* key, int def)
{
    const Value* member = findPresent(root, key);
    int result = def;
    // result is taken only when readInt succeeds: "count": 4.0 gives 4, but "count": "4" gives
    // def.
    if (member != nullptr && readInt(*member, &result))
    {
        return result;
    }
    return def;
}

float JsonValueHelper::getFloatValue(const Value& root, const char* key, float def)
{
    return readFloat(findPresent(root, key), def);
}

bool JsonValueHelper::getBoolValue(const Value& root, const char* key, bool def)
{
    const Value* member = findPresent(root, key);
    // Only real JSON booleans count; 1 or "true" give def.
    return member != nullptr && member->IsBool() ? member->GetBool() : def;
}

const char* JsonValueHelper::getStringValue(const Value& root, const char* key, const char* def)
{
    return readString(findPresent(root, key), def);
}

int JsonValueHelper::getArrayCount(const Value& root, const char* key, int def)
{
    const Value* member = findPresent(root, key);
    // An absent or non-array member gives def, as does a size above INT_MAX; an empty array gives
    // 0.
    if (member == nullptr || !member->IsArray() || member->Size() > static_cast<rapidjson::SizeType>(INT_MAX))
    {
        return def;
    }
    return static_cast<int>(member->Size());
}

float JsonValueHelper::getFloatFromArray(const Value& root, const char* key, int index, float def)
{
    const Value* member = findPresent(root, key);
    // A member that is not an array, an out-of-range index and a non-number element all give def.
    return readFloat(member != nullptr ? elementAt(*member, index) : nullptr, def);
}

const char* JsonValueHelper::getStringFromArray(const Value& root, const char* key, int index, const char* def)
{
    const Value* member = findPresent(root, key);
    return readString(member != nullptr ? elementAt(*member, index) : nullptr, def);
}

bool JsonValueHelper::isNotNull(const Value& root)
{
    // True for any present value, including an empty object; the shared null value from a failed
    // lookup gives false.
    return !root.IsNull();
}

bool JsonValueHelper::hasKey(const Value& root, const char* key)
{
    // Unlike the typed getters, a key whose value is JSON null still counts as present.
    return findMember(root, key) != nullptr;
}

bool JsonValueHelper::isValidIndex(const Value& root, int index)
{
    // False for a root that is not an array as well as for an index out of range.
    return elementAt(root, index) != nullptr;
}

} // namespace extension
} // namespace kiln
