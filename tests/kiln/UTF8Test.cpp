/*
 * Tests that UTF-8 text is converted to UTF-16 or wider units only when it is well formed, and
 * covers a few small UTF-16 helpers. Each Utf8Case is run through both kl_utf8_to_utf16 and
 * ConvertUTF8toWide at width 2, so the two converters must accept and reject exactly the same
 * inputs. When conversion fails, the first converter must return null with a zero count. The wide
 * converter must return false, leave the output pointer where it was and point the error pointer
 * at the offending sequence. Further tests cover null input, widths 1 and 4, the abort on any
 * other width, length and trimming helpers and the whitespace table.
 */
#include "kiln/support/klUTF8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;

namespace
{

using Units = std::vector<unsigned short>;

// One conversion case: utf16 stays empty for invalid input, and errorOffset is only checked when
// valid is false.
struct Utf8Case
{
    const char* name;
    std::string utf8;
    bool valid;
    Units utf16;
    size_t errorOffset; // where the conversion stops when invalid
};

// Lets gtest label a failing case by its name instead of dumping raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8ToUtf16 : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8ToUtf16, ConvertsWellFormedTextOnly)
{
    const Utf8Case& c = GetParam();
    // Starting at -1 shows that the converter really writes the count, including the 0 it must
    // report on failure.
    int count = -1;
    unsigned short* result = kl_utf8_to_utf16(c.utf8.c_str(), &count);
    if (!c.valid)
    {
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(count, 0);
    }
    else
    {
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(count, static_cast<int>(c.utf16.size()));
        // Comparing count + 1 units also checks the zero terminator; for "ascii" the expected
        // units are 'A', 'b', ' ', '1', 0.
        EXPECT_EQ(Units(result, result + count + 1),
                  [&]
                  {
                      Units terminated = c.utf16;
                      terminated.push_back(0);
                      return terminated;
                  }());
    }
    // On failure result is null, and delete[] on a null pointer does nothing.
    delete[] result;

    // The wide converter agrees, stops on the offending sequence and leaves the result
    // pointer alone when it fails.
    std::vector<char> buffer(c.utf8.size() * 2 + 2);
    // The buffer holds two bytes per input byte plus two spare bytes; no UTF-8 sequence yields
    // more UTF-16 units than it has bytes.
    char* resultPtr = buffer.data();
    const unsigned char* errorPtr = nullptr;
    const bool ok = ConvertUTF8toWide(2, c.utf8, resultPtr, errorPtr);
    EXPECT_EQ(ok, c.valid);
    if (ok)
    {
        // At width 2 the pointer moves two bytes per unit; "fourBytesToPair" gives two units, so
        // it ends 4 bytes past the start.
        EXPECT_EQ(resultPtr, buffer.data() + 2 * c.utf16.size());
    }
    else
    {
        EXPECT_EQ(resultPtr, buffer.data());
        // The offset is where the bad sequence begins, not where decoding noticed the problem. For
        // "ok\xC3" it is 2, the lead byte of the truncated sequence.
        EXPECT_EQ(errorPtr, reinterpret_cast<const unsigned char*>(c.utf8.data()) + c.errorOffset);
    }
}

// Rejected cases include overlong forms, encoded surrogates, code points above 0x10FFFF, stray or
// bad continuation bytes, truncated sequences and five- or six-byte forms. The name lambda makes
// each case's name its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16,
    testing::Values(
        Utf8Case{"empty", "", true, {}, 0}, Utf8Case{"ascii", "Ab 1", true, {'A', 'b', ' ', '1'}, 0},
        Utf8Case{"twoBytes", "\xC3\xA9", true, {0x00E9}, 0}, Utf8Case{"lowestTwoBytes", "\xC2\x80", true, {0x0080}, 0},
        Utf8Case{"threeBytes", "\xE2\x82\xAC", true, {0x20AC}, 0},
        Utf8Case{"lastBeforeSurrogates", "\xED\x9F\xBF", true, {0xD7FF}, 0},
        Utf8Case{"topOfBasicPlane", "\xEF\xBF\xBF", true, {0xFFFF}, 0},
        Utf8Case{"fourBytesToPair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}, 0},
        Utf8Case{"lastCodePoint", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}, 0},
        Utf8Case{"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x90\x80\x80z", true, {'a', 0xE9, 0x20AC, 0xD800, 0xDC00, 'z'}, 0},
        Utf8Case{"overlongZero", "ab\xC0\x80", false, {}, 2}, Utf8Case{"overlongC1", "\xC1\xBF", false, {}, 0},
        Utf8Case{"overlongThree", "\xE0\x9F\xBF", false, {}, 0},
        Utf8Case{"overlongFour", "\xF0\x8F\xBF\xBF", false, {}, 0},
        Utf8Case{"highSurrogate", "x\xED\xA0\x80", false, {}, 1},
        Utf8Case{"lowSurrogate", "\xED\xBF\xBF", false, {}, 0},
        Utf8Case{"aboveLastCodePoint", "\xF4\x90\x80\x80", false, {}, 0},
        Utf8Case{"leadF5", "\xF5\x80\x80\x80", false, {}, 0}, Utf8Case{"strayContinuation", "a\x80", false, {}, 1},
        Utf8Case{"badTrailByte", "\xC3\x41", false, {}, 0}, Utf8Case{"truncatedTwo", "ok\xC3", false, {}, 2},
        Utf8Case{"truncatedFour", "\xF0\x9F\x98", false, {}, 0},
        Utf8Case{"fiveByteForm", "\xF8\x88\x80\x80\x80", false, {}, 0},
        Utf8Case{"sixByteForm", "\xFC\x84\x80\x80\x80\x80", false, {}, 0}, Utf8Case{"byteFF", "\xFF", false, {}, 0}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// A null input gives null and resets the count to 0. The overload without a count still converts
// and terminates the text.
TEST(Utf8ToUtf16Null, NullGivesNull)
{
    int count = 7;
    EXPECT_EQ(kl_utf8_to_utf16(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    unsigned short* plain = kl_utf8_to_utf16("x");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain[0], 'x');
    delete[] plain;
}

// Width 1 checks the bytes and copies them unchanged. On error nothing is committed, and the error
// points at the surrogate's lead byte, offset 2.
TEST(ConvertUTF8toWide, WidthOneValidatesAndCopies)
{
    const std::string good = "a\xE2\x82\xAC";
    std::vector<char> buffer(8, 0);
    char* resultPtr = buffer.data();
    const unsigned char* errorPtr = nullptr;
    ASSERT_TRUE(ConvertUTF8toWide(1, good, resultPtr, errorPtr));
    EXPECT_EQ(resultPtr, buffer.data() + good.size());
    EXPECT_EQ(std::string(buffer.data(), good.size()), good);

    const std::string bad = "ab\xED\xA0\x80";
    resultPtr = buffer.data();
    ASSERT_FALSE(ConvertUTF8toWide(1, bad, resultPtr, errorPtr));
    EXPECT_EQ(resultPtr, buffer.data());
    EXPECT_EQ(errorPtr, reinterpret_cast<const unsigned char*>(bad.data()) + 2);
}

// Width 4 writes one 32-bit value per code point. The 7 input bytes give 3 values, so the pointer
// ends 12 bytes past the start.
TEST(ConvertUTF8toWide, WidthFourGivesCodePoints)
{
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
    std::vector<uint32_t> buffer(text.size(), 0);
    char* resultPtr = reinterpret_cast<char*>(buffer.data());
    const unsigned char* errorPtr = nullptr;
    ASSERT_TRUE(ConvertUTF8toWide(4, text, resultPtr, errorPtr));
    EXPECT_EQ(resultPtr, reinterpret_cast<char*>(buffer.data() + 3));
    EXPECT_EQ(std::vector<uint32_t>(buffer.begin(), buffer.begin() + 3), (std::vector<uint32_t>{'a', 0xE9, 0x1F600}));

    const std::string surrogate = "\xED\xB0\x80";
    resultPtr = reinterpret_cast<char*>(buffer.data());
    EXPECT_FALSE(ConvertUTF8toWide(4, surrogate, resultPtr, errorPtr));
}

// Any width other than 1, 2 or 4 must fail an assertion whose text contains the expected message.
TEST(ConvertUTF8toWideDeathTest, OtherWidthsStopTheProgram)
{
    std::vector<char> buffer(8);
    char* resultPtr = buffer.data();
    const unsigned char* errorPtr = nullptr;
    EXPECT_DEATH(ConvertUTF8toWide(3, "abc", resultPtr, errorPtr), "WideCharWidth == 1");
}

TEST(Utf16Text, LengthAndVector)
{
    const unsigned short text[] = {'h', 0x20AC, 'i', 0, 'x', 0};
    // kl_wcslen counts units up to the first zero; text + 3 starts on a terminator and gives 0.
    EXPECT_EQ(kl_wcslen(text), 3);
    EXPECT_EQ(kl_wcslen(text + 3), 0);
    EXPECT_EQ(kl_utf16_vec_from_utf16_str(text), (Units{'h', 0x20AC, 'i'}));
    EXPECT_TRUE(kl_utf16_vec_from_utf16_str(text + 3).empty());
}

TEST(Utf16Text, IsspaceUnicodeMatchesTheWhiteSpaceList)
{
    // The listed spaces include the line and paragraph separators, NEL, no-break spaces and the
    // ideographic space. Their neighbours, zero-width space 0x200B and BOM 0xFEFF must not count
    // as spaces.
    const Units spaces = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                          0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    const Units others = {0x00,   0x08,   0x0E,   0x1F,   0x21,   'a',    0x84,   0x86,
                          0x9F,   0xA1,   0x167F, 0x1681, 0x1FFF, 0x200B, 0x2027, 0x202A,
                          0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF};
    for (unsigned short ch : spaces)
        EXPECT_TRUE(isspace_unicode(ch)) << std::hex << ch;
    for (unsigned short ch : others)
        EXPECT_FALSE(isspace_unicode(ch)) << std::hex << ch;
}

struct TrimCase
{
    Units before;
    Units after;
};

void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << testing::PrintToString(c.before);
}

class TrimWhiteSpace : public testing::TestWithParam<TrimCase>
{
};

// Only the trailing whitespace run is removed, including non-ASCII 0x3000. Leading and inner
// spaces stay.
TEST_P(TrimWhiteSpace, RemovesOnlyTheTrailingRun)
{
    Units text = GetParam().before;
    kl_utf8_trim_ws(text);
    EXPECT_EQ(text, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimWhiteSpace,
                         testing::Values(TrimCase{{}, {}}, TrimCase{{' ', ' ', ' '}, {}},
                                         TrimCase{{' ', 'a', ' ', 'b'}, {' ', 'a', ' ', 'b'}},
                                         TrimCase{{'a', 'b', ' ', '\t', 0x3000}, {'a', 'b'}},
                                         TrimCase{{'a', ' ', 'b', '\n'}, {'a', ' ', 'b'}}));

struct FindLastCase
{
    Units text;
    unsigned short ch;
    int index;
};

void PrintTo(const FindLastCase& c, std::ostream* os)
{
    *os << testing::PrintToString(c.text);
}

class FindLastNotChar : public testing::TestWithParam<FindLastCase>
{
};

// The result is the index of the last unit that differs from ch, or -1 when the text is empty or
// all ch; for "xxyx" with 'x' it is 2.
TEST_P(FindLastNotChar, GivesTheLastDifferentUnitOrMinusOne)
{
    EXPECT_EQ(kl_utf16_find_last_not_char(GetParam().text, GetParam().ch), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindLastNotChar,
                         testing::Values(FindLastCase{{}, ' ', -1}, FindLastCase{{' ', ' '}, ' ', -1},
                                         FindLastCase{{'a', ' ', ' '}, ' ', 0}, FindLastCase{{' ', 'a'}, ' ', 1},
                                         FindLastCase{{'x', 'x', 'y', 'x'}, 'x', 2}));

} // namespace
