#include "kiln/support/ZipUtils.h"

#include "kiln/base/KLFileCalls.h"

#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace kiln
{

namespace
{

const unsigned int kDefaultInflateHint = 256 * 1024;
// A hint of 0 would leave nothing to double; the buffer starts at least this large.
const unsigned int kMinimumInflateBuffer = 1024;
const unsigned int kGZipFirstChunk = 512 * 1024;
// Results are counted in an int, so no output may grow beyond it.
const uint64_t kMaximumOutput = INT_MAX;
// Deflate cannot expand data by more than 1032:1, so a length beyond this bound for the
// compressed size at hand is a lie, and is refused before anything is allocated for it.
const uint64_t kDeflateMaximumRatio = 1032;

const unsigned long kKLZHeaderLength = 16;
const unsigned int kKeyStreamWords = 1024;
const unsigned int kFullyEncryptedWords = 512;
const unsigned int kEncryptedWordDistance = 64;

// Key material of encrypted KLZ containers; process-wide and touched on the main thread only.
uint32_t s_encryptionKey[4] = {0, 0, 0, 0};
uint32_t s_keyStream[kKeyStreamWords];
bool s_keyStreamReady = false;

unsigned char* allocateBytes(uint64_t size)
{
    return new (std::nothrow) unsigned char[size];
}

// Copies the first `keep` bytes into a new buffer of `newSize` bytes and frees the old one.
unsigned char* growBuffer(unsigned char* buffer, uint64_t keep, uint64_t newSize)
{
    unsigned char* grown = allocateBytes(newSize);
    if (grown && keep > 0)
        std::memcpy(grown, buffer, keep);
    delete[] buffer;
    return grown;
}

unsigned int readBigEndian16(const unsigned char* p)
{
    return (static_cast<unsigned int>(p[0]) << 8) | p[1];
}

uint32_t readBigEndian32(const unsigned char* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint64_t largestInflatedLength(uint64_t compressedLength)
{
    return compressedLength * kDeflateMaximumRatio + kDeflateMaximumRatio;
}

bool hasEncryptionKey()
{
    return (s_encryptionKey[0] | s_encryptionKey[1] | s_encryptionKey[2] | s_encryptionKey[3]) != 0;
}

// XXTEA block encipherment (Wheeler and Needham, corrected block TEA) of n words in place.
void encipherXXTEA(uint32_t* v, unsigned int n, const uint32_t key[4])
{
    const uint32_t delta = 0x9E3779B9u;
    unsigned int rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    do
    {
        sum += delta;
        const unsigned int e = (sum >> 2) & 3;
        uint32_t y;
        unsigned int p;
        for (p = 0; p < n - 1; ++p)
        {
            y = v[p + 1];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
        }
        y = v[0];
        z = v[n - 1] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    } while (--rounds);
}

void prepareKeyStream()
{
    if (s_keyStreamReady)
        return;
    // The stream is the enciphered form of a zero block; only the key makes it secret.
    std::memset(s_keyStream, 0, sizeof(s_keyStream));
    encipherXXTEA(s_keyStream, kKeyStreamWords, s_encryptionKey);
    s_keyStreamReady = true;
}

uint32_t loadWord(const unsigned char* p)
{
    uint32_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

void storeWord(unsigned char* p, uint32_t word)
{
    std::memcpy(p, &word, sizeof(word));
}

// XORs the 32-bit words from offset 12 (the length field included) with the key stream:
// the first 512 words all, then one word in every 64. A trailing partial word is left alone.
void decryptKLZBody(unsigned char* data, unsigned long length)
{
    prepareKeyStream();
    unsigned char* words = data + 12;
    const unsigned long count = (length - 12) / 4;
    unsigned int k = 0;
    unsigned long i = 0;
    for (; i < count && i < kFullyEncryptedWords; ++i)
    {
        storeWord(words + 4 * i, loadWord(words + 4 * i) ^ s_keyStream[k]);
        k = (k + 1) % kKeyStreamWords;
    }
    for (; i < count; i += kEncryptedWordDistance)
    {
        storeWord(words + 4 * i, loadWord(words + 4 * i) ^ s_keyStream[k]);
        k = (k + 1) % kKeyStreamWords;
    }
}

int failInflate(unsigned char** out, unsigned char* buffer, int failure)
{
    delete[] buffer;
    *out = nullptr;
    return failure;
}

} // namespace

int ZipUtils::klInflateMemoryWithHint(const unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int outLengthHint)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!in || inLength == 0)
        return 0;

    uint64_t bufferSize = outLengthHint < kMinimumInflateBuffer ? kMinimumInflateBuffer : outLengthHint;
    // No more than the data can inflate to: a lying hint must not allocate gigabytes.
    if (bufferSize > largestInflatedLength(inLength))
        bufferSize = largestInflatedLength(inLength);
    if (bufferSize > kMaximumOutput)
        bufferSize = kMaximumOutput;
    unsigned char* buffer = allocateBytes(bufferSize);
    if (!buffer)
        return 0;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = inLength;
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);
    // 15 window bits + 32: detect a zlib or a gzip header from the data.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return failInflate(out, buffer, 0);

    for (;;)
    {
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
        {
            inflateEnd(&stream);
            return failInflate(out, buffer, 0);
        }
        // With output room left, inflate stopped because the input ran out before the stream
        // ended: the data is truncated, and more room would never finish it.
        if (stream.avail_out != 0 || bufferSize >= kMaximumOutput)
        {
            inflateEnd(&stream);
            return failInflate(out, buffer, 0);
        }
        uint64_t newSize = bufferSize * 2;
        if (newSize > kMaximumOutput)
            newSize = kMaximumOutput;
        buffer = growBuffer(buffer, bufferSize, newSize);
        if (!buffer)
        {
            inflateEnd(&stream);
            return failInflate(out, nullptr, 0);
        }
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = newSize;
    }

    const int length = static_cast<int>(bufferSize - stream.avail_out);
    inflateEnd(&stream);
    if (length == 0)
        return failInflate(out, buffer, 0);
    *out = buffer;
    return length;
}

int ZipUtils::klInflateMemory(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    return klInflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

int ZipUtils::klInflateGZipFile(const char* path, unsigned char** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!path)
        return -1;
    gzFile file = gzopen(path, "rb");
    if (!file)
        return -1;

    uint64_t chunk = kGZipFirstChunk;
    uint64_t bufferSize = chunk;
    uint64_t offset = 0;
    unsigned char* buffer = allocateBytes(bufferSize);
    bool failed = buffer == nullptr;
    while (!failed)
    {
        const int length = gzread(file, buffer + offset, static_cast<unsigned int>(chunk));
        if (length < 0)
        {
            failed = true;
            break;
        }
        offset += static_cast<uint64_t>(length);
        if (static_cast<uint64_t>(length) < chunk)
            break;
        // A full chunk: the next one is twice as large and the buffer grows by it.
        chunk *= 2;
        if (bufferSize + chunk > kMaximumOutput)
        {
            failed = true;
            break;
        }
        buffer = growBuffer(buffer, offset, bufferSize + chunk);
        bufferSize += chunk;
        failed = buffer == nullptr;
    }
    // A stream that ends early (truncated file) or fails its check is an error, not a
    // shorter file.
    int status = Z_OK;
    if (!failed)
    {
        gzerror(file, &status);
        failed = status != Z_OK;
    }
    gzclose(file);
    if (failed || offset == 0)
        return failInflate(out, buffer, failed ? -1 : 0);
    *out = buffer;
    return static_cast<int>(offset);
}

int ZipUtils::klInflateKLZBuffer(const unsigned char* data, unsigned long dataLength, unsigned char** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!data || dataLength < kKLZHeaderLength)
        return -1;

    const unsigned int compressionType = readBigEndian16(data + 4);
    const unsigned int version = readBigEndian16(data + 6);
    std::vector<unsigned char> decrypted;
    const unsigned char* header = data;
    if (std::memcmp(data, "KLZ!", 4) == 0)
    {
        if (version > 2 || compressionType != 0)
            return -1;
    }
    else if (std::memcmp(data, "KLZp", 4) == 0)
    {
        if (version != 0 || compressionType != 0 || !hasEncryptionKey())
            return -1;
        decrypted.assign(data, data + dataLength);
        decryptKLZBody(decrypted.data(), dataLength);
        header = decrypted.data();
    }
    else
    {
        return -1;
    }

    const uint64_t uncompressedLength = readBigEndian32(header + 12);
    const unsigned long bodyLength = dataLength - kKLZHeaderLength;
    if (uncompressedLength > kMaximumOutput || uncompressedLength > largestInflatedLength(bodyLength))
        return -1;
    const unsigned char* body = header + kKLZHeaderLength;
    if (uncompressedLength == 0)
    {
        // Nothing to hand back, but the body must still be a stream of nothing.
        unsigned char probe = 0;
        uLongf probeLength = 1;
        const int result = uncompress(&probe, &probeLength, body, bodyLength);
        return result == Z_OK && probeLength == 0 ? 0 : -1;
    }
    unsigned char* buffer = allocateBytes(uncompressedLength);
    if (!buffer)
        return -1;
    uLongf inflatedLength = static_cast<uLongf>(uncompressedLength);
    const int result = uncompress(buffer, &inflatedLength, body, bodyLength);
    // The container is never handed back partly: a body shorter than the header says fails.
    if (result != Z_OK || inflatedLength != uncompressedLength)
        return failInflate(out, buffer, -1);
    *out = buffer;
    return static_cast<int>(uncompressedLength);
}

int ZipUtils::klInflateKLZFile(const char* resourceName, unsigned char** out)
{
    if (!out)
        return -1;
    *out = nullptr;
    if (!resourceName)
        return -1;
    unsigned long size = 0;
    unsigned char* data = klFileCalls().getFileData(resourceName, "rb", &size);
    if (!data || size == 0)
    {
        delete[] data;
        return -1;
    }
    const int result = klInflateKLZBuffer(data, size, out);
    delete[] data;
    return result;
}

void ZipUtils::klSetKLZEncryptionKey(const unsigned int key[4])
{
    for (int i = 0; i < 4; ++i)
        s_encryptionKey[i] = key[i];
    s_keyStreamReady = false;
}

} // namespace kiln
