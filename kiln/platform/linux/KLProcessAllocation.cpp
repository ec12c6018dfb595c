#include "kiln/platform/linux/KLProcessAllocation.h"

#include <malloc.h>

namespace kiln
{

namespace
{

// glibc's highest mmap threshold on 64-bit systems (4 MiB × sizeof(long)); blocks below it come
// from the heap and are reused after being freed.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// Free memory at the heap's top is given back only beyond this.
constexpr int kTrimThreshold = 256 * 1024 * 1024;

} // namespace

void klConfigureProcessAllocation()
{
    static const bool s_bConfigured = []
    {
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        return true;
    }();
    (void)s_bConfigured;
}

} // namespace kiln
