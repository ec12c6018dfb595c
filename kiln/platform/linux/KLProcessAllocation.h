#pragma once
// How the process's heap treats memory it no longer uses, set once before the GL driver is
// loaded. Mesa's software rasteriser allocates and frees large blocks for every draw; with
// glibc's defaults each free above the mmap threshold, and each trim of the heap top, hands the
// pages back to the kernel, and the next frame faults them in again (about a thousand page
// faults per frame at ten thousand sprites). Keeping freed memory in the heap removes that work.

namespace kiln
{

// Raises glibc's mmap threshold to its maximum and its trim threshold well above a frame's
// allocations. Only the first call acts; harmless under the sanitizers, whose allocator
// ignores these settings.
void klConfigureProcessAllocation();

} // namespace kiln
