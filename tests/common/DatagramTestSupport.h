#pragma once
// Sends a datagram to a port on this machine, as the accelerometer simulator's sender does.

#include "kiln/platform/linux/AccelerometerSimulation.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kiln
{
namespace test
{

// Fails the calling test (ASSERT) when the socket cannot be made or the bytes do not all go.
inline void sendDatagram(unsigned short port, const std::string& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const ssize_t sent = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    ::close(fd);
    ASSERT_EQ(sent, static_cast<ssize_t>(bytes.size()));
}

// Sends one sample to the accelerometer simulator and waits, up to 5 s, until its receiver has
// queued it; the caller hands it out on the main thread (drainSharedPending), as a frame does.
inline void sendSimulatorSample(const std::string& bytes)
{
    AccelerometerSimulation* simulation = AccelerometerSimulation::getAccelerometer();
    ASSERT_NE(simulation->boundPort(), 0);
    sendDatagram(simulation->boundPort(), bytes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (simulation->pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(simulation->pendingCount(), 1u);
}

} // namespace test
} // namespace kiln
