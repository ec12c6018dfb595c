#pragma once
// Reference helpers of the armature runtime, whose fields are plain retained pointers.

#include "kiln/base/KLArray.h"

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

// Calls `visit` with each element of the list in turn, holding the list and the element for the
// call, until `visit` returns false. The call may remove any element, itself included, or let the
// list go: an element that has left is not visited afterwards, and the walk goes on after the
// visited element wherever it now stands, or at its old place once it has left, so removing
// elements makes it skip none of the others.
template <class Visit> void klArmatureForEachHeld(KLArray* list, Visit visit)
{
    if (list == nullptr)
    {
        return;
    }
    list->retain();
    unsigned int index = 0;
    bool goOn = true;
    while (goOn && index < list->count())
    {
        KLObject* element = list->objectAtIndex(index);
        if (element == nullptr)
        {
            break;
        }
        element->retain();
        goOn = visit(element);
        unsigned int next = index + 1;
        if (index >= list->count() || list->objectAtIndex(index) != element)
        {
            const unsigned int at = list->indexOfObject(element);
            next = at != KL_INVALID_INDEX ? at + 1 : index;
        }
        element->release();
        index = next;
    }
    list->release();
}

} // namespace extension
} // namespace kiln
