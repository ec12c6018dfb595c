#pragma once
// The engine's front to the platform accelerometer, created and owned by the director. It
// names the one delegate that receives acceleration samples and passes on the update
// interval; the platform layer does the rest. The first call starts the platform source.

#include "kiln/input/KLAccelerometerDelegate.h"

namespace kiln
{

class KLAccelerometer
{
public:
    KLAccelerometer() {}
    ~KLAccelerometer() {}

    // The single receiver of samples; null stops the delivery. Not retained, and forgotten
    // when it goes.
    void setDelegate(KLAccelerometerDelegate* pDelegate);
    // The receiver set last, or null (also once the receiver set last has gone). An object
    // going away clears the delegate only when it is this one, so that it takes no other
    // object's place.
    KLAccelerometerDelegate* getDelegate() const;
    // Seconds between samples, passed to the platform source.
    void setAccelerometerInterval(float interval);
};

} // namespace kiln
