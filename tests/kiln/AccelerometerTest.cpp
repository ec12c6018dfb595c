/*
 * Exercises the simulated accelerometer two ways: through the engine's KLAccelerometer, which
 * shares one simulator, and directly on private AccelerometerSimulation instances bound to free
 * loopback ports. Samples travel as comma-separated text datagrams sent with sendDatagram. A
 * receiving thread queues them, and they reach a delegate only when the test thread drains the
 * queue, so every check polls with drainUntil. The chain fixture resets the default port and the
 * global status bar orientation around each test, because the shared simulator and the orientation
 * outlive any single test.
 */
#include "kiln/platform/KLAccelerometer.h"
#include "kiln/platform/linux/AccelerometerSimulation.h"
#include "kiln/platform/linux/StatusBarOrientation.h"
#include "tests/common/DatagramTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using kiln::AccelerometerSimulation;
using kiln::KLAcceleration;

namespace
{

using BindScope = AccelerometerSimulation::BindScope;

using kiln::test::sendDatagram;

// Runs drain until done() holds, for at most five seconds.
bool drainUntil(const std::function<void()>& drain, const std::function<bool()>& done)
{
    // The deadline is fixed before the first drain, so slow drains count against the five seconds.
    // On timeout the function returns false and the caller's ASSERT fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // drain runs before done() is checked, so a sample that is already queued is delivered and
        // seen on the first pass, with no sleep.
        drain();
        if (done())
            return true;
        // The short pause lets the receiving thread queue datagrams between polls instead of the
        // loop spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The engine's side: what a layer would see.
struct EngineRecorder : kiln::KLAccelerometerDelegate
{
    // Copies the pointed-to sample and records the calling thread, so a test can check that
    // delivery happens on the thread that drained.
    void didAccelerate(KLAcceleration* value) override
    {
        samples.push_back(*value);
        threads.push_back(std::this_thread::get_id());
    }
    // Matches by exact timestamp. Tests give each datagram a distinct whole-number timestamp, so
    // equality on doubles is reliable.
    bool has(double timestamp) const
    {
        for (const KLAcceleration& sample : samples)
            if (sample.timestamp == timestamp)
                return true;
        return false;
    }
    std::vector<KLAcceleration> samples;
    std::vector<std::thread::id> threads;
};

// The platform side: raw samples as the simulator gives them.
struct RawRecorder : kiln::UIAccelerometerDelegate
{
    // Reorders the platform sample into KLAcceleration's field order (x, y, z, timestamp), which
    // the expected values in the parsing test follow.
    void accelerometer(kiln::UIAccelerometer*, kiln::UIAcceleration* a) override
    {
        samples.push_back({a->x(), a->y(), a->z(), a->timestamp()});
    }
    std::vector<KLAcceleration> samples;
};

// Compares with exact equality, so expected values must be the very doubles that the datagram text
// parses to.
void expectSample(const KLAcceleration& actual, double timestamp, double x, double y, double z)
{
    EXPECT_EQ(actual.timestamp, timestamp);
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
}

// Through the engine's front: the shared simulator, on a free loopback port.
class AccelerometerChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 asks the system for any free port, which boundPort then reports.
        AccelerometerSimulation::setDefaultPort(0);
        // Orientation is global state, so each test starts in portrait.
        kiln::setStatusBarOrientation(kiln::UIInterfaceOrientationPortrait);
    }
    void TearDown() override
    {
        // Detaching before draining means no queued sample can reach a recorder that lived on the
        // finished test's stack.
        accelerometer.setDelegate(nullptr);
        AccelerometerSimulation::drainSharedPending();
        // Restores portrait so a later test does not inherit the last orientation a case set.
        kiln::setStatusBarOrientation(kiln::UIInterfaceOrientationPortrait);
    }
    static AccelerometerSimulation* shared() { return AccelerometerSimulation::getAccelerometer(); }

    kiln::KLAccelerometer accelerometer;
};

// Setting even a null delegate starts the shared receiver. An interval set on the engine side then
// shows up on the platform accelerometer.
TEST_F(AccelerometerChainTest, NullDelegateFirstStartsReceiverAndIntervalIsPassedOn)
{
    accelerometer.setDelegate(nullptr);
    ASSERT_TRUE(shared()->isReceiving());
    EXPECT_NE(shared()->boundPort(), 0);

    accelerometer.setAccelerometerInterval(0.25f);
    // 0.25 is exact in both float and double, so the float-to-double hand-off can be compared with
    // EXPECT_EQ.
    EXPECT_EQ(kiln::UIAccelerometer::sharedAccelerometer()->updateInterval(), 0.25);
}

TEST_F(AccelerometerChainTest, DatagramReachesDelegateOnMainThreadTurnedToOrientation)
{
    EngineRecorder recorder;
    accelerometer.setDelegate(&recorder);
    const unsigned short port = shared()->boundPort();
    ASSERT_NE(port, 0);

    // The datagram is always x,T,2,3,4 with a distinct time stamp T.
    struct Case
    {
        int orientation;
        double x, y;
    };
    // Each case gives the expected x and y after the raw (2, 3) is turned for that orientation,
    // while z stays 4. For example, upside down expects (-3, -2) and landscape left expects (3,
    // -2). The values 0 and 7 expect the raw (2, 3), as portrait does.
    const Case cases[] = {
        {kiln::UIInterfaceOrientationPortrait, 2, 3},
        {kiln::UIInterfaceOrientationPortraitUpsideDown, -3, -2},
        {kiln::UIInterfaceOrientationLandscapeRight, -3, 2},
        {kiln::UIInterfaceOrientationLandscapeLeft, 3, -2},
        {0, 2, 3},
        {7, 2, 3},
    };
    // Timestamps run 101, 102, … one per case, so recorder.has finds this case's sample and not an
    // earlier one.
    double timestamp = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        kiln::setStatusBarOrientation(c.orientation);
        timestamp += 1;
        sendDatagram(port, "x," + std::to_string(static_cast<int>(timestamp)) + ",2,3,4");
        ASSERT_TRUE(drainUntil(AccelerometerSimulation::drainSharedPending, [&] { return recorder.has(timestamp); }));
        expectSample(recorder.samples.back(), timestamp, c.x, c.y, 4);
        // Delivery must happen on the draining test thread, not on the socket thread.
        EXPECT_EQ(recorder.threads.back(), std::this_thread::get_id());
    }
}

TEST_F(AccelerometerChainTest, WithoutDelegateDatagramsAreConsumedButNotDelivered)
{
    EngineRecorder recorder;
    accelerometer.setDelegate(&recorder);
    // Attaching and then detaching leaves the shared receiver running with no delegate set.
    accelerometer.setDelegate(nullptr);
    // Clears anything queued by earlier tests, so the pending count below is exactly this
    // datagram.
    AccelerometerSimulation::drainSharedPending();
    const unsigned short port = shared()->boundPort();

    sendDatagram(port, "x,501,1,1,1");
    // Nothing drains here. The loop only waits for the receiving thread to queue the datagram,
    // which shows datagrams are queued even without a delegate.
    ASSERT_TRUE(drainUntil([] {}, [] { return shared()->pendingCount() == 1; }));
    // Draining with no delegate discards the queued sample.
    AccelerometerSimulation::drainSharedPending();
    EXPECT_EQ(shared()->pendingCount(), 0u);
    EXPECT_TRUE(recorder.samples.empty());

    // Delivery resumes with a delegate, and the consumed datagram is not replayed.
    accelerometer.setDelegate(&recorder);
    sendDatagram(port, "x,502,1,1,1");
    ASSERT_TRUE(drainUntil(AccelerometerSimulation::drainSharedPending, [&] { return recorder.has(502); }));
    // 501 was consumed by the earlier drain, so it must not reappear once a delegate is back.
    EXPECT_FALSE(recorder.has(501));
}

TEST(AccelerometerDatagramTest, DatagramsThroughTheSocketGiveTheirSamples)
{
    // A private simulator on a free loopback port, separate from the shared one.
    AccelerometerSimulation simulation(0, BindScope::Loopback);
    RawRecorder recorder;
    simulation.setDelegate(&recorder);
    // initialize returns the simulation itself, so the receiving state can be checked in one
    // expression.
    ASSERT_TRUE(simulation.initialize()->isReceiving());

    struct Case
    {
        const char* name;
        std::string bytes;
        std::optional<KLAcceleration> expected; // timestamp last, as in the record
    };
    // "x,1,2,3," is 8 bytes. Adding pad1015 and "7" makes exactly 1024 bytes, so the 7 survives.
    // pad1016 makes 1025 bytes, so the cut removes the 7 and leaves a blank last field, which
    // reads 0.
    const std::string pad1015(1015, ' ');
    const std::string pad1016(1016, ' ');
    // A record needs five fields: a name, the timestamp, then x, y and z. Fewer fields give no
    // sample, including when a zero byte or the 1024-byte cut shortens the text. A field reads its
    // leading decimal number, or 0 if it has none, and 1e999 reads as HUGE_VAL. Bytes that are not
    // well-formed UTF-8 anywhere give an all-zero sample rather than being dropped.
    const Case cases[] = {
        {"plain", "acc,12.5,0.1,-0.98,0.02", KLAcceleration{0.1, -0.98, 0.02, 12.5}},
        {"fields after the fourth ignored", "x,1,2,3,4,5,6", KLAcceleration{2, 3, 4, 1}},
        {"non-number reads 0", "x,1,abc,3,4", KLAcceleration{0, 3, 4, 1}},
        {"blanks, signs, exponents, prefixes", "x, 1e2,\t-.5,+2.,7abc", KLAcceleration{-0.5, 2, 7, 100}},
        {"hex, inf and nan are not decimal", "x,0x10,inf,nan,1e999", KLAcceleration{0, 0, HUGE_VAL, 0}},
        {"empty fields read 0", "x,,,,", KLAcceleration{0, 0, 0, 0}},
        {"four fields dropped", "x,1,2,3", std::nullopt},
        {"one field dropped", "hello", std::nullopt},
        {"zero byte ends the text", std::string("x,1,2\0,3,4", 10), std::nullopt},
        {"1024 bytes kept whole", "x,1,2,3," + pad1015 + "7", KLAcceleration{2, 3, 7, 1}},
        {"longer cut to 1024 bytes", "x,1,2,3," + pad1016 + "7", KLAcceleration{2, 3, 0, 1}},
        {"1500 bytes, fourth field past the cut", "x,1,2,3" + std::string(1490, ' ') + ",4", std::nullopt},
        {"valid multibyte UTF-8", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80,1,2,3,4", KLAcceleration{2, 3, 4, 1}},
        {"invalid UTF-8 gives zeros", "\xff,1,2,3,4", KLAcceleration{0, 0, 0, 0}},
        {"overlong form gives zeros", "\xc0\xaf,1,2,3,4", KLAcceleration{0, 0, 0, 0}},
        {"surrogate gives zeros", "x,1,2,3,4\xed\xa0\x80", KLAcceleration{0, 0, 0, 0}},
        {"truncated sequence gives zeros", "x,1,2,3,4\xe2\x82", KLAcceleration{0, 0, 0, 0}},
    };
    // Each case is followed by a sentinel with a rising timestamp from 1001. Once the sentinel is
    // drained, the case's own datagram has been handled too, so a dropped datagram is told apart
    // from a slow one.
    double sentinel = 1000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        recorder.samples.clear();
        sentinel += 1;
        sendDatagram(simulation.boundPort(), c.bytes);
        sendDatagram(simulation.boundPort(), "s," + std::to_string(static_cast<int>(sentinel)) + ",0,0,0");
        ASSERT_TRUE(drainUntil([&] { simulation.drainPending(); }, [&]
                               { return !recorder.samples.empty() && recorder.samples.back().timestamp == sentinel; }));
        // Removes the sentinel, leaving only what the case's datagram produced.
        recorder.samples.pop_back();
        if (!c.expected)
        {
            EXPECT_TRUE(recorder.samples.empty());
            continue;
        }
        ASSERT_EQ(recorder.samples.size(), 1u);
        expectSample(recorder.samples[0], c.expected->timestamp, c.expected->x, c.expected->y, c.expected->z);
    }
}

TEST(AccelerometerDatagramTest, QueueDrainsInArrivalOrderAndIsBounded)
{
    AccelerometerSimulation simulation(0, BindScope::Loopback);
    RawRecorder recorder;
    simulation.setDelegate(&recorder);
    // Only threading support is set up here. The test feeds text straight to processNotification
    // instead of through a socket.
    simulation.setUpThreadingSupport();

    // 44 more than the queue bound, so the overflow must be dropped.
    const int sent = static_cast<int>(AccelerometerSimulation::kMaxPendingDatagrams) + 44;
    std::thread receiver(
        [&]
        {
            // Called from another thread, processNotification only queues. Nothing reaches the
            // delegate until drainPending.
            for (int i = 0; i < sent; ++i)
                simulation.processNotification("q," + std::to_string(i) + ",0,0,0");
        });
    receiver.join();
    EXPECT_TRUE(recorder.samples.empty());
    // The queue stops at kMaxPendingDatagrams. The drained timestamps 0, 1, … below show that the
    // earliest datagrams are kept and the later overflow is dropped.
    ASSERT_EQ(simulation.pendingCount(), AccelerometerSimulation::kMaxPendingDatagrams);

    simulation.drainPending();
    ASSERT_EQ(recorder.samples.size(), AccelerometerSimulation::kMaxPendingDatagrams);
    for (size_t i = 0; i < recorder.samples.size(); ++i)
        EXPECT_EQ(recorder.samples[i].timestamp, static_cast<double>(i));
    EXPECT_EQ(simulation.pendingCount(), 0u);
}

TEST(AccelerometerSimulationTest, StopsAndStartsAgain)
{
    AccelerometerSimulation simulation(0, BindScope::Loopback);
    RawRecorder recorder;
    simulation.setDelegate(&recorder);
    auto receives = [&](const std::string& timestamp)
    {
        sendDatagram(simulation.boundPort(), "x," + timestamp + ",0,0,0");
        return drainUntil([&] { simulation.drainPending(); }, [&] { return !recorder.samples.empty(); });
    };

    ASSERT_TRUE(simulation.initialize()->isReceiving());
    ASSERT_TRUE(receives("1"));

    // Stopping resets the bound port to 0 and the socket to -1.
    simulation.stop();
    EXPECT_FALSE(simulation.isReceiving());
    EXPECT_EQ(simulation.boundPort(), 0);
    EXPECT_EQ(simulation.getUdpSocket(), -1);
    simulation.stop(); // harmless when stopped

    recorder.samples.clear();
    // start opens a new socket and thread after a stop.
    ASSERT_TRUE(simulation.start());
    ASSERT_TRUE(simulation.start()); // already running
    ASSERT_TRUE(receives("2"));
    EXPECT_EQ(recorder.samples.back().timestamp, 2);
    // The destructor stops the running thread.
}

TEST(AccelerometerSimulationTest, PortInUseStartsNothing)
{
    // Binds a socket to a system-chosen loopback port, then reads that port back, so the simulator
    // below finds it taken.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);

    // Binding to the held port fails, so initialize leaves nothing receiving and start reports
    // false.
    AccelerometerSimulation simulation(ntohs(address.sin_port), BindScope::Loopback);
    simulation.initialize();
    EXPECT_FALSE(simulation.isReceiving());
    EXPECT_EQ(simulation.getUdpSocket(), -1);
    EXPECT_FALSE(simulation.start());
    ::close(holder);
}

TEST(AccelerometerSimulationTest, FailingSocketDoesNotSpinAndStillStops)
{
    AccelerometerSimulation simulation(0, BindScope::Loopback);
    ASSERT_TRUE(simulation.initialize()->isReceiving());
    const unsigned short port = simulation.boundPort();

    // Put a descriptor that is not a socket, and is always readable, in the socket's place.
    // The waiting thread still holds the old socket; one datagram wakes it, after which
    // every receive fails. The n-th failure comes at least n - 1 pauses after the first, which
    // comes after `begin`: counting them bounds the attempts however slow or busy the machine is.
    const auto begin = std::chrono::steady_clock::now();
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    // dup2 keeps the descriptor number the same, so getUdpSocket still returns it, but it now
    // refers to /dev/null.
    ASSERT_EQ(::dup2(devNull, simulation.getUdpSocket()), simulation.getUdpSocket());
    ::close(devNull);

    sendDatagram(port, "x,1,2,3,4");
    const auto deadline = begin + std::chrono::seconds(5);
    // Waits for three failures, within five seconds of begin.
    while (simulation.socketFailures() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const unsigned int failures = simulation.socketFailures();
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_GE(failures, 3u) << "it keeps trying";
    // Failures are paced by kFailurePauseMs. Say the pause were 100 ms and 250 ms had passed: at
    // most 1 + 2 = 3 failures are allowed.
    EXPECT_LE(static_cast<long long>(failures), 1 + elapsedMs / AccelerometerSimulation::kFailurePauseMs);

    // stop must still end the thread while its receives keep failing.
    simulation.stop();
    EXPECT_FALSE(simulation.isReceiving());
}

TEST(AccelerometerSimulationTest, BindsLoopbackUnlessWidened)
{
    ::unsetenv("ORLUNE_ACCEL_BIND_ALL");
    // Only the value "1" widens the scope; unset and "0" keep loopback.
    EXPECT_EQ(AccelerometerSimulation::defaultBindScope(), BindScope::Loopback);
    ::setenv("ORLUNE_ACCEL_BIND_ALL", "0", 1);
    EXPECT_EQ(AccelerometerSimulation::defaultBindScope(), BindScope::Loopback);
    ::setenv("ORLUNE_ACCEL_BIND_ALL", "1", 1);
    EXPECT_EQ(AccelerometerSimulation::defaultBindScope(), BindScope::AllInterfaces);
    ::unsetenv("ORLUNE_ACCEL_BIND_ALL");

    // Each scope must bind to its matching address, read back with getsockname.
    const std::pair<BindScope, uint32_t> scopes[] = {{BindScope::Loopback, INADDR_LOOPBACK},
                                                     {BindScope::AllInterfaces, INADDR_ANY}};
    for (const auto& [scope, expected] : scopes)
    {
        AccelerometerSimulation simulation(0, scope);
        ASSERT_TRUE(simulation.start());
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        ASSERT_EQ(::getsockname(simulation.getUdpSocket(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        EXPECT_EQ(ntohl(address.sin_addr.s_addr), expected);
    }
}

} // namespace
