/*
 * Keeps no state of its own: each call passes the delegate, the delegate lookup or the sampling
 * interval straight to the shared accelerometer dispatcher.
 */
#include "kiln/platform/KLAccelerometer.h"

#include "kiln/platform/linux/AccelerometerDispatcher.h"

namespace kiln
{

void KLAccelerometer::setDelegate(KLAccelerometerDelegate* pDelegate)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->addDelegate(pDelegate);
}

KLAccelerometerDelegate* KLAccelerometer::getDelegate() const
{
    return AccelerometerDispatcher::sharedAccelerometerDispather()->getDelegate_();
}

void KLAccelerometer::setAccelerometerInterval(float interval)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

} // namespace kiln
