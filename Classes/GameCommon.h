#pragma once
// Declarations the game's screens share: a target object bound to a callback.

#include "kiln/base/KLObject.h"

typedef void (kiln::KLObject::*SEL_cxdNotify)(const kiln::KLObject*, int);

// The target is not retained.
struct cxdNotifier
{
    cxdNotifier(kiln::KLObject* target, SEL_cxdNotify callback) : target(target), callback(callback) {}

    kiln::KLObject* target;
    SEL_cxdNotify callback;
};
