/*
 * Checks UTF-8 input against the table of well-formed sequences and converts it into wide
 * characters of 1, 2 or 4 bytes. It also offers small helpers over zero-terminated and vector
 * UTF-16 text. Every conversion goes through convertUTF8toWide, which repeatedly calls decodeNext
 * on the source and lets writeUnit copy each unit into a caller buffer sized at one wide character
 * per source byte. The first ill-formed sequence stops the conversion. The trimming and search
 * helpers work on vectors that kl_utf16_vec_from_utf16_str builds from the arrays kl_utf8_to_utf16
 * returns.
 */
#include "kiln/support/klUTF8.h"

#include "kiln/base/KLAssert.h"

#include <cstdint>
#include <cstring>

namespace kiln
{

namespace
{

// Trailing bytes announced by a lead byte; leads of 5 and 6 bytes are counted so that they
// are stepped over as one (ill-formed) sequence.
int trailingBytes(unsigned char lead)
{
    // Both ASCII bytes and stray continuation bytes (0x80..0xBF) count as single bytes;
    // isLegalSequence then rejects the continuation bytes as leads.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// The table of well-formed UTF-8 byte sequences of the Unicode standard (no overlong forms,
// no surrogates, nothing above U+10FFFF).
bool isLegalSequence(const unsigned char* s, int length)
{
    if (length < 1 || length > 4)
        return false;
    for (int i = 1; i < length; ++i)
    {
        // Every byte after the lead must be a continuation byte, whatever the lead is.
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    }
    if (length >= 2)
    {
        const unsigned char second = s[1];
        // Some leads allow only a narrower range for the second byte: 0xE0 excludes overlong
        // three-byte forms, 0xED the surrogates U+D800..U+DFFF, 0xF0 overlong four-byte forms and
        // 0xF4 code points above U+10FFFF.
        switch (s[0])
        {
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    // 0x80..0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong two-byte
    // forms; leads above 0xF4 would start code points past U+10FFFF.
    if (s[0] >= 0x80 && s[0] < 0xC2)
        return false;
    return s[0] <= 0xF4;
}

// Decodes the sequence at `p`; advances `p` past it only when it is well formed. False when
// the sequence runs past the end of the input or is not well formed.
bool decodeNext(const unsigned char*& p, const unsigned char* end, uint32_t& codePoint)
{
    const int extra = trailingBytes(*p);
    // This fails when fewer bytes remain than the lead announces. For example, 0xE2 with only one
    // byte after it gives extra 2 and end - p 2, so nothing is read past the end.
    if (extra >= end - p || !isLegalSequence(p, extra + 1))
        return false;
    // After the legality check, extra is at most 3, so the index stays inside the table.
    static const uint32_t leadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
    uint32_t c = p[0] & leadMask[extra];
    for (int i = 1; i <= extra; ++i)
        c = (c << 6) | (p[i] & 0x3F);
    codePoint = c;
    p += extra + 1;
    return true;
}

void writeUnit(char*& target, const char* targetEnd, const void* unit, size_t size)
{
    KL_ASSERT(target + size <= targetEnd, "the wide-character buffer has one unit per source byte");
    std::memcpy(target, unit, size);
    target += size;
}

// Converts [source, end) to wide characters at `target`; stops at the first sequence that
// is not well formed, leaving `source` on it.
bool convert(unsigned width, const unsigned char*& source, const unsigned char* end, char*& target,
             const char* targetEnd)
{
    while (source < end)
    {
        const unsigned char* start = source;
        uint32_t c = 0;
        if (!decodeNext(source, end, c))
            return false;
        // Width 1 copies the checked bytes unchanged, so the output equals the input up to the
        // first ill-formed sequence.
        if (width == 1)
        {
            const size_t length = static_cast<size_t>(source - start);
            writeUnit(target, targetEnd, start, length);
        }
        else if (width == 2 && c > 0xFFFF)
        {
            // Code points above the basic plane become a surrogate pair. U+1F600 leaves 0xF600
            // after 0x10000 is subtracted, giving high 0xD800 + 0x3D = 0xD83D and low 0xDC00 +
            // 0x200 = 0xDE00.
            const uint16_t high = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
            const uint16_t low = static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            writeUnit(target, targetEnd, &high, sizeof(high));
            writeUnit(target, targetEnd, &low, sizeof(low));
        }
        else if (width == 2)
        {
            const uint16_t unit = static_cast<uint16_t>(c);
            writeUnit(target, targetEnd, &unit, sizeof(unit));
        }
        else
        {
            // Code points are written in the machine's byte order.
            writeUnit(target, targetEnd, &c, sizeof(c));
        }
    }
    return true;
}

bool convertUTF8toWide(unsigned width, const unsigned char* source, size_t length, char*& resultPtr,
                       const unsigned char*& errorPtr)
{
    KL_ASSERT(width == 1 || width == 2 || width == 4, "WideCharWidth == 1 || WideCharWidth == 2 || WideCharWidth == 4");
    const unsigned char* position = source;
    char* target = resultPtr;
    // One wide character per source byte is always enough, because no sequence writes more than
    // its own byte count in wide characters; four bytes become at most two 2-byte units.
    const char* targetEnd = resultPtr + length * width;
    if (!convert(width, position, source + length, target, targetEnd))
    {
        errorPtr = position;
        return false;
    }
    // ResultPtr moves only on success, so after a failure the caller's pointer still marks the
    // start of its buffer.
    resultPtr = target;
    return true;
}

} // namespace

bool ConvertUTF8toWide(unsigned WideCharWidth, const std::string& Source, char*& ResultPtr,
                       const unsigned char*& ErrorPtr)
{
    return convertUTF8toWide(WideCharWidth, reinterpret_cast<const unsigned char*>(Source.data()), Source.size(),
                             ResultPtr, ErrorPtr);
}

unsigned short* kl_utf8_to_utf16(const char* str, int* outCount)
{
    if (outCount)
        *outCount = 0;
    if (!str)
        return nullptr;
    const size_t length = std::strlen(str);
    // The () zero-fills the array, so the unit after the last one written is already the
    // terminator. An empty string gives a single zero unit and a non-null result.
    unsigned short* result = new unsigned short[length + 1]();
    char* target = reinterpret_cast<char*>(result);
    const unsigned char* error = nullptr;
    if (!convertUTF8toWide(2, reinterpret_cast<const unsigned char*>(str), length, target, error))
    {
        delete[] result;
        return nullptr;
    }
    if (outCount)
        *outCount = kl_wcslen(result);
    return result;
}

int kl_wcslen(const unsigned short* str)
{
    if (!str)
        return 0;
    int length = 0;
    while (str[length] != 0)
        ++length;
    return length;
}

std::vector<unsigned short> kl_utf16_vec_from_utf16_str(const unsigned short* str)
{
    if (!str)
        return {};
    return std::vector<unsigned short>(str, str + kl_wcslen(str));
}

bool isspace_unicode(unsigned short ch)
{
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

void kl_utf8_trim_ws(std::vector<unsigned short>& str)
{
    if (str.empty() || !isspace_unicode(str.back()))
        return;
    // Example: the units "ab" followed by two spaces start keep at 3, step down to 2 on the space
    // at index 2 and stop at 'b', so two units remain.
    size_t keep = str.size() - 1;
    while (keep > 0 && isspace_unicode(str[keep - 1]))
        --keep;
    str.erase(str.begin() + static_cast<std::ptrdiff_t>(keep), str.end());
}

int kl_utf16_find_last_not_char(const std::vector<unsigned short>& str, unsigned short ch)
{
    // Counting down from the size keeps the unsigned index from going below zero on an empty
    // vector.
    for (size_t i = str.size(); i > 0; --i)
    {
        if (str[i - 1] != ch)
            return static_cast<int>(i - 1);
    }
    return -1;
}

} // namespace kiln
