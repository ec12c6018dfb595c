#pragma once
// What an object implements to be served by the touch dispatcher. A targeted registration uses
// the one-touch callbacks (answering true to klTouchBegan claims the touch), a standard
// registration the set callbacks. Every default does nothing.
// An object registered with the dispatcher must also be a KLObject: its handler keeps it alive.

namespace kiln
{

class KLTouch;
class KLSet;
class KLEvent;

class KLTouchDelegate
{
public:
    virtual ~KLTouchDelegate() {}

    virtual bool klTouchBegan(KLTouch* /*pTouch*/, KLEvent* /*pEvent*/) { return false; }
    virtual void klTouchMoved(KLTouch* /*pTouch*/, KLEvent* /*pEvent*/) {}
    virtual void klTouchEnded(KLTouch* /*pTouch*/, KLEvent* /*pEvent*/) {}
    virtual void klTouchCancelled(KLTouch* /*pTouch*/, KLEvent* /*pEvent*/) {}

    virtual void klTouchesBegan(KLSet* /*pTouches*/, KLEvent* /*pEvent*/) {}
    virtual void klTouchesMoved(KLSet* /*pTouches*/, KLEvent* /*pEvent*/) {}
    virtual void klTouchesEnded(KLSet* /*pTouches*/, KLEvent* /*pEvent*/) {}
    virtual void klTouchesCancelled(KLSet* /*pTouches*/, KLEvent* /*pEvent*/) {}
};

} // namespace kiln
