#pragma once
// Inflation of compressed memory buffers and of the engine's compressed resource files
// (gzip files and the KLZ container: a 16-byte big-endian header in front of a zlib stream).
//
// Every buffer handed back through an `out` parameter is allocated with new[]; the caller
// owns it and frees it with delete[]. A failure, and an empty result, hand back no buffer
// (the output pointer is set to null).

namespace kiln
{

class ZipUtils
{
public:
    // Inflates zlib or gzip data (the header is detected from the data) into a buffer that
    // starts at the hint's size and doubles while it is too small. Returns the inflated
    // length; 0 with a null output on any failure (raw deflate without a header, corrupt or
    // truncated data, output beyond what an int can count).
    static int klInflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int outLengthHint);

    // Same with a hint of 256 KiB.
    static int klInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out);

    // Reads a whole gzip file; the path is used as given (callers pass a full path). Returns
    // the number of bytes read, or -1 with a null output when the file cannot be opened or
    // does not inflate to its end (corrupt or truncated).
    static int klInflateGZipFile(const char* path, unsigned char** out);

    // Reads a KLZ resource through the file utilities. Returns the uncompressed length of the
    // header, or -1 with a null output when the file cannot be read or is not a valid KLZ
    // container (see klInflateKLZBuffer).
    static int klInflateKLZFile(const char* resourceName, unsigned char** out);

    // The KLZ container held in memory. Rejected (-1, null output): fewer than 16 bytes, a
    // signature other than "KLZ!" and "KLZp", a compression type other than 0 (zlib), a
    // version above 2 ("KLZ!") or other than 0 ("KLZp"), an encrypted container while no key
    // is set, and a body that does not inflate to exactly the header's length.
    static int klInflateKLZBuffer(const unsigned char* data, unsigned long dataLength, unsigned char** out);

    // Sets the 128-bit key of encrypted ("KLZp") containers; the key stream is derived from
    // it on the next use. An all-zero key means "no key": encrypted containers are refused.
    static void klSetKLZEncryptionKey(const unsigned int key[4]);
};

} // namespace kiln
