#pragma once
// Actions that do their whole work in one update and are done at once. Starting one only binds
// its target; its first step updates it with 1. KLCallFunc calls a member function of an
// object it keeps alive, which is how timed sequences report that they have reached a point.

#include "kiln/actions/KLAction.h"
#include "kiln/base/KLLifeRef.h"

namespace kiln
{

// A call-function callback: a member function without arguments of the target's class.
typedef void (KLObject::*SEL_CallFunc)();

class KLActionInstant : public KLFiniteTimeAction
{
public:
    KLActionInstant();
    ~KLActionInstant() override;

    KLObject* copyWithZone(KLZone* pZone) override;
    void update(float t) override;
    bool isDone() override;
    // Updates with 1, whatever the delta time.
    void step(float dt) override;
    // An autoreleased copy: doing it again is its own undo.
    KLFiniteTimeAction* reverse() override;
};

class KLCallFunc : public KLActionInstant
{
public:
    KLCallFunc();
    // Lets go of the selector target, if it still exists.
    ~KLCallFunc() override;

    // Calls `selector` on `target` each time it is updated; retains the target until the
    // action is destroyed, also after it has run. A target kept by value goes with its owner
    // whatever its count; the action lets go of it only if it still exists.
    static KLCallFunc* create(KLObject* target, SEL_CallFunc selector);

    KLObject* copyWithZone(KLZone* pZone) override;
    // Runs the call, whatever the progress.
    void update(float t) override;

    // Retains the new target before releasing the previous one, so passing the held target
    // again leaves its count unchanged.
    virtual bool initWithTarget(KLObject* target);
    // Calls the selector when both the selector and its target are set.
    virtual void execute();

protected:
    KLLifeHold m_selectorTarget;
    // Script-engine handler; 0 = none. Nothing in this system sets one.
    int m_nScriptHandler;
    SEL_CallFunc m_pCallFunc;
};

} // namespace kiln

// Turns `&Class::member` of any KLObject class into a SEL_CallFunc.
#ifndef callfunc_selector
#define callfunc_selector(_SELECTOR) static_cast<kiln::SEL_CallFunc>(&_SELECTOR)
#endif
