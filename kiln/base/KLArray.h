#pragma once
// Ordered containers of object pointers. klArray is raw, retaining storage; klCArray holds
// plain pointers without reference counting; KLArray is the reference-counted array object.
// Indices are not range-checked on reads: an index at or past the count is a caller error.

#include "kiln/base/KLLifeRef.h"
#include "kiln/base/KLObject.h"

namespace kiln
{

// Returned by the index lookups when nothing is found.
constexpr unsigned int KL_INVALID_INDEX = 0xFFFFFFFFu;

// Every element holds one reference to its object.
struct klArray
{
    unsigned int count;    // elements in use
    unsigned int capacity; // slots allocated, never below 1
    KLObject** items;      // zero-filled when first allocated
    // Counts every addition, removal and reordering, so that a walk that calls out can tell whether the call
    // changed the array. Code that writes the items itself counts its change.
    unsigned int changes;
};

klArray* klArrayNew(unsigned int capacity);
void klArrayFree(klArray*& arr);
void klArrayDoubleCapacity(klArray* arr);
void klArrayEnsureExtraCapacity(klArray* arr, unsigned int extra);
unsigned int klArrayGetIndexOfObject(klArray* arr, KLObject* object);
bool klArrayContainsObject(klArray* arr, KLObject* object);
// Appends without growing: the caller guarantees a free slot.
void klArrayAppendObject(klArray* arr, KLObject* object);
void klArrayAppendObjectWithResize(klArray* arr, KLObject* object);
void klArrayInsertObjectAtIndex(klArray* arr, KLObject* object, unsigned int index);
void klArrayRemoveObjectAtIndex(klArray* arr, unsigned int index, bool bReleaseObj = true);
void klArrayRemoveObject(klArray* arr, KLObject* object, bool bReleaseObj = true);
void klArrayRemoveAllObjects(klArray* arr);

// Plain pointers, no reference counting. Invariant: count < capacity.
struct klCArray
{
    unsigned int count;
    unsigned int capacity;
    void** items;
};

klCArray* klCArrayNew(unsigned int capacity);
void klCArrayFree(klCArray* arr);
void klCArrayRemoveAllValues(klCArray* arr);
bool klCArrayContainsValue(klCArray* arr, void* value);
void klCArrayInsertValueAtIndex(klCArray* arr, void* value, unsigned int index);
void klCArrayAppendValue(klCArray* arr, void* value);
void klCArrayRemoveValueAtIndex(klCArray* arr, unsigned int index);
void klCArrayRemoveValue(klCArray* arr, void* value);

class KLArray : public KLObject
{
public:
    // The storage, owned by the array. Public so that the iteration macros and the
    // engine's tables can walk it without call overhead.
    klArray* m_pData;

    KLArray();
    ~KLArray() override;

    static KLArray* create();
    static KLArray* createWithCapacity(unsigned int capacity);
    // A deep copy of the other array, autoreleased.
    static KLArray* createWithArray(KLArray* otherArray);

    // Releases the elements and starts over with fresh storage.
    bool init();
    bool initWithCapacity(unsigned int capacity);

    unsigned int count() const { return m_pData->count; }
    unsigned int capacity() const { return m_pData->capacity; }
    KLObject* objectAtIndex(unsigned int index) const { return m_pData->items[index]; }
    KLObject* lastObject() const;
    unsigned int indexOfObject(KLObject* object) const;
    bool containsObject(KLObject* object) const;

    void addObject(KLObject* object);
    void insertObject(KLObject* object, unsigned int index);
    void removeObject(KLObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    void replaceObjectAtIndex(unsigned int index, KLObject* object);
    void removeAllObjects();

    KLObject* copyWithZone(KLZone* pZone) override;
    void acceptVisitor(KLDataVisitor& visitor) override;

private:
    KLArray(const KLArray&) = delete;
    KLArray& operator=(const KLArray&) = delete;
};

// Used by the iteration macros; a null array has no elements.
inline unsigned int klArrayCountOf(const KLArray* arr)
{
    return arr != nullptr ? arr->m_pData->count : 0;
}

inline KLObject* klArrayItemOf(const KLArray* arr, unsigned int index)
{
    return arr->m_pData->items[index];
}

// Numbers the walks that mark what they reach (the node's visit and the walks below), over all of them, so that an
// element carries the pass of the walk that last reached it wherever it has gone since; 0 is no pass. After 2^32
// walks a pass comes round again: an element left out of every walk of its kind for that long, whose old mark
// happens to equal the pass that reaches it again, misses that one call.
unsigned int klArrayNextWalkPass();

// The first element whose mark is not `pass`, or the count.
template <class MarkOf> unsigned int klArrayFirstUnmarked(KLArray* arr, unsigned int pass, MarkOf markOf)
{
    const unsigned int count = arr->count();
    unsigned int i = 0;
    while (i < count && markOf(arr->objectAtIndex(i)) == pass)
    {
        ++i;
    }
    return i;
}

// Calls `visit` with each element that is still in the array when its turn comes, once, front to back, until
// `visit` returns false. The walk marks each element before calling it with its own pass, in the field
// `markOf(element)` answers (a reference); after a call that changed the array (or a release that did) it goes on
// at the first element not yet marked. So a call may remove, add or move any element, itself included: none still
// there is skipped or called twice, and elements added meanwhile are called in the same walk. The array is held
// for the whole walk and each element for its call. The field must serve no other walk that may run over the same
// elements during a call, or that walk's marks would overwrite this one's.
template <class MarkOf, class Visit> void klArrayForEachOnce(KLArray* arr, MarkOf markOf, Visit visit)
{
    if (arr == nullptr)
    {
        return;
    }
    const unsigned int pass = klArrayNextWalkPass();
    arr->retain();
    bool goOn = true;
    unsigned int index = 0;
    while (goOn && index < arr->count())
    {
        KLObject* element = arr->objectAtIndex(index);
        if (markOf(element) == pass)
        {
            ++index;
            continue;
        }
        markOf(element) = pass;
        const unsigned int changes = arr->m_pData->changes;
        element->retain();
        goOn = visit(element);
        element->release();
        index = arr->m_pData->changes == changes ? index + 1 : klArrayFirstUnmarked(arr, pass, markOf);
    }
    arr->release();
}

// Where `expected` stands now that a call may have changed the array: at `index` while it
// still stands there, else wherever it moved, else KL_INVALID_INDEX.
inline unsigned int klArrayIndexNear(const KLArray* arr, unsigned int index, KLObject* expected)
{
    return index < arr->count() && arr->objectAtIndex(index) == expected ? index : arr->indexOfObject(expected);
}

// Calls `visit` with each element in turn until `visit` returns false. The array is held for the
// whole walk (a call may let it go), and each call holds its element and the one after it: the
// call may remove or free any element, itself included, and the walk goes on at the element that
// followed it, wherever that now stands; elements appended meanwhile come after. The holds let go
// only of an element that still exists: one kept by value by an owner the call closed went with
// it. A call that removes that element too, or moves elements, can still have it skip or repeat
// one: a list whose elements can carry a mark walks with klArrayForEachOnce instead.
template <class Visit> void klArrayForEachHeld(KLArray* arr, Visit visit)
{
    if (arr == nullptr)
    {
        return;
    }
    arr->retain();
    bool goOn = true;
    unsigned int index = 0;
    while (goOn && index < arr->count())
    {
        KLObject* element = arr->objectAtIndex(index);
        KLObject* next = index + 1 < arr->count() ? arr->objectAtIndex(index + 1) : nullptr;
        const KLLifeHold heldElement(element);
        if (next == nullptr)
        {
            goOn = visit(element);
            const unsigned int at = klArrayIndexNear(arr, index, element);
            index = at != KL_INVALID_INDEX ? at + 1 : index;
        }
        else
        {
            const KLLifeHold heldNext(next);
            goOn = visit(element);
            const unsigned int at = klArrayIndexNear(arr, index + 1, next);
            index = at != KL_INVALID_INDEX ? at : index + 1;
        }
    }
    arr->release();
}

} // namespace kiln

#define KL_FOREACH_CONCAT_(a, b) a##b
#define KL_FOREACH_CONCAT(a, b) KL_FOREACH_CONCAT_(a, b)

// Walks an array front to back, stopping at the first null slot; `obj_` is a KLObject*
// variable of the caller. The count is read on every step, so elements appended during the
// walk are visited and a shrinking array ends the walk early instead of reading stale slots.
#define KLARRAY_FOREACH(arr_, obj_)                                                                                    \
    for (unsigned int KL_FOREACH_CONCAT(klForeachIndex_, __LINE__) = 0;                                                \
         KL_FOREACH_CONCAT(klForeachIndex_, __LINE__) < kiln::klArrayCountOf(arr_) &&                                  \
         ((obj_) = kiln::klArrayItemOf((arr_), KL_FOREACH_CONCAT(klForeachIndex_, __LINE__))) != nullptr;              \
         ++KL_FOREACH_CONCAT(klForeachIndex_, __LINE__))

// Walks an array back to front, stopping at the first null slot. Removing the visited
// element during the walk is safe.
#define KLARRAY_FOREACH_REVERSE(arr_, obj_)                                                                            \
    for (unsigned int KL_FOREACH_CONCAT(klForeachIndex_, __LINE__) = kiln::klArrayCountOf(arr_);                       \
         KL_FOREACH_CONCAT(klForeachIndex_, __LINE__)-- > 0 &&                                                         \
         KL_FOREACH_CONCAT(klForeachIndex_, __LINE__) < kiln::klArrayCountOf(arr_) &&                                  \
         ((obj_) = kiln::klArrayItemOf((arr_), KL_FOREACH_CONCAT(klForeachIndex_, __LINE__))) != nullptr;)
