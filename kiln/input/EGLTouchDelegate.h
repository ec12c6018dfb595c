#pragma once
// The receiver of the touch sets that the GL view produces from the platform's raw touches.

#include "kiln/base/KLTrackedDelegate.h"

namespace kiln
{

class KLSet;
// Platform event details; never defined in this system, the view always passes null.
class KLEvent;

class EGLTouchDelegate : public KLTrackedDelegate
{
public:
    virtual void touchesBegan(KLSet* touches, KLEvent* pEvent) = 0;
    virtual void touchesMoved(KLSet* touches, KLEvent* pEvent) = 0;
    virtual void touchesEnded(KLSet* touches, KLEvent* pEvent) = 0;
    virtual void touchesCancelled(KLSet* touches, KLEvent* pEvent) = 0;

    virtual ~EGLTouchDelegate() {}
};

} // namespace kiln
