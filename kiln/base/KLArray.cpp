/*
 * Provides two growable arrays and the KLArray class built on one of them. klArray holds retained
 * objects, refuses null elements and counts every change, so a walk can tell that the array
 * changed under it; klCArray holds raw pointers it neither retains nor releases. Both double their
 * capacity when they run out. KLArray owns one klArray and forwards most calls to these functions.
 */
#include "kiln/base/KLArray.h"

#include "kiln/base/KLAssert.h"
#include "kiln/base/KLDataVisitor.h"

#include <cstdlib>
#include <cstring>

namespace kiln
{

namespace
{
// Every growth in this file goes through here, so a failed realloc is reported by the assertion.
void* reallocOrDie(void* p, size_t bytes)
{
    void* q = std::realloc(p, bytes);
    KL_ASSERT(q != nullptr, "out of memory growing an array");
    return q;
}
} // namespace

unsigned int klArrayNextWalkPass()
{
    // Shared by every caller. It never returns 0: when the counter wraps from 0xFFFFFFFF to 0 it
    // is bumped to 1.
    static unsigned int pass = 0;
    if (++pass == 0)
    {
        ++pass;
    }
    return pass;
}

// ---- klArray -------------------------------------------------------------------------------

klArray* klArrayNew(unsigned int capacity)
{
    // A capacity of 0 is raised to 1, since doubling 0 would never make room.
    if (capacity == 0)
    {
        capacity = 1;
    }
    klArray* arr = static_cast<klArray*>(std::malloc(sizeof(klArray)));
    KL_ASSERT(arr != nullptr, "out of memory creating an array");
    arr->count = 0;
    arr->capacity = capacity;
    arr->changes = 0;
    arr->items = static_cast<KLObject**>(std::calloc(capacity, sizeof(KLObject*)));
    KL_ASSERT(arr->items != nullptr, "out of memory creating an array");
    return arr;
}

// Takes the pointer by reference and sets it to null, so the caller's pointer does not dangle; the
// elements are released before the storage is freed.
void klArrayFree(klArray*& arr)
{
    if (arr == nullptr)
    {
        return;
    }
    klArrayRemoveAllObjects(arr);
    std::free(arr->items);
    std::free(arr);
    arr = nullptr;
}

void klArrayDoubleCapacity(klArray* arr)
{
    // The limit keeps the doubled capacity within an unsigned int.
    KL_ASSERT(arr->capacity <= 0x7FFFFFFFu, "array too large");
    arr->capacity *= 2;
    arr->items = static_cast<KLObject**>(reallocOrDie(arr->items, arr->capacity * sizeof(KLObject*)));
}

void klArrayEnsureExtraCapacity(klArray* arr, unsigned int extra)
{
    // Example: capacity 4, count 4 and 5 extra slots double to 8, then to 16.
    while (arr->capacity < arr->count + extra)
    {
        klArrayDoubleCapacity(arr);
    }
}

unsigned int klArrayGetIndexOfObject(klArray* arr, KLObject* object)
{
    // Compares pointers, not contents, and returns the first match.
    for (unsigned int i = 0; i < arr->count; ++i)
    {
        if (arr->items[i] == object)
        {
            return i;
        }
    }
    return KL_INVALID_INDEX;
}

bool klArrayContainsObject(klArray* arr, KLObject* object)
{
    return klArrayGetIndexOfObject(arr, object) != KL_INVALID_INDEX;
}

void klArrayAppendObject(klArray* arr, KLObject* object)
{
    // A null element would end every walk over the array early.
    if (object == nullptr)
    {
        return;
    }
    // This variant never grows; callers without a guaranteed free slot use the resizing one.
    KL_ASSERT(arr->count < arr->capacity, "append to a full array");
    object->retain();
    arr->items[arr->count++] = object;
    ++arr->changes;
}

void klArrayAppendObjectWithResize(klArray* arr, KLObject* object)
{
    klArrayEnsureExtraCapacity(arr, 1);
    klArrayAppendObject(arr, object);
}

void klArrayInsertObjectAtIndex(klArray* arr, KLObject* object, unsigned int index)
{
    if (object == nullptr)
    {
        return;
    }
    KL_ASSERT(index <= arr->count, "array insertion index out of range");
    klArrayEnsureExtraCapacity(arr, 1);
    if (index != arr->count)
    {
        // Moves the tail up by one to open the slot at index.
        std::memmove(&arr->items[index + 1], &arr->items[index], (arr->count - index) * sizeof(KLObject*));
    }
    object->retain();
    arr->items[index] = object;
    ++arr->count;
    ++arr->changes;
}

void klArrayRemoveObjectAtIndex(klArray* arr, unsigned int index, bool bReleaseObj)
{
    KL_ASSERT(index < arr->count, "array removal index out of range");
    KLObject* object = arr->items[index];
    // Close the gap first: a release that destroys the object may reach this array again.
    --arr->count;
    std::memmove(&arr->items[index], &arr->items[index + 1], (arr->count - index) * sizeof(KLObject*));
    // Clears the slot the move vacated; without a release, the caller takes over the array's hold
    // on the object.
    arr->items[arr->count] = nullptr;
    ++arr->changes;
    if (bReleaseObj && object != nullptr)
    {
        object->release();
    }
}

void klArrayRemoveObject(klArray* arr, KLObject* object, bool bReleaseObj)
{
    unsigned int index = klArrayGetIndexOfObject(arr, object);
    if (index != KL_INVALID_INDEX)
    {
        klArrayRemoveObjectAtIndex(arr, index, bReleaseObj);
    }
}

void klArrayRemoveAllObjects(klArray* arr)
{
    // Works from the end, lowering the count and clearing each slot before its release, so a
    // release that reaches back into the array sees it already consistent.
    while (arr->count > 0)
    {
        KLObject* object = arr->items[--arr->count];
        arr->items[arr->count] = nullptr;
        ++arr->changes;
        if (object != nullptr)
        {
            object->release();
        }
    }
}

// ---- klCArray ------------------------------------------------------------------------------

klCArray* klCArrayNew(unsigned int capacity)
{
    if (capacity == 0)
    {
        capacity = 1;
    }
    klCArray* arr = static_cast<klCArray*>(std::malloc(sizeof(klCArray)));
    KL_ASSERT(arr != nullptr, "out of memory creating an array");
    arr->count = 0;
    arr->capacity = capacity;
    arr->items = static_cast<void**>(std::malloc(capacity * sizeof(void*)));
    KL_ASSERT(arr->items != nullptr, "out of memory creating an array");
    return arr;
}

// Unlike klArrayFree this takes the pointer by value, so the caller's pointer is left dangling;
// the values themselves are not freed.
void klCArrayFree(klCArray* arr)
{
    if (arr == nullptr)
    {
        return;
    }
    arr->count = 0;
    std::free(arr->items);
    std::free(arr);
}

void klCArrayRemoveAllValues(klCArray* arr)
{
    arr->count = 0;
}

bool klCArrayContainsValue(klCArray* arr, void* value)
{
    for (unsigned int i = 0; i < arr->count; ++i)
    {
        if (arr->items[i] == value)
        {
            return true;
        }
    }
    return false;
}

static void klCArrayDoubleCapacity(klCArray* arr)
{
    KL_ASSERT(arr->capacity <= 0x7FFFFFFFu, "array too large");
    arr->capacity *= 2;
    arr->items = static_cast<void**>(reallocOrDie(arr->items, arr->capacity * sizeof(void*)));
}

void klCArrayInsertValueAtIndex(klCArray* arr, void* value, unsigned int index)
{
    KL_ASSERT(index <= arr->count, "array insertion index out of range");
    // Growing when one slot is left keeps count below capacity after every insertion, the room
    // klCArrayAppendValue relies on.
    if (arr->count + 1 == arr->capacity)
    {
        klCArrayDoubleCapacity(arr);
    }
    if (index < arr->count)
    {
        std::memmove(&arr->items[index + 1], &arr->items[index], (arr->count - index) * sizeof(void*));
    }
    ++arr->count;
    arr->items[index] = value;
}

void klCArrayAppendValue(klCArray* arr, void* value)
{
    // Writes into the spare slot first, then grows when it was the last one, so count again stays
    // below capacity.
    arr->items[arr->count++] = value;
    if (arr->count >= arr->capacity)
    {
        klCArrayDoubleCapacity(arr);
    }
}

void klCArrayRemoveValueAtIndex(klCArray* arr, unsigned int index)
{
    KL_ASSERT(index < arr->count, "array removal index out of range");
    --arr->count;
    // The values are not owned, so nothing is released and the vacated slot is left as it was.
    std::memmove(&arr->items[index], &arr->items[index + 1], (arr->count - index) * sizeof(void*));
}

void klCArrayRemoveValue(klCArray* arr, void* value)
{
    // Only the first matching value is removed.
    for (unsigned int i = 0; i < arr->count; ++i)
    {
        if (arr->items[i] == value)
        {
            klCArrayRemoveValueAtIndex(arr, i);
            return;
        }
    }
}

// ---- KLArray -------------------------------------------------------------------------------

KLArray::KLArray() : m_pData(klArrayNew(1)) {}

KLArray::~KLArray()
{
    klArrayFree(m_pData);
}

KLArray* KLArray::create()
{
    KLArray* pArray = new KLArray();
    pArray->autorelease();
    return pArray;
}

KLArray* KLArray::createWithCapacity(unsigned int capacity)
{
    KLArray* pArray = new KLArray();
    pArray->initWithCapacity(capacity);
    pArray->autorelease();
    return pArray;
}

KLArray* KLArray::createWithArray(KLArray* otherArray)
{
    if (otherArray == nullptr)
    {
        return nullptr;
    }
    // The copy's elements are copies of this array's elements; see copyWithZone.
    KLArray* pArray = static_cast<KLArray*>(otherArray->copy());
    pArray->autorelease();
    return pArray;
}

bool KLArray::init()
{
    return initWithCapacity(1);
}

bool KLArray::initWithCapacity(unsigned int capacity)
{
    // The fresh storage counts on from the old one, so that a walk comparing counts across a call sees the change.
    const unsigned int changes = m_pData->changes;
    // Releases every element the array held.
    klArrayFree(m_pData);
    m_pData = klArrayNew(capacity);
    m_pData->changes = changes + 1;
    return true;
}

KLObject* KLArray::lastObject() const
{
    return m_pData->count > 0 ? m_pData->items[m_pData->count - 1] : nullptr;
}

unsigned int KLArray::indexOfObject(KLObject* object) const
{
    return klArrayGetIndexOfObject(m_pData, object);
}

bool KLArray::containsObject(KLObject* object) const
{
    return klArrayContainsObject(m_pData, object);
}

void KLArray::addObject(KLObject* object)
{
    klArrayAppendObjectWithResize(m_pData, object);
}

void KLArray::insertObject(KLObject* object, unsigned int index)
{
    klArrayInsertObjectAtIndex(m_pData, object, index);
}

void KLArray::removeObject(KLObject* object, bool bReleaseObj)
{
    klArrayRemoveObject(m_pData, object, bReleaseObj);
}

void KLArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj)
{
    klArrayRemoveObjectAtIndex(m_pData, index, bReleaseObj);
}

void KLArray::replaceObjectAtIndex(unsigned int index, KLObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    // Insert before removing, so that replacing an element by itself keeps it alive.
    klArrayInsertObjectAtIndex(m_pData, object, index);
    klArrayRemoveObjectAtIndex(m_pData, index + 1);
}

void KLArray::removeAllObjects()
{
    klArrayRemoveAllObjects(m_pData);
}

KLObject* KLArray::copyWithZone(KLZone* /*pZone*/)
{
    KLArray* pArray = new KLArray();
    // Sized for all elements up front, so adding does not need to grow.
    pArray->initWithCapacity(m_pData->count);
    KLObject* pObj = nullptr;
    KLARRAY_FOREACH(this, pObj)
    {
        KLObject* pCopy = pObj->copy();
        // An element whose class cannot be copied has no copy to hold: it is left out.
        if (pCopy != nullptr)
        {
            pArray->addObject(pCopy);
            // addObject retained the copy; this release drops copy()'s own hold, leaving the new
            // array as the only owner.
            pCopy->release();
        }
    }
    return pArray;
}

void KLArray::acceptVisitor(KLDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace kiln
