#include "Classes/GameUtils.h"

#include "Classes/GameConfig.h"
#include "kiln/platform/KLCommon.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace
{

std::map<const char*, std::uint8_t, strPred> typeNameTable;

// glibc's iconv cannot be switched to discarding illegal sequences, so the caller steps over
// one byte of an illegal sequence and converts on.
int convertAll(iconv_t cd, char* out, int outLen, const char* in, int inLen)
{
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = static_cast<size_t>(inLen);
    char* outPtr = out;
    size_t outLeft = static_cast<size_t>(outLen);
    while (inLeft > 0)
    {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
        {
            continue;
        }
        if (errno == EILSEQ)
        {
            ++inPtr;
            --inLeft;
        }
        else if (errno == EINVAL)
        {
            break;
        }
        else if (errno == E2BIG)
        {
            return -5;
        }
        else
        {
            return -6;
        }
    }
    // Counted rather than measured with strlen: a buffer filled to the last byte has no end mark.
    return static_cast<int>(outPtr - out);
}

} // namespace

int convertCharset(const char* fromCode, const char* toCode, char* out, int outLen, const char* in, int inLen)
{
    iconv_t cd = iconv_open(toCode, fromCode);
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        return -6;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const int result = inLen == 0 ? -1 : convertAll(cd, out, outLen, in, inLen);
    iconv_close(cd);
    return result;
}

std::string gbkToUtf8(const char* text)
{
    const size_t length = strlen(text);
    if (length == 0)
    {
        return std::string();
    }
    // UTF-8 takes at most 1.5 times the bytes of GBK; four times plus one always leaves the end mark.
    std::vector<char> buffer(4 * length + 1, '\0');
    const int result =
        convertCharset("GBK", "UTF-8", buffer.data(), static_cast<int>(4 * length), text, static_cast<int>(length));
    return result == 0 ? std::string() : std::string(buffer.data());
}

std::string shareTextWithLink(const std::string& sentence, int score)
{
    if (sentence.empty())
    {
        return sentence;
    }
    char text[1000] = {};
    snprintf(text, sizeof(text), sentence.c_str(), score);
    return text + gameconfig::downloadLink();
}

void initTypeNameTable()
{
    static const std::pair<const char*, std::uint8_t> entries[] = {
        {"bool", 1},      {"char", 2},      {"uchar", 3},   {"short", 4},   {"ushort", 5},    {"int", 6},
        {"uint", 7},      {"float", 8},     {"uchar3", 9},  {"uchar4", 10}, {"int2", 11},     {"int4", 12},
        {"float2", 13},   {"float4", 14},   {"str", 15},    {"bool_n", 16}, {"char_n", 17},   {"uchar_n", 18},
        {"short_n", 19},  {"ushort_n", 20}, {"int_n", 21},  {"uint_n", 22}, {"float_n", 23},  {"str_n", 24},
        {"uchar3_n", 25}, {"uchar4_n", 26}, {"int2_n", 27}, {"int4_n", 28}, {"float2_n", 29}, {"float4_n", 30},
        {"rgb", 9},       {"rgb_n", 25},    {"rgba", 10},   {"rgba_n", 26}, {"size2", 13},    {"size2_n", 29},
        {"pos2", 13},     {"pos2_n", 29},   {"rect", 14},   {"rect_n", 30},
    };
    for (const auto& entry : entries)
    {
        typeNameTable.insert(entry);
    }
}

const std::map<const char*, std::uint8_t, strPred>& getTypeNameTable()
{
    return typeNameTable;
}

void stopForMissingPicture(const char* fileName)
{
    kiln::KLLog("missing picture %s", fileName);
    std::fflush(stdout);
    // _Exit: static destructors must not run while the audio and frame threads still do.
    std::_Exit(EXIT_FAILURE);
}
