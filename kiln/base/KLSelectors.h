#pragma once
// Member-function callbacks: a target object plus a pointer to a member function of the
// target's class, stored in the form of the root class and called on the target.

#include "kiln/base/KLObject.h"

namespace kiln
{

// A scheduled callback, called with the elapsed time in seconds. Two selectors are the same
// when they name the same member function.
typedef void (KLObject::*SEL_SCHEDULE)(float);

} // namespace kiln

// Turns `&Class::member` of any KLObject class into a SEL_SCHEDULE.
#define schedule_selector(_SELECTOR) static_cast<kiln::SEL_SCHEDULE>(&_SELECTOR)
