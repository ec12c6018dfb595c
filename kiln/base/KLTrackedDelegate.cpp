/*
 * Keeps a delegate's lazily made life record, and on destruction marks it dead and drops the
 * delegate's share.
 */
#include "kiln/base/KLTrackedDelegate.h"

namespace kiln
{

KLObjectLife* KLTrackedDelegate::delegateLife()
{
    if (m_pLife == nullptr)
    {
        m_pLife = new KLObjectLife{1, true};
    }
    return m_pLife;
}

KLTrackedDelegate::~KLTrackedDelegate()
{
    if (m_pLife != nullptr)
    {
        m_pLife->bAlive = false;
        KLObjectLife::drop(m_pLife);
    }
}

} // namespace kiln
