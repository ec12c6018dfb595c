/*
 * Receives UDP datagrams on a thread that polls the socket and a stop pipe, and queues them in a
 * bounded deque under a mutex. Parsing and delivery happen on the thread recorded by
 * setUpThreadingSupport, which takes the queue through drainPending. Datagrams are split at commas
 * and read by a decimal reader that hands strtod only the digits it has checked. The shared
 * simulator is built lazily from the default port and bind scope. stop undoes what start opened:
 * it writes to the pipe, joins the thread and closes the socket and both pipe ends.
 */
#include "kiln/platform/linux/AccelerometerSimulation.h"

#include "kiln/base/KLCLocale.h"
#include "kiln/support/klUTF8.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace kiln
{

namespace
{

AccelerometerSimulation* s_sharedSimulation = nullptr;
// Read only when the shared simulator is first created.
unsigned short s_defaultPort = AccelerometerSimulation::kDefaultPort;

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool isWellFormedUtf8(const char* s, std::size_t n)
{
    // Width 1 only validates and copies; the copy needs one byte per source byte.
    char scratch[AccelerometerSimulation::kMaxDatagramSize];
    char* cursor = scratch;
    const unsigned char* error = nullptr;
    // n never exceeds kMaxDatagramSize because parseAccelerometerDatagram clamps size first, so
    // scratch always has room; only the boolean result is used.
    return ConvertUTF8toWide(1, std::string(s, n), cursor, error);
}

bool isBlank(char c)
{
    // Lists the C-locale white-space characters directly rather than calling isspace, which
    // depends on the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal number at the start of [begin, end) after white space: sign, digits with an
// optional point, optional exponent. 0 when there is none. Only this decimal form is handed
// to strtod, so hexadecimal, "inf" and "nan" read as 0 like any other text.
double readDecimal(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && isBlank(*p))
        ++p;
    // start is taken before the sign so the copied text keeps it.
    const char* start = p;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    bool digits = false;
    while (p < end && isDigit(*p))
    {
        ++p;
        digits = true;
    }
    if (p < end && *p == '.')
    {
        ++p;
        while (p < end && isDigit(*p))
        {
            ++p;
            digits = true;
        }
    }
    // A lone sign or point, such as "-" or ".", has no digits and reads as 0.
    if (!digits)
        return 0.0;
    // The exponent counts only when a digit follows, so "2e" and "2e+" read as 2 with p left
    // before the 'e'.
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        if (q < end && isDigit(*q))
        {
            while (q < end && isDigit(*q))
                ++q;
            p = q;
        }
    }
    // length never exceeds the clamped datagram size, so the extra byte always fits the
    // terminator.
    char number[AccelerometerSimulation::kMaxDatagramSize + 1];
    const std::size_t length = static_cast<std::size_t>(p - start);
    std::memcpy(number, start, length);
    number[length] = '\0';
    // Example: the field " -1.5e2x" copies "-1.5e2" and reads -150.
    return klStrtod(number, nullptr);
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Resetting to -1 makes a second call on the same descriptor do nothing.
    fd = -1;
}

} // namespace

UIAccelerationSimulation* UIAccelerationSimulation::initWithTimestamp(double timestamp, double x, double y, double z)
{
    m_timestamp = timestamp;
    m_x = x;
    m_y = y;
    m_z = z;
    return this;
}

std::optional<KLAcceleration> parseAccelerometerDatagram(const char* data, std::size_t size)
{
    if (!data)
        return std::nullopt;
    // Clamping before the zero search keeps every later read within the first kMaxDatagramSize
    // bytes.
    if (size > AccelerometerSimulation::kMaxDatagramSize)
        size = AccelerometerSimulation::kMaxDatagramSize;
    if (const void* zero = std::memchr(data, '\0', size))
        size = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
    if (!isWellFormedUtf8(data, size))
        return KLAcceleration{0.0, 0.0, 0.0, 0.0};

    // values[0] is the time stamp, then x, y, z.
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    const char* end = data + size;
    const char* field = data;
    int fieldCount = 0;
    // Field 0 is skipped and fields 1 to 4 fill values[0..3]. Example: "p,10,0.1,0.2,0.3" gives
    // timestamp 10 with x 0.1, y 0.2 and z 0.3.
    for (;;)
    {
        const char* comma = static_cast<const char*>(std::memchr(field, ',', static_cast<std::size_t>(end - field)));
        const char* fieldEnd = comma ? comma : end;
        if (fieldCount >= 1 && fieldCount <= 4)
            values[fieldCount - 1] = readDecimal(field, fieldEnd);
        ++fieldCount;
        // Stops once field 4 is read, leaving fieldCount at 5, so a sixth field is never parsed.
        if (!comma || fieldCount > 4)
            break;
        field = comma + 1;
    }
    // Example: "p,1,2,3" has four fields and gives no sample.
    if (fieldCount < 5)
        return std::nullopt;
    // The record is built as x, y, z, timestamp, so values[0] goes last.
    return KLAcceleration{values[1], values[2], values[3], values[0]};
}

UIAccelerometer* UIAccelerometer::sharedAccelerometer()
{
    // On this system the platform accelerometer is the shared simulator.
    return AccelerometerSimulation::getAccelerometer();
}

AccelerometerSimulation* AccelerometerSimulation::getAccelerometer()
{
    if (!s_sharedSimulation)
    {
        s_sharedSimulation = new AccelerometerSimulation(s_defaultPort, defaultBindScope());
        // initialize records the calling thread for delivery, so the first caller of
        // getAccelerometer decides where samples are delivered.
        s_sharedSimulation->initialize();
    }
    return s_sharedSimulation;
}

void AccelerometerSimulation::setDefaultPort(unsigned short port)
{
    s_defaultPort = port;
}

AccelerometerSimulation::BindScope AccelerometerSimulation::defaultBindScope()
{
    const char* setting = std::getenv("ORLUNE_ACCEL_BIND_ALL");
    // Only the exact value "1" widens the bind; any other value, or none, keeps loopback.
    return setting && std::strcmp(setting, "1") == 0 ? BindScope::AllInterfaces : BindScope::Loopback;
}

void AccelerometerSimulation::drainSharedPending()
{
    if (s_sharedSimulation)
        s_sharedSimulation->drainPending();
}

AccelerometerSimulation::AccelerometerSimulation(unsigned short port, BindScope scope) : m_port(port), m_scope(scope) {}

AccelerometerSimulation::~AccelerometerSimulation()
{
    // The receiving thread uses this object, so it is joined before the object goes.
    stop();
    if (s_sharedSimulation == this)
        s_sharedSimulation = nullptr;
}

AccelerometerSimulation* AccelerometerSimulation::initialize()
{
    setUpThreadingSupport();
    start();
    return this;
}

bool AccelerometerSimulation::start()
{
    // A second start while running returns true without touching the socket.
    if (isReceiving())
        return true;
    setUpThreadingSupport();

    m_udpSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_udpSocket < 0)
        return false;

    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(m_scope == BindScope::AllInterfaces ? INADDR_ANY : INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // getsockname reads back the port actually bound, which differs from m_port when 0 let the
    // kernel choose. The pipe comes last, so a failing pipe2 leaves no pipe end to close.
    if (::bind(m_udpSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(m_udpSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        closeFd(m_udpSocket);
        return false;
    }
    m_boundPort = ntohs(address.sin_port);

    try
    {
        // The thread starts only after the socket and pipe exist, since threadLoop polls both from
        // its first pass.
        m_thread = std::thread(&AccelerometerSimulation::threadLoop, this);
    }
    catch (const std::system_error&)
    {
        // If no thread can be made, everything start opened is closed again and isReceiving stays
        // false.
        closeFd(m_stopPipe[0]);
        closeFd(m_stopPipe[1]);
        closeFd(m_udpSocket);
        m_boundPort = 0;
        return false;
    }
    return true;
}

void AccelerometerSimulation::stop()
{
    if (!isReceiving())
        return;
    const char signal = 1;
    ssize_t written;
    // Retried on EINTR. One byte in the pipe makes both the loop's poll and waitForStop return.
    do
        written = ::write(m_stopPipe[1], &signal, 1);
    while (written < 0 && errno == EINTR);
    // Descriptors are closed only after join, so the thread never polls a closed descriptor.
    m_thread.join();
    closeFd(m_stopPipe[0]);
    closeFd(m_stopPipe[1]);
    closeFd(m_udpSocket);
    m_boundPort = 0;
}

bool AccelerometerSimulation::waitForStop(int timeoutMs)
{
    pollfd stopFd = {m_stopPipe[0], POLLIN, 0};
    // Only a readable pipe gives a positive result; a timeout (0) or an error (-1) gives false.
    return ::poll(&stopFd, 1, timeoutMs) > 0;
}

bool AccelerometerSimulation::pauseAfterFailure()
{
    ++m_socketFailures;
    return waitForStop(kFailurePauseMs);
}

void AccelerometerSimulation::threadLoop()
{
    char buffer[kMaxDatagramSize + 1];
    for (;;)
    {
        pollfd fds[2] = {{m_stopPipe[0], POLLIN, 0}, {m_udpSocket, POLLIN, 0}};
        // Waits without timeout on both; the pipe is checked first, so a stop request wins when
        // both are ready.
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0)
        {
            // An interrupted poll is retried at once. Any other error is counted and followed by a
            // pause that stop can cut short.
            if (errno != EINTR && pauseAfterFailure())
                return;
            continue;
        }
        // Any event on the pipe, including an error or hang-up, ends the thread.
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents == 0)
            continue;

        // A longer datagram is cut to the buffer; the rest of it is discarded by the kernel.
        const ssize_t received = ::recv(m_udpSocket, buffer, kMaxDatagramSize, MSG_DONTWAIT);
        // An EAGAIN under MSG_DONTWAIT takes the same counted pause as other failures.
        if (received < 0)
        {
            if (errno != EINTR && pauseAfterFailure())
                return;
            continue;
        }
        // An empty datagram carries nothing and is skipped.
        if (received == 0)
            continue;
        // The receiving thread is never the recorded delivery thread, so this always queues.
        processNotification(std::string(buffer, static_cast<std::size_t>(received)));
    }
}

void AccelerometerSimulation::setUpThreadingSupport()
{
    if (m_threadingReady)
        return;
    // Only the first call records a thread, so a later start or initialize from elsewhere does not
    // move delivery.
    m_notificationThread = std::this_thread::get_id();
    m_threadingReady = true;
}

void AccelerometerSimulation::processNotification(std::string datagram)
{
    if (std::this_thread::get_id() == m_notificationThread)
    {
        deliver(datagram);
        return;
    }
    std::lock_guard<std::mutex> guard(m_notificationLock);
    // At the limit the new datagram is dropped and the older ones are kept.
    if (m_notifications.size() < kMaxPendingDatagrams)
        m_notifications.push_back(std::move(datagram));
}

void AccelerometerSimulation::drainPending()
{
    std::unique_lock<std::mutex> guard(m_notificationLock);
    while (!m_notifications.empty())
    {
        // The front is moved out before unlocking, so the receiver can push meanwhile.
        const std::string datagram = std::move(m_notifications.front());
        m_notifications.pop_front();
        // Unlocked during delivery, so a delegate that calls pendingCount does not deadlock on the
        // same mutex.
        guard.unlock();
        deliver(datagram);
        guard.lock();
    }
}

std::size_t AccelerometerSimulation::pendingCount()
{
    std::lock_guard<std::mutex> guard(m_notificationLock);
    return m_notifications.size();
}

void AccelerometerSimulation::deliver(const std::string& datagram)
{
    const std::optional<KLAcceleration> sample = parseAccelerometerDatagram(datagram.data(), datagram.size());
    if (!sample)
        return;
    // m_accObject is reused, so the pointer given to the delegate shows each new sample in turn.
    m_accObject.initWithTimestamp(sample->timestamp, sample->x, sample->y, sample->z);
    // When holdDelegate yields nothing, delivery is skipped but m_accObject still holds the parsed
    // sample.
    if (const auto receiver = holdDelegate())
        receiver->accelerometer(this, &m_accObject);
}

} // namespace kiln
