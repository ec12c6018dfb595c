#pragma once
// The platform accelerometer as the engine's platform layer sees it: a shared source of
// samples with one delegate and an update interval. This system has no sensor to read; the
// shared instance is the UDP simulator (AccelerometerSimulation).

#include "kiln/base/KLDelegateRef.h"

namespace kiln
{

// One sample of the platform accelerometer, raw (not turned to the interface orientation).
class UIAcceleration
{
public:
    double timestamp() const { return m_timestamp; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }

protected:
    double m_timestamp = 0.0;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

class UIAccelerometer;

class UIAccelerometerDelegate : public KLTrackedDelegate
{
public:
    // accelerometer:didAccelerate:, called on the main thread.
    virtual void accelerometer(UIAccelerometer* accelerometer, UIAcceleration* acceleration) = 0;

protected:
    ~UIAccelerometerDelegate() = default;
};

class UIAccelerometer
{
public:
    // The shared platform accelerometer. Created on the first call, which must come from the
    // main thread; never destroyed.
    static UIAccelerometer* sharedAccelerometer();

    virtual ~UIAccelerometer() = default;

    // The receiver of samples (null: samples go nowhere); not retained, and forgotten when it
    // goes.
    void setDelegate(UIAccelerometerDelegate* delegate) { m_delegate = delegate; }
    UIAccelerometerDelegate* delegate() const { return m_delegate.get(); }

    // Stored only: a source may deliver at its own pace.
    void setUpdateInterval(double interval) { m_updateInterval = interval; }
    double updateInterval() const { return m_updateInterval; }

protected:
    // The receiver, held for one delivery.
    KLDelegateRef<UIAccelerometerDelegate>::Hold holdDelegate() const { return m_delegate.hold(); }

private:
    KLDelegateRef<UIAccelerometerDelegate> m_delegate;
    double m_updateInterval = 0.0;
};

} // namespace kiln
