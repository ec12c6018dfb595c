#pragma once
// A keypad delegate's registration with the keypad dispatcher; it keeps the delegate alive.

#include "kiln/base/KLLifeRef.h"
#include "kiln/base/KLObject.h"

namespace kiln
{

class KLKeypadDelegate;

class KLKeypadHandler : public KLObject
{
public:
    KLKeypadHandler();
    ~KLKeypadHandler() override;

    // Autoreleased; null when the delegate cannot be registered.
    static KLKeypadHandler* handlerWithDelegate(KLKeypadDelegate* pDelegate);

    // Fails for a null delegate and for one that is not a KLObject, which could not be kept alive.
    virtual bool initWithDelegate(KLKeypadDelegate* pDelegate);

    KLKeypadDelegate* getDelegate() const { return m_pDelegate; }

protected:
    KLKeypadDelegate* m_pDelegate;
    // The delegate's KLObject side.
    KLLifeHold m_delegateHold;

private:
    KLKeypadHandler(const KLKeypadHandler&) = delete;
    KLKeypadHandler& operator=(const KLKeypadHandler&) = delete;
};

} // namespace kiln
