#pragma once
// The elements of an array as they stand, each held until the copy goes: a walk over the copy
// that calls out is untouched by whatever the calls add to, remove from or free in the array.
// The walk asks of each element whether it still belongs before calling it. The copy allocates,
// so it serves walks that do not run every frame (a node entering or leaving, a touch beginning).

#include "kiln/base/KLArray.h"

#include <vector>

namespace kiln
{

template <class T> class KLArrayHeldCopy
{
public:
    explicit KLArrayHeldCopy(const KLArray* arr)
    {
        const unsigned int count = klArrayCountOf(arr);
        m_items.reserve(count);
        for (unsigned int i = 0; i < count; ++i)
        {
            KLObject* object = klArrayItemOf(arr, i);
            object->retain();
            m_items.push_back(static_cast<T*>(object));
        }
    }
    ~KLArrayHeldCopy()
    {
        for (T* item : m_items)
        {
            item->release();
        }
    }
    KLArrayHeldCopy(const KLArrayHeldCopy&) = delete;
    KLArrayHeldCopy& operator=(const KLArrayHeldCopy&) = delete;

    const std::vector<T*>& items() const { return m_items; }

private:
    std::vector<T*> m_items;
};

} // namespace kiln
