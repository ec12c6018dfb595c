#pragma once
// The accelerometer this system uses in place of a device sensor. Text datagrams arriving on
// a UDP port ("name,timestamp,x,y,z") become samples for the platform delegate. A thread of
// its own only receives and queues; parsing and delivery run on the main thread, which takes
// the queue with drainPending() (the frame pump does so once per frame).
//
// The socket listens on the loopback address unless ORLUNE_ACCEL_BIND_ALL=1 is set in the
// environment: any host that can reach the port can feed samples into the engine.

#include "kiln/input/KLAccelerometerDelegate.h"
#include "kiln/platform/linux/UIAccelerometer.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kiln
{

// The simulator's sample, re-initialised with every datagram.
class UIAccelerationSimulation : public UIAcceleration
{
public:
    UIAccelerationSimulation* initWithTimestamp(double timestamp, double x, double y, double z);
};

// Reads one datagram into a raw sample (x and y not turned). Only the first 1024 bytes count,
// and the text ends at the first zero byte. Text that is not well-formed UTF-8 gives four
// zeros. Otherwise the text is split at every ","; fewer than five fields give no sample.
// Fields 1 to 4 are read as decimal numbers into timestamp, x, y and z (leading white space
// skipped; a field that does not begin with a number reads as 0); field 0 and the fields
// after field 4 are ignored. The process locale plays no part.
std::optional<KLAcceleration> parseAccelerometerDatagram(const char* data, std::size_t size);

class AccelerometerSimulation : public UIAccelerometer
{
public:
    static constexpr unsigned short kDefaultPort = 10552;
    static constexpr std::size_t kMaxDatagramSize = 1024;
    // Datagrams waiting for the main thread beyond this are dropped, so a sender cannot grow
    // the queue without bound while the main thread is busy or not draining.
    static constexpr std::size_t kMaxPendingDatagrams = 256;
    // After a failing wait or receive the thread pauses this long before it tries again.
    static constexpr int kFailurePauseMs = 100;

    enum class BindScope
    {
        Loopback,
        AllInterfaces,
    };

    // The shared simulator, created and started on the first call (from the main thread, which
    // becomes the thread samples are delivered on); never destroyed.
    static AccelerometerSimulation* getAccelerometer();
    // The port the shared simulator binds (10552 unless set; 0 takes any free port). Takes
    // effect only before the shared simulator exists.
    static void setDefaultPort(unsigned short port);
    // AllInterfaces when the environment holds ORLUNE_ACCEL_BIND_ALL=1, else Loopback.
    static BindScope defaultBindScope();
    // Delivers what the shared simulator has queued; does nothing while none exists.
    static void drainSharedPending();

    AccelerometerSimulation(unsigned short port, BindScope scope);
    // Stops the receiving thread and closes the socket.
    ~AccelerometerSimulation() override;
    AccelerometerSimulation(const AccelerometerSimulation&) = delete;
    AccelerometerSimulation& operator=(const AccelerometerSimulation&) = delete;

    // Takes the calling thread as the delivery thread, then starts receiving.
    AccelerometerSimulation* initialize();

    // Binds the socket and starts the receiving thread (setting up the delivery thread first
    // if that has not happened yet). False, with nothing running, when the
    // socket cannot be created or bound (no datagram then ever arrives). True when running.
    bool start();
    // Wakes the receiving thread, waits for it to end and closes the socket. Datagrams already
    // queued stay queued.
    void stop();
    bool isReceiving() const { return m_thread.joinable(); }
    // The port actually bound (useful when 0 was asked for); 0 while not receiving.
    unsigned short boundPort() const { return m_boundPort; }
    int getUdpSocket() const { return m_udpSocket; }

    // Records the calling thread as the one samples are delivered on; the first call counts.
    void setUpThreadingSupport();
    // One received datagram. From any thread but the delivery thread it is queued (dropped
    // when the queue is full); on the delivery thread it is parsed and delivered at once.
    void processNotification(std::string datagram);
    // Delivers the queued datagrams in arrival order. The lock is not held while a sample is
    // delivered, so the receiving thread keeps queueing meanwhile.
    void drainPending();
    // Datagrams waiting for the delivery thread.
    std::size_t pendingCount();
    // How many waits and receives on the socket have failed so far; each failure is followed by
    // a pause of kFailurePauseMs, so a broken socket cannot keep the receiving thread busy.
    unsigned int socketFailures() const { return m_socketFailures.load(); }

private:
    void threadLoop();
    void deliver(const std::string& datagram);
    // Sleeps up to timeoutMs, ending early when stop() is called; true when it was.
    bool waitForStop(int timeoutMs);
    // Counts a failed wait or receive and sleeps the back-off; true when stop() was called.
    bool pauseAfterFailure();

    unsigned short m_port;
    BindScope m_scope;
    unsigned short m_boundPort = 0;

    int m_udpSocket = -1;
    std::thread m_thread;
    int m_stopPipe[2] = {-1, -1};
    UIAccelerationSimulation m_accObject;

    bool m_threadingReady = false;
    std::thread::id m_notificationThread;
    std::mutex m_notificationLock;
    std::deque<std::string> m_notifications;
    std::atomic<unsigned int> m_socketFailures{0};
};

} // namespace kiln
