#pragma once
// The records of the engine's per-target tables (a scheduler's, an action manager's): made zeroed,
// as the tables' C macros expect of their handles, and constructed, so that a member with a
// destructor (a hold) is whole. The tables cannot be left half-built: running out of memory for
// a record ends the process. Main thread only, like the tables.

#include <cstdlib>
#include <new>

namespace kiln
{

template <typename T> T* klTableRecordNew()
{
    void* p = std::calloc(1, sizeof(T));
    if (p == nullptr)
    {
        std::exit(-1);
    }
    return new (p) T();
}

template <typename T> void klTableRecordFree(T* record)
{
    record->~T();
    std::free(record);
}

} // namespace kiln
