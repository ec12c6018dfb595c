#pragma once
// Reference helpers of the armature runtime, whose fields are plain retained pointers.

#include <climits>

namespace kiln
{
namespace extension
{

// Truncates toward zero like a cast, but saturates: frame counts and scales come from files and
// their products may leave the int range (NaN gives 0).
inline int klArmatureToInt(float value)
{
    if (!(value > -2147483648.0f))
    {
        return value != value ? 0 : INT_MIN;
    }
    return value >= 2147483648.0f ? INT_MAX : static_cast<int>(value);
}

template <class T> inline void klArmatureRetain(T* object)
{
    if (object != nullptr)
    {
        object->retain();
    }
}

template <class T> inline void klArmatureRelease(T*& object)
{
    if (object != nullptr)
    {
        object->release();
        object = nullptr;
    }
}

// Retains the new value before releasing the old one, so assigning the held object is safe.
template <class T> inline void klArmatureAssign(T*& field, T* value)
{
    if (field == value)
    {
        return;
    }
    klArmatureRetain(value);
    klArmatureRelease(field);
    field = value;
}

} // namespace extension
} // namespace kiln
