#pragma once
// The seam between the base objects that read a whole file (a string or a dictionary from a
// file, a compressed file) and the file utilities of the platform layer above them, which
// find and read it. The platform layer installs the calls before main whenever its library
// is linked; without them no file can be read and every read answers as a missing file does.
// Main thread only.

namespace kiln
{

class KLDictionary;

struct KLFileCalls
{
    // The whole file in a new[] buffer and its length, or null.
    unsigned char* (*getFileData)(const char* fileName, const char* mode, unsigned long* size);
    // The property-list dictionary of the file, owned by the caller (not autoreleased), or null.
    KLDictionary* (*createDictionaryWithContentsOfFile)(const char* fileName);
};

const KLFileCalls& klFileCalls();
// Every member must be set.
void klSetFileCalls(const KLFileCalls& calls);

} // namespace kiln
