/*
 * Keeps the reported orientation in one process-wide atomic, starting at portrait, and uses
 * relaxed access that orders no other memory.
 */
#include "kiln/platform/linux/StatusBarOrientation.h"

#include <atomic>

namespace kiln
{

namespace
{
std::atomic<int> s_statusBarOrientation{UIInterfaceOrientationPortrait};
} // namespace

int statusBarOrientation()
{
    return s_statusBarOrientation.load(std::memory_order_relaxed);
}

void setStatusBarOrientation(int orientation)
{
    s_statusBarOrientation.store(orientation, std::memory_order_relaxed);
}

} // namespace kiln
