#pragma once
// What the engine receives from the accelerometer: one acceleration sample, and the
// interface of its single receiver (a layer with its accelerometer switch on).

#include "kiln/base/KLTrackedDelegate.h"

namespace kiln
{

// One acceleration sample in the units of its source. x and y are already turned to the
// interface orientation; z never is.
struct KLAcceleration
{
    double x;
    double y;
    double z;
    double timestamp;
};

class KLAccelerometerDelegate : public KLTrackedDelegate
{
public:
    // Called on the main thread. The record belongs to the sender and is overwritten by the
    // next sample: copy what must outlive the call.
    virtual void didAccelerate(KLAcceleration* pAccelerationValue) { (void)pAccelerationValue; }

protected:
    // Registrations never delete through this interface.
    ~KLAccelerometerDelegate() = default;
};

} // namespace kiln
