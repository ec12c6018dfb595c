#include "Classes/GameUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

struct GbkCase
{
    const char* name;
    const char* gbk;
    const char* utf8;
};

TEST(GameUtilsTest, GbkToUtf8)
{
    const GbkCase cases[] = {
        {"empty", "", ""},
        {"ascii", "Ok, Rate us 5!", "Ok, Rate us 5!"},
        {"chinese", "\xb5\xe3\xbb\xf7\xbf\xaa\xca\xbc", "点击开始"},
        {"kana with a mark", "\xa5\xaf\xa5\xea\xa5\xc3\xa5\xaf \xa5\xb9\xa5\xbf\xa9\x60\xa5\xc8", "クリック スタート"},
        {"cyrillic", "\xa7\xaf\xa7\xd1 \xa7\xd2", "На б"},
        // 0xFF never starts a GBK character: it is left out and the rest converted.
        {"illegal byte", "\xb5\xe3\xff\xbb\xf7ok", "点击ok"},
        {"illegal bytes at both ends",
         "\xff"
         "ab\xff",
         "ab"},
        // A lead byte with nothing after it ends the conversion with what came before.
        {"cut at the end", "\xb5\xe3\xbb", "点"},
        {"only an illegal byte", "\xff", ""},
    };
    for (const GbkCase& c : cases)
    {
        EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8) << c.name;
    }
}

TEST(GameUtilsTest, ConvertCharsetResultCodes)
{
    char out[8] = {};
    EXPECT_EQ(convertCharset("GBK", "UTF-8", out, sizeof(out), "x", 0), -1);
    // Two Chinese characters need six bytes of UTF-8.
    EXPECT_EQ(convertCharset("GBK", "UTF-8", out, 5, "\xb5\xe3\xbb\xf7", 4), -5);
    EXPECT_EQ(std::string(out, 3), "点");
    // Exactly filling the buffer leaves no end mark; the length is still right.
    char exact[6];
    EXPECT_EQ(convertCharset("GBK", "UTF-8", exact, sizeof(exact), "\xb5\xe3\xbb\xf7", 4), 6);
    EXPECT_EQ(std::string(exact, 6), "点击");
    EXPECT_EQ(convertCharset("NO-SUCH-SET", "UTF-8", out, sizeof(out), "ab", 2), -6);
}

TEST(GameUtilsTest, ShareTextPutsTheScoreInAndAddsTheLinkAfterFormatting)
{
    setenv("ORLUNE_DOWNLOAD_LINK", "https://d.example/get%20it%s", 1);
    EXPECT_EQ(shareTextWithLink("I walked %d floors.", 7), "I walked 7 floors.https://d.example/get%20it%s");
    // A sentence left empty (the Korean table) gets no link of its own.
    EXPECT_EQ(shareTextWithLink("", 7), "");
    unsetenv("ORLUNE_DOWNLOAD_LINK");
    EXPECT_NE(shareTextWithLink("%d", 3).find("3http"), std::string::npos);
}

TEST(GameUtilsTest, TypeNameTableIgnoresLetterCase)
{
    initTypeNameTable();
    const auto& table = getTypeNameTable();
    EXPECT_EQ(table.size(), 40u);
    struct Entry
    {
        const char* key;
        int code;
    };
    const Entry entries[] = {{"bool", 1}, {"str", 15},    {"str_n", 24}, {"uchar3_n", 25}, {"float4_n", 30},
                             {"RGB", 9},  {"Rgba_N", 26}, {"pos2", 13},  {"rect", 14},     {"size2_n", 29}};
    for (const Entry& e : entries)
    {
        const auto found = table.find(e.key);
        ASSERT_NE(found, table.end()) << e.key;
        EXPECT_EQ(found->second, e.code) << e.key;
    }
    EXPECT_EQ(table.find("double"), table.end());
    initTypeNameTable();
    EXPECT_EQ(table.size(), 40u);
}

} // namespace
