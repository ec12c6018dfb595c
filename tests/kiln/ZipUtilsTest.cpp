/*
 * Tests kiln::ZipUtils' inflate routines with inputs built in the process through zlib, plus a few
 * fixture files. Each parameterised case pairs a lazily built input with an Expect value: the
 * short text, the long pattern, or failure. expectResult then checks the returned length and
 * buffer and frees it. KLZ containers are put together by klz(), and encrypted ones by
 * encryptContainer, which XORs the body with a key stream it derives itself. The gzip file tests
 * write temporary files whose sizes sit on both sides of chunk boundaries.
 */
#include "kiln/support/ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using kiln::ZipUtils;

namespace
{

using Bytes = std::vector<unsigned char>;

// The build-supplied prefix has "zip/" appended directly, with no separator added in between.
const std::string kFixtures = std::string(ORLUNE_FIXTURES) + "zip/";
// The hello fixtures must decompress to this text: four copies of a 25-byte line, 100 bytes in
// all.
const std::string kFixtureText = []
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += "Kiln compressed fixture.\n";
    return text;
}();

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Compressible but not trivial: a long stretch of it must still make the buffer grow.
Bytes patternBytes(size_t size)
{
    // The seed is fixed, so every run produces the same bytes and the same compressed stream.
    Bytes bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        // Bits 16 to 18 of the state pick one of eight letters, so the output repeats often but
        // never settles into a short cycle.
        bytes[i] = static_cast<unsigned char>("abcdefgh"[(state >> 16) & 7]);
    }
    return bytes;
}

// windowBits 15: zlib header, 31: gzip header, -15: raw deflate.
Bytes deflateWith(const Bytes& plain, int windowBits, const Bytes& dictionary = {})
{
    z_stream stream{};
    // Uses level 9, deflate, the caller's windowBits and memLevel 8. A failure is recorded by
    // EXPECT, and the function still carries on.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The dictionary is set only when one is given. With a zlib header this marks the stream as
    // needing a dictionary, which the presetDictionary case expects the reader to refuse.
    if (!dictionary.empty())
        deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
    // deflateBound covers the worst case for the whole input, plus 16 spare bytes, so a single
    // Z_FINISH call can finish the stream.
    Bytes packed(deflateBound(&stream, plain.size()) + 16);
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // total_out trims the buffer to the bytes actually written.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

Bytes zlibOf(const Bytes& plain)
{
    return deflateWith(plain, 15);
}

Bytes firstHalf(Bytes bytes)
{
    // Integer division: a 21-byte stream keeps its first 10 bytes.
    bytes.resize(bytes.size() / 2);
    return bytes;
}

Bytes flipped(Bytes bytes, size_t at)
{
    // XOR with 0xFF inverts all eight bits, so the byte always changes. at must be below size().
    bytes[at] ^= 0xFF;
    return bytes;
}

Bytes flippedFromEnd(Bytes bytes, size_t fromEnd)
{
    // For zlib, fromEnd 1 hits the last byte of the Adler-32 trailer. In gzip the trailer is
    // CRC-32 followed by a 4-byte length, so fromEnd 6 falls inside the CRC.
    return flipped(bytes, bytes.size() - fromEnd);
}

// A KLZ container: signature, compression type, version, reserved, length, body.
Bytes klz(const char* signature, unsigned type, unsigned version, uint32_t length, const Bytes& body)
{
    // The 16-byte header holds 4 signature bytes, 2 type, 2 version, 4 reserved and 4 length, with
    // each number most significant byte first. A length of 21 is written as 00 00 00 15.
    Bytes out(16 + body.size());
    // Exactly four characters are copied and the string's terminator is not, so the signature
    // needs at least four.
    std::memcpy(out.data(), signature, 4);
    const unsigned char fields[12] = {static_cast<unsigned char>(type >> 8),
                                      static_cast<unsigned char>(type),
                                      static_cast<unsigned char>(version >> 8),
                                      static_cast<unsigned char>(version),
                                      0xAA,
                                      0xBB,
                                      0xCC,
                                      0xDD,
                                      static_cast<unsigned char>(length >> 24),
                                      static_cast<unsigned char>(length >> 16),
                                      static_cast<unsigned char>(length >> 8),
                                      static_cast<unsigned char>(length)};
    std::memcpy(out.data() + 4, fields, sizeof(fields));
    std::copy(body.begin(), body.end(), out.begin() + 16);
    return out;
}

// Checks a result against the expected payload, or against failure when `expected` is null;
// frees the result.
void expectResult(int length, unsigned char* out, const Bytes* expected, int failure)
{
    // For failures, length must equal the caller's failure code (0 for memory inflation, -1 for
    // KLZ and gzip) and out must be null.
    if (!expected)
    {
        EXPECT_EQ(length, failure);
        EXPECT_EQ(out, nullptr);
    }
    else
    {
        // ASSERT stops before a buffer of the wrong size, or a null one, is read.
        ASSERT_EQ(length, static_cast<int>(expected->size()));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Bytes(out, out + length), *expected);
    }
    // Every returned buffer is released with delete[]; on failure out is null and this does
    // nothing.
    delete[] out;
}

// Built on first use, so that the test program starts without compressing anything.
const Bytes& small()
{
    // A function-local static is built on the first call and then reused by every case.
    static const Bytes bytes = bytesOf("hello, inflated world");
    return bytes;
}

// Grows the 256 KiB default buffer three times.
const Bytes& large()
{
    static const Bytes bytes = patternBytes(1024 * 1024 + 17);
    return bytes;
}

enum class Expect
{
    Failure,
    Small,
    Large,
};

const Bytes* expectedBytes(Expect expect)
{
    // Failure maps to null, which expectResult treats as an expected failure.
    return expect == Expect::Small ? &small() : expect == Expect::Large ? &large() : nullptr;
}

struct InflateCase
{
    // Becomes the test name's suffix, so it must be unique and contain only letters and digits.
    const char* name;
    Bytes (*input)();
    // Passed through unchanged as the size hint, including 0 and UINT_MAX.
    unsigned int hint;
    Expect expected;
};

// Makes gtest print the case name instead of dumping the struct's bytes.
void PrintTo(const InflateCase& c, std::ostream* os)
{
    *os << c.name;
}

class InflateMemory : public testing::TestWithParam<InflateCase>
{
};

TEST_P(InflateMemory, InflatesOrFailsCleanly)
{
    const InflateCase& c = GetParam();
    // Starts at a non-null value, so a failing call has to set out to null itself rather than
    // leave it untouched.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const Bytes input = c.input();
    const int length =
        ZipUtils::klInflateMemoryWithHint(input.data(), static_cast<unsigned int>(input.size()), &out, c.hint);
    expectResult(length, out, expectedBytes(c.expected), 0);
}

const unsigned int kDefaultHint = 256 * 1024;

// A captureless lambda converts to the Bytes(*)() field, so inputs are built when a test runs, not
// when the program starts.
#define LAZY(expr) []() -> Bytes { return expr; }

// The hint-one and hint-zero cases must still produce the whole 1 MiB payload. Raw deflate, a
// preset dictionary, damaged checksums, plain text and an empty zlib stream all count as failures,
// with length 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, InflateMemory,
    testing::Values(
        InflateCase{"zlib", LAZY(zlibOf(small())), kDefaultHint, Expect::Small},
        InflateCase{"gzip", LAZY(deflateWith(small(), 31)), kDefaultHint, Expect::Small},
        InflateCase{"largerThanHint", LAZY(zlibOf(large())), kDefaultHint, Expect::Large},
        InflateCase{"gzipFromHintOne", LAZY(deflateWith(large(), 31)), 1, Expect::Large},
        InflateCase{"hintZero", LAZY(zlibOf(large())), 0, Expect::Large},
        InflateCase{"hintFarTooLarge", LAZY(zlibOf(small())), UINT_MAX, Expect::Small},
        InflateCase{"rawDeflate", LAZY(deflateWith(small(), -15)), kDefaultHint, Expect::Failure},
        InflateCase{"presetDictionary", LAZY(deflateWith(small(), 15, bytesOf("hello"))), kDefaultHint,
                    Expect::Failure},
        InflateCase{"truncated", LAZY(firstHalf(zlibOf(large()))), kDefaultHint, Expect::Failure},
        InflateCase{"truncatedWithHintZero", LAZY(firstHalf(zlibOf(large()))), 0, Expect::Failure},
        InflateCase{"corruptData", LAZY(flipped(zlibOf(small()), 4)), kDefaultHint, Expect::Failure},
        InflateCase{"corruptAdler", LAZY(flippedFromEnd(zlibOf(small()), 1)), kDefaultHint, Expect::Failure},
        InflateCase{"gzipCorruptCrc", LAZY(flippedFromEnd(deflateWith(small(), 31), 6)), kDefaultHint, Expect::Failure},
        InflateCase{"notCompressed", LAZY(small()), kDefaultHint, Expect::Failure},
        InflateCase{"emptyStream", LAZY(zlibOf({})), kDefaultHint, Expect::Failure},
        InflateCase{"noInput", LAZY({}), kDefaultHint, Expect::Failure}),
    [](const testing::TestParamInfo<InflateCase>& info) { return std::string(info.param.name); });

TEST(InflateMemoryDefault, UsesTheDefaultHintAndGrows)
{
    const Bytes packed = deflateWith(large(), 31);
    unsigned char* out = nullptr;
    // Passes no hint, so the gzip stream goes through the default-hint path.
    const int length = ZipUtils::klInflateMemory(packed.data(), static_cast<unsigned int>(packed.size()), &out);
    expectResult(length, out, &large(), 0);
}

struct KLZCase
{
    const char* name;
    Bytes (*container)();
    Expect expected;
};

void PrintTo(const KLZCase& c, std::ostream* os)
{
    *os << c.name;
}

class InflateKLZBuffer : public testing::TestWithParam<KLZCase>
{
};

TEST_P(InflateKLZBuffer, ReadsOnlyWellFormedContainers)
{
    const KLZCase& c = GetParam();
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const Bytes container = c.container();
    // The container size is passed as size_t, unlike the unsigned int used by the memory routine.
    const int length = ZipUtils::klInflateKLZBuffer(container.data(), container.size(), &out);
    // KLZ failures return -1 rather than the memory routine's 0.
    expectResult(length, out, expectedBytes(c.expected), -1);
}

uint32_t smallLength()
{
    return static_cast<uint32_t>(small().size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InflateKLZBuffer,
    testing::Values(
        KLZCase{"version0", LAZY(klz("KLZ!", 0, 0, smallLength(), zlibOf(small()))), Expect::Small},
        KLZCase{"version2", LAZY(klz("KLZ!", 0, 2, smallLength(), zlibOf(small()))), Expect::Small},
        KLZCase{"large", LAZY(klz("KLZ!", 0, 1, static_cast<uint32_t>(large().size()), zlibOf(large()))),
                Expect::Large},
        KLZCase{"version3", LAZY(klz("KLZ!", 0, 3, smallLength(), zlibOf(small()))), Expect::Failure},
        KLZCase{"compressionType1", LAZY(klz("KLZ!", 1, 0, smallLength(), zlibOf(small()))), Expect::Failure},
        KLZCase{"badSignature", LAZY(klz("KLZ?", 0, 0, smallLength(), zlibOf(small()))), Expect::Failure},
        KLZCase{"headerCut", LAZY(firstHalf(klz("KLZ!", 0, 0, smallLength(), {}))), Expect::Failure},
        KLZCase{"headerOnly", LAZY(klz("KLZ!", 0, 0, smallLength(), {})), Expect::Failure},
        KLZCase{"lengthAboveStream", LAZY(klz("KLZ!", 0, 0, smallLength() + 1, zlibOf(small()))), Expect::Failure},
        KLZCase{"lengthBelowStream", LAZY(klz("KLZ!", 0, 0, smallLength() - 1, zlibOf(small()))), Expect::Failure},
        KLZCase{"length4GiB", LAZY(klz("KLZ!", 0, 0, 0xFFFFFFFFu, zlibOf(small()))), Expect::Failure},
        KLZCase{"lengthBeyondDeflateRatio", LAZY(klz("KLZ!", 0, 0, 1u << 30, zlibOf(small()))), Expect::Failure},
        KLZCase{"truncatedBody", LAZY(klz("KLZ!", 0, 0, smallLength(), firstHalf(zlibOf(small())))), Expect::Failure},
        KLZCase{"gzipBody", LAZY(klz("KLZ!", 0, 0, smallLength(), deflateWith(small(), 31))), Expect::Failure},
        KLZCase{"encryptedWithoutKey", LAZY(klz("KLZp", 0, 0, smallLength(), zlibOf(small()))), Expect::Failure},
        KLZCase{"encryptedVersion1", LAZY(klz("KLZp", 0, 1, smallLength(), zlibOf(small()))), Expect::Failure}),
    [](const testing::TestParamInfo<KLZCase>& info) { return std::string(info.param.name); });

// An empty payload is valid but hands back no buffer: the result is the header's 0.
TEST(InflateKLZBufferEmpty, GivesZeroAndNoBuffer)
{
    // A valid zlib stream of zero bytes behind a header that declares length 0.
    const Bytes container = klz("KLZ!", 0, 0, 0, zlibOf({}));
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::klInflateKLZBuffer(container.data(), container.size(), &out), 0);
    EXPECT_EQ(out, nullptr);
}

// Builds the key stream the way the format defines it (XXTEA over a zero block) to make an
// encrypted container independently of the reader.
void encryptContainer(Bytes& container, const uint32_t key[4])
{
    // The key stream is 1024 words, all zero until the rounds below mix the key into them.
    std::vector<uint32_t> stream(1024, 0);
    // z starts from the last word because the block is treated as a ring: word p mixes in its
    // neighbours p-1 and p+1 modulo 1024.
    uint32_t sum = 0, z = stream[1023], y;
    for (int round = 0; round < 6; ++round)
    {
        sum += 0x9E3779B9u;
        const uint32_t e = (sum >> 2) & 3;
        for (uint32_t p = 0; p < 1024; ++p)
        {
            y = stream[(p + 1) % 1024];
            z = stream[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
        }
    }
    // Encryption starts at byte 12, the length field, and covers whole words only; any trailing
    // partial word stays plain.
    const size_t words = (container.size() - 12) / 4;
    size_t k = 0;
    // Words 0 to 512 are encrypted one after another, then every 64th word: 576, 640 and so on. k
    // counts only encrypted words and wraps at 1024.
    for (size_t i = 0; i < words; i = i < 512 ? i + 1 : i + 64)
    {
        uint32_t word;
        // memcpy avoids unaligned reads and uses host byte order.
        std::memcpy(&word, &container[12 + 4 * i], 4);
        word ^= stream[k++ % 1024];
        std::memcpy(&container[12 + 4 * i], &word, 4);
    }
}

TEST(InflateKLZBufferEncrypted, DecryptsOnlyWithAKey)
{
    // Incompressible enough that the body spans well over 512 words plus a partial word.
    Bytes plain = patternBytes(40000);
    for (size_t i = 0; i < plain.size(); i += 3)
        plain[i] = static_cast<unsigned char>(i * 7919u >> 3);
    Bytes container = klz("KLZp", 0, 0, static_cast<uint32_t>(plain.size()), zlibOf(plain));
    // Makes sure the body reaches at least ten of the strided words beyond word 512.
    ASSERT_GT((container.size() - 12) / 4, 512u + 64u * 10);
    const uint32_t key[4] = {0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x4B5A6978u};
    encryptContainer(container, key);

    unsigned char* out = nullptr;
    // The key is set on ZipUtils before each call that should use it.
    ZipUtils::klSetKLZEncryptionKey(key);
    int length = ZipUtils::klInflateKLZBuffer(container.data(), container.size(), &out);
    expectResult(length, out, &plain, -1);

    const unsigned int otherKey[4] = {1, 2, 3, 4};
    // With a different key the body decrypts to garbage, and the result is -1 with no buffer.
    ZipUtils::klSetKLZEncryptionKey(otherKey);
    length = ZipUtils::klInflateKLZBuffer(container.data(), container.size(), &out);
    expectResult(length, out, nullptr, -1);

    const unsigned int noKey[4] = {0, 0, 0, 0};
    ZipUtils::klSetKLZEncryptionKey(noKey);
    length = ZipUtils::klInflateKLZBuffer(container.data(), container.size(), &out);
    expectResult(length, out, nullptr, -1);
}

TEST(InflateKLZFile, ReadsTheResourceThroughTheFileUtilities)
{
    const Bytes text = bytesOf(kFixtureText);
    unsigned char* out = nullptr;
    int length = ZipUtils::klInflateKLZFile((kFixtures + "hello.klz").c_str(), &out);
    expectResult(length, out, &text, -1);

    // A missing file gives -1 and a null buffer.
    length = ZipUtils::klInflateKLZFile((kFixtures + "missing.klz").c_str(), &out);
    expectResult(length, out, nullptr, -1);
    // A gzip file is not a KLZ container.
    length = ZipUtils::klInflateKLZFile((kFixtures + "hello.gz").c_str(), &out);
    expectResult(length, out, nullptr, -1);
}

TEST(InflateGZipFile, ReadsFixturesAndRefusesBrokenOnes)
{
    const Bytes text = bytesOf(kFixtureText);
    unsigned char* out = nullptr;
    int length = ZipUtils::klInflateGZipFile((kFixtures + "hello.gz").c_str(), &out);
    expectResult(length, out, &text, -1);

    length = ZipUtils::klInflateGZipFile((kFixtures + "truncated.gz").c_str(), &out);
    expectResult(length, out, nullptr, -1);
    length = ZipUtils::klInflateGZipFile((kFixtures + "missing.gz").c_str(), &out);
    expectResult(length, out, nullptr, -1);
}

class InflateGZipFileSizes : public testing::TestWithParam<size_t>
{
};

// Sizes around the chunk boundaries: 512 KiB, then 512 KiB + 1 MiB, then + 2 MiB.
TEST_P(InflateGZipFileSizes, ReadsEveryByteAcrossChunkBoundaries)
{
    const size_t size = GetParam();
    const Bytes plain = patternBytes(size);
    // The process id and size in the name keep parallel runs and different parameters from sharing
    // a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("kiln_zip_" + std::to_string(::getpid()) + "_" + std::to_string(size) + ".gz"))
                                 .string();
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // A zero-byte write is skipped; gzclose still writes a gzip header and trailer.
    if (size > 0)
    {
        ASSERT_EQ(gzwrite(file, plain.data(), static_cast<unsigned int>(size)), static_cast<int>(size));
    }
    gzclose(file);

    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int length = ZipUtils::klInflateGZipFile(path.c_str(), &out);
    // The file is removed before any check, so a failed assertion does not leave it behind.
    std::remove(path.c_str());
    // An empty payload gives 0 and no buffer, not the -1 used for failure.
    if (size == 0)
    {
        EXPECT_EQ(length, 0);
        EXPECT_EQ(out, nullptr);
    }
    else
    {
        expectResult(length, out, &plain, -1);
    }
}

// Covers 0 and 1 bytes, then one byte below, at and above 512 KiB and 1536 KiB, and finally 3584
// KiB plus 5.
INSTANTIATE_TEST_SUITE_P(Sizes, InflateGZipFileSizes,
                         testing::Values(0, 1, 512 * 1024 - 1, 512 * 1024, 512 * 1024 + 1, 1536 * 1024, 1536 * 1024 + 1,
                                         3584 * 1024 + 5));

} // namespace
