/*
 * Keeps the reported system version in one process-wide atomic float, starting at 8.0, and uses
 * relaxed access that orders nothing else.
 */
#include "kiln/platform/linux/SystemVersion.h"

#include <atomic>

namespace kiln
{

namespace
{
std::atomic<float> s_systemVersion{8.0f};
} // namespace

float systemVersion()
{
    return s_systemVersion.load(std::memory_order_relaxed);
}

void setSystemVersion(float version)
{
    s_systemVersion.store(version, std::memory_order_relaxed);
}

} // namespace kiln
