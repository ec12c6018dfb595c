#pragma once
// Reads property lists (XML or binary "bplist00") straight into engine objects:
// dictionaries become KLDictionary, arrays KLArray, strings KLString, and numbers and
// booleans the KLString of their decimal text ("1" and "0" for true and false). Dates,
// data and other values are dropped. The bytes may come from anywhere: every read is
// bounds-checked, nesting is limited, and a binary list that would expand, by referencing
// objects from many places, into more than 256 times the bytes its objects take (those reached
// from the root, with their references and offset-table entries; padding and unreferenced
// objects do not count), or into more than a least for small lists, is refused before anything
// is built.

#include "kiln/base/KLObject.h"

#include <cstddef>
#include <cstdint>

namespace kiln
{

// What any binary list may expand into, however few bytes its objects take.
const uint64_t kPropertyListLeastExpansion = uint64_t(256) << 20;

// The root object with one reference that the caller owns, or null when the bytes are no
// well-formed property list (or the root is a value that is dropped). A program that reads
// many small lists it cannot trust, one after another, may allow them a smaller least.
KLObject* klPropertyListRead(const unsigned char* data, size_t size,
                             uint64_t leastExpansion = kPropertyListLeastExpansion);

// Whether klPropertyListRead, with that least, refuses the bytes for what they would expand
// into: a binary list whose measure, taken before anything is built, passes the bound. Only the
// measure runs. False for XML, for a list within the bound and for bytes refused before their
// measure ends (no trailer that describes a list, an object inside itself, nesting beyond the
// limit).
bool klPropertyListExpandsPastBound(const unsigned char* data, size_t size, uint64_t leastExpansion);

// The root that klPropertyListRead gave when it is a Container (a dictionary, an array), still
// owned by the caller; otherwise it is released, and null.
template <typename Container> Container* klPropertyListRootAs(KLObject* root)
{
    Container* container = dynamic_cast<Container*>(root);
    if (container == nullptr && root != nullptr)
    {
        root->release();
    }
    return container;
}

} // namespace kiln
