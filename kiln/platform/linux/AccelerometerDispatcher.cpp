/*
 * Lazily creates one dispatcher that registers itself as the shared platform accelerometer's
 * delegate. For each sample it copies the values into an owned acceleration record and swaps or
 * negates x and y by the status bar orientation. It then passes that same record to the engine
 * delegate.
 */
#include "kiln/platform/linux/AccelerometerDispatcher.h"

#include "kiln/platform/linux/StatusBarOrientation.h"

namespace kiln
{

namespace
{
AccelerometerDispatcher* s_sharedDispatcher = nullptr;
} // namespace

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather()
{
    if (!s_sharedDispatcher)
        s_sharedDispatcher = new AccelerometerDispatcher();
    return s_sharedDispatcher;
}

AccelerometerDispatcher::AccelerometerDispatcher() : acceleration_(new KLAcceleration{0.0, 0.0, 0.0, 0.0}) {}

AccelerometerDispatcher::~AccelerometerDispatcher()
{
    // Clearing the shared pointer lets a later sharedAccelerometerDispather call create a fresh
    // instance rather than return a destroyed one.
    if (s_sharedDispatcher == this)
        s_sharedDispatcher = nullptr;
    delegate_ = nullptr;
    delete acceleration_;
    acceleration_ = nullptr;
}

void AccelerometerDispatcher::addDelegate(KLAccelerometerDelegate* delegate)
{
    delegate_ = delegate;
    // Registering null for a null delegate stops samples reaching this dispatcher.
    UIAccelerometer::sharedAccelerometer()->setDelegate(delegate ? this : nullptr);
}

void AccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    UIAccelerometer::sharedAccelerometer()->setUpdateInterval(static_cast<double>(interval));
}

void AccelerometerDispatcher::accelerometer(UIAccelerometer* accelerometer, UIAcceleration* acceleration)
{
    (void)accelerometer;
    const auto delegate = delegate_.hold();
    // The sample is dropped when the held delegate tests false, meaning none is set or it has
    // gone.
    if (!delegate || !acceleration)
        return;

    acceleration_->x = acceleration->x();
    acceleration_->y = acceleration->y();
    acceleration_->z = acceleration->z();
    acceleration_->timestamp = acceleration->timestamp();

    // x is saved because every turned case overwrites it before y needs it. Example: raw x 1, y 2
    // in landscape right gives x -2, y 1.
    const double t = acceleration_->x;
    switch (statusBarOrientation())
    {
    case UIInterfaceOrientationPortraitUpsideDown:
        acceleration_->x = -acceleration_->y;
        acceleration_->y = -t;
        break;
    case UIInterfaceOrientationLandscapeRight:
        acceleration_->x = -acceleration_->y;
        acceleration_->y = t;
        break;
    case UIInterfaceOrientationLandscapeLeft:
        acceleration_->x = acceleration_->y;
        acceleration_->y = -t;
        break;
    // Portrait and any other orientation pass x and y unchanged.
    default:
        break;
    }

    // The same record goes out with every sample, so a delegate that keeps the pointer sees later
    // samples overwrite it.
    delegate->didAccelerate(acceleration_);
}

} // namespace kiln
