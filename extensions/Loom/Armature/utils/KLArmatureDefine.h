#pragma once
// Reference helpers of the armature runtime, whose fields are plain retained pointers.

namespace kiln
{
namespace extension
{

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
