#include "kiln/support/base64.h"

#include <climits>
#include <cstdint>
#include <new>

namespace kiln
{

namespace
{

// The 6-bit value of a base64 character, or -1 for a character outside the alphabet.
int alphabetValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes into `output`, which has room for at least three bytes per four characters of
// input. Returns false for a lone character before "=", which marks a group that holds no
// whole byte.
bool decodeInto(const unsigned char* input, unsigned int inputLength, unsigned char* output, unsigned int* outputLength)
{
    uint32_t bits = 0;
    int charCount = 0;
    unsigned int written = 0;
    bool padded = false;
    for (unsigned int i = 0; i < inputLength; ++i)
    {
        const unsigned char c = input[i];
        if (c == '=')
        {
            padded = true;
            break;
        }
        const int value = alphabetValue(c);
        if (value < 0)
            continue;
        bits += static_cast<uint32_t>(value);
        if (++charCount == 4)
        {
            output[written++] = static_cast<unsigned char>(bits >> 16);
            output[written++] = static_cast<unsigned char>(bits >> 8);
            output[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            charCount = 0;
        }
        else
        {
            bits <<= 6;
        }
    }
    // The last group ends at "=" or, as many writers leave the padding out, at the end of the
    // text; either way its whole bytes are kept. A lone character at the end of unpadded text
    // is a stray one after the data and is dropped.
    switch (charCount)
    {
    case 1:
        if (padded)
        {
            return false;
        }
        break;
    case 2:
        output[written++] = static_cast<unsigned char>(bits >> 10);
        break;
    case 3:
        output[written++] = static_cast<unsigned char>(bits >> 16);
        output[written++] = static_cast<unsigned char>(bits >> 8);
        break;
    default:
        break;
    }
    *outputLength = written;
    return true;
}

} // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!in)
        return 0;
    // Room for three bytes per four characters, plus one; computed in double so that no
    // length loses precision.
    const double capacity = inLength * 3.0 / 4 + 1;
    // The count is an int; text that could decode beyond it is refused.
    if (capacity > INT_MAX)
        return 0;
    unsigned char* buffer = new (std::nothrow) unsigned char[static_cast<unsigned int>(capacity)];
    if (!buffer)
        return 0;
    unsigned int length = 0;
    if (!decodeInto(in, inLength, buffer, &length) || length == 0)
    {
        delete[] buffer;
        return 0;
    }
    *out = buffer;
    return static_cast<int>(length);
}

} // namespace kiln
