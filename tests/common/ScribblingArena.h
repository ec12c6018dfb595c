#pragma once
// Memory for one object at a time that scribbles over an object as it is freed and keeps the
// bytes, as a debugging allocator does: whatever writes to the object after it went (a count
// lowered by a release) changes them, which a test sees in every build, not only under the
// sanitizer. A class takes it through its own operator new and delete.

#include <cstddef>
#include <cstring>
#include <new>

namespace kiln
{
namespace test
{

class ScribblingArena
{
public:
    static void* allocate(std::size_t size)
    {
        if (size > sizeof(s_storage) || s_inUse)
        {
            throw std::bad_alloc();
        }
        s_inUse = true;
        s_freedOnce = false;
        return s_storage;
    }

    static void free(void* /*pObject*/)
    {
        std::memset(s_storage, kScribble, sizeof(s_storage));
        s_inUse = false;
        s_freedOnce = true;
    }

    // Whether an object was freed here and nothing has written to it since.
    static bool freedAndUntouched()
    {
        if (s_inUse || !s_freedOnce)
        {
            return false;
        }
        for (unsigned char byte : s_storage)
        {
            if (byte != kScribble)
            {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr unsigned char kScribble = 0xA5;

    alignas(std::max_align_t) static inline unsigned char s_storage[16384];
    static inline bool s_inUse = false;
    static inline bool s_freedOnce = false;
};

} // namespace test
} // namespace kiln
