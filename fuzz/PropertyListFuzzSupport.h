#pragma once
// What the harnesses that hand property lists to the engine share: the least expansion they
// read lists with, whether they read a list themselves or a loader reads it from a file.

#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLObject.h"
#include "kiln/platform/linux/KLPropertyListReader.h"

#include <cstddef>
#include <cstdint>

namespace kiln
{
namespace fuzz
{

// A list of a few hundred bytes may expand into the reader's usual least, 256 MiB: millions of
// values, seconds each under the sanitizers, and the process keeps much of that memory. A least
// of 4 MiB (some 30,000 values) still builds every kind of tree and keeps each input well inside
// the run's time and memory limits; the bound by the bytes a list takes is the reader's own.
const uint64_t kFuzzLeastExpansion = uint64_t(4) << 20;

// The root of the list with one reference that the caller owns, or null, as the reader gives it.
inline KLObject* readPropertyList(const uint8_t* data, size_t size)
{
    return klPropertyListRead(data, size, kFuzzLeastExpansion);
}

// The root of the list when it is a dictionary, owned by the caller, as the file utilities give
// it from bytes; null otherwise.
inline KLDictionary* readPropertyListDictionary(const uint8_t* data, size_t size)
{
    return klPropertyListRootAs<KLDictionary>(readPropertyList(data, size));
}

// For file bytes that a loader reads with the reader's usual least: false only for a binary
// list that would expand past the least above, so that the harness can leave it out. Every
// other file, a damaged list among them, goes to the loaders. XML lists cannot share values and
// need no bound.
inline bool withinFuzzLeastExpansion(const uint8_t* data, size_t size)
{
    return !klPropertyListExpandsPastBound(data, size, kFuzzLeastExpansion);
}

} // namespace fuzz
} // namespace kiln
