#pragma once
// Holds an object for the length of a scope: a member that calls out (a listener, a child's
// update, a delegate) may have the object let go meanwhile, and the object must stay whole until
// the member is done. Null holds nothing.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLObjectHold
{
public:
    explicit KLObjectHold(KLObject* object) : m_pObject(object)
    {
        if (m_pObject != nullptr)
        {
            m_pObject->retain();
        }
    }
    ~KLObjectHold()
    {
        if (m_pObject != nullptr)
        {
            m_pObject->release();
        }
    }
    KLObjectHold(const KLObjectHold&) = delete;
    KLObjectHold& operator=(const KLObjectHold&) = delete;

private:
    KLObject* m_pObject;
};

} // namespace kiln
