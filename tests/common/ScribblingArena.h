#pragma once
// Memory for one object at a time that scribbles over an object as it is freed and keeps the
// bytes, as a debugging allocator does: whatever writes to the object after it went (a count
// lowered by a release) changes them, which a test sees in every build, not only under the
// sanitizer. Under the sanitizer the freed bytes are poisoned too, so that a read of them (a call
// through the object's table) stops the test where it happens. A class takes it through its own
// operator new and delete. The arena is emptied after every test, so that an object a failed test
// left in it does not fail every later test of the program.

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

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
        ASAN_UNPOISON_MEMORY_REGION(s_storage, sizeof(s_storage));
        s_inUse = true;
        s_freedOnce = false;
        return s_storage;
    }

    static void free(void* /*pObject*/)
    {
        std::memset(s_storage, kScribble, sizeof(s_storage));
        ASAN_POISON_MEMORY_REGION(s_storage, sizeof(s_storage));
        s_inUse = false;
        s_freedOnce = true;
    }

    // Whether an object was freed here and nothing has written to it since; when not, why.
    static ::testing::AssertionResult freedAndUntouched()
    {
        if (s_inUse)
        {
            return ::testing::AssertionFailure() << "the object was never freed";
        }
        if (!s_freedOnce)
        {
            return ::testing::AssertionFailure() << "no object was made here";
        }
        ASAN_UNPOISON_MEMORY_REGION(s_storage, sizeof(s_storage));
        std::size_t written = 0;
        while (written < sizeof(s_storage) && s_storage[written] == kScribble)
        {
            ++written;
        }
        ASAN_POISON_MEMORY_REGION(s_storage, sizeof(s_storage));
        if (written < sizeof(s_storage))
        {
            return ::testing::AssertionFailure()
                   << "the object was written to after it was freed (as a release lowers its count), first at byte "
                   << written;
        }
        return ::testing::AssertionSuccess();
    }

    // Forgets whatever the arena holds, without freeing it.
    static void empty()
    {
        ASAN_UNPOISON_MEMORY_REGION(s_storage, sizeof(s_storage));
        s_inUse = false;
        s_freedOnce = false;
    }

private:
    static constexpr unsigned char kScribble = 0xA5;

    alignas(std::max_align_t) static inline unsigned char s_storage[16384];
    static inline bool s_inUse = false;
    static inline bool s_freedOnce = false;
};

// Empties the arena once a test and its fixture are done.
class ScribblingArenaEmptier : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo& /*info*/) override { ScribblingArena::empty(); }
};

// One emptier per program, however many of its files use the arena.
inline const bool s_scribblingArenaEmptiedAfterEachTest = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScribblingArenaEmptier());
    return true;
}();

} // namespace test
} // namespace kiln
