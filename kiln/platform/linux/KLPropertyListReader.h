#pragma once
// Reads property lists (XML or binary "bplist00") straight into engine objects:
// dictionaries become KLDictionary, arrays KLArray, strings KLString, and numbers and
// booleans the KLString of their decimal text ("1" and "0" for true and false). Dates,
// data and other values are dropped. The bytes may come from anywhere: every read is
// bounds-checked, nesting is limited, and a binary list that would expand into more than 256
// times its size (at least 256 MiB), by referencing objects from many places, is refused
// before anything is built.

#include <cstddef>

namespace kiln
{

class KLObject;

// The root object with one reference that the caller owns, or null when the bytes are no
// well-formed property list (or the root is a value that is dropped).
KLObject* klPropertyListRead(const unsigned char* data, size_t size);

} // namespace kiln
