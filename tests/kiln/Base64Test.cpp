/*
 * Checks base64Decode, which decodes text into a newly allocated buffer and returns that buffer's
 * length. Each case pairs input text with the expected bytes, and an empty expectation means the
 * call returns 0 and sets the output pointer to null. The cases show that characters outside the
 * alphabet are skipped, decoding stops at the first '=', and a missing pad still keeps whole bytes
 * while a trailing lone character is dropped. A lone character before padding makes the whole call
 * fail.
 */
#include "kiln/support/base64.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

struct Base64Case
{
    const char* name;
    std::string text;
    std::vector<unsigned char> expected; // empty: 0 and no buffer
};

void PrintTo(const Base64Case& c, std::ostream* os)
{
    *os << c.name;
}

class Base64Decode : public testing::TestWithParam<Base64Case>
{
};

TEST_P(Base64Decode, DecodesAsTheAlphabetAndEndMarkerSay)
{
    const Base64Case& c = GetParam();
    // The output starts as a non-null dummy, so a failing call is seen to overwrite it with null.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int length = kiln::base64Decode(reinterpret_cast<const unsigned char*>(c.text.data()),
                                          static_cast<unsigned int>(c.text.size()), &out);
    ASSERT_EQ(length, static_cast<int>(c.expected.size()));
    if (c.expected.empty())
    {
        EXPECT_EQ(out, nullptr);
    }
    else
    {
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(out, out + length), c.expected);
    }
    // In the empty cases out is null, and delete[] on null does nothing.
    delete[] out;
}

// Builds the expected bytes from a C string, leaving out its terminator.
std::vector<unsigned char> bytes(const char* text)
{
    return std::vector<unsigned char>(text, text + std::char_traits<char>::length(text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    testing::Values(Base64Case{"fullGroup", "TWFu", bytes("Man")}, Base64Case{"threeBeforePad", "TWE=", bytes("Ma")},
                    Base64Case{"twoBeforePad", "TQ==", bytes("M")},
                    Base64Case{"twoBeforePadAfterGroups", "TWFuTQ==", bytes("ManM")},
                    Base64Case{"oneBeforePadFails", "TWFuT===", {}}, Base64Case{"oneBeforeSinglePadFails", "T=", {}},
                    Base64Case{"whitespaceAndLineBreaks", " TW\r\nFu\tTW E=\n", bytes("ManMa")},
                    Base64Case{"foreignCharactersSkipped", "T*W-F.u", bytes("Man")},
                    Base64Case{"missingPadKeepsTwoBytes", "TWFuTWE", bytes("ManMa")},
                    Base64Case{"missingPadKeepsOneByte", "TWFuTQ", bytes("ManM")},
                    Base64Case{"missingPadAfterLineBreak", "TWFu\nTQ\n", bytes("ManM")},
                    Base64Case{"missingPadLoneCharacterDropped", "TWFuT", bytes("Man")},
                    Base64Case{"missingPadLoneCharacterAfterLineBreakDropped", "TWFu\nT\n", bytes("Man")},
                    Base64Case{"onlyALoneCharacter", "T", {}}, Base64Case{"stopsAtFirstPad", "TWE=TWFu", bytes("Ma")},
                    Base64Case{"wholeAlphabetRanges", "AZaz09+/", {0x01, 0x96, 0xB3, 0xD3, 0xDF, 0xBF}},
                    Base64Case{"highBytes", "/+8A", {0xFF, 0xEF, 0x00}}, Base64Case{"empty", "", {}},
                    Base64Case{"onlyPad", "=", {}}, Base64Case{"onlyForeign", "!!!!\x80\xff", {}}),
    [](const testing::TestParamInfo<Base64Case>& info) { return std::string(info.param.name); });

TEST(Base64DecodeNull, NullTextGivesNothing)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // A null text gives 0 and a null buffer even when the given length is nonzero.
    EXPECT_EQ(kiln::base64Decode(nullptr, 4, &out), 0);
    EXPECT_EQ(out, nullptr);
}

} // namespace
