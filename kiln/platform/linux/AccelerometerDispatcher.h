#pragma once
// Receives the platform accelerometer's samples on the main thread, copies each into the
// engine's acceleration record, turns x and y to the interface orientation and hands the
// record to the engine's delegate.

#include "kiln/base/KLDelegateRef.h"
#include "kiln/input/KLAccelerometerDelegate.h"
#include "kiln/platform/linux/UIAccelerometer.h"

namespace kiln
{

class AccelerometerDispatcher : public UIAccelerometerDelegate
{
public:
    // The single instance, created on first use (main thread only) and kept until the
    // process ends.
    static AccelerometerDispatcher* sharedAccelerometerDispather();

    AccelerometerDispatcher();
    virtual ~AccelerometerDispatcher();
    AccelerometerDispatcher(const AccelerometerDispatcher&) = delete;
    AccelerometerDispatcher& operator=(const AccelerometerDispatcher&) = delete;

    // Makes the delegate the receiver of samples (null: none), not retained, and forgotten when
    // it goes. Always fetches the shared platform accelerometer, so the first call starts it even
    // with null.
    void addDelegate(KLAccelerometerDelegate* delegate);
    void setAccelerometerInterval(float interval);

    void accelerometer(UIAccelerometer* accelerometer, UIAcceleration* acceleration) override;

    // Null once the delegate has gone.
    KLAccelerometerDelegate* getDelegate_() const { return delegate_.get(); }
    void setDelegate_(KLAccelerometerDelegate* delegate) { delegate_ = delegate; }
    KLAcceleration* getAcceleration_() const { return acceleration_; }
    void setAcceleration_(KLAcceleration* acceleration) { acceleration_ = acceleration; }

private:
    KLDelegateRef<KLAccelerometerDelegate> delegate_;
    KLAcceleration* acceleration_ = nullptr;
};

} // namespace kiln
