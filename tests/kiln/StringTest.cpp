/*
 * Checks how KLString converts text to int, double, float and bool, how it formats and cuts text
 * at the maximum length, and how it builds from bytes and files, copies and compares. It also
 * checks the small boxed value types, the library version string, and that numbers are parsed and
 * printed the same whatever C locale the process has set. The fixture pops the shared pool
 * manager's current pool after each test.
 */
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLBool.h"
#include "kiln/base/KLDataVisitor.h"
#include "kiln/base/KLDouble.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLString.h"
#include "kiln/base/KLVersion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace kiln;

namespace
{

class StringTest : public ::testing::Test
{
protected:
    // Popping the current pool after every test ends the test's autorelease scope.
    void TearDown() override { KLPoolManager::sharedPoolManager()->pop(); }
};

struct ConversionCase
{
    const char* text;
    int intValue;
    double doubleValue;
    bool boolValue;
};

TEST_F(StringTest, ConvertsTextToNumbersAndTruth)
{
    // Truth is false only for empty text, "0" and lowercase "false", so " " and "0.0" count as
    // true; integers stop at the first character that is not a digit (3.75 gives 3, 1e3 gives 1)
    // and clamp to INT_MAX or INT_MIN, while doubles read fractions and exponents.
    const ConversionCase cases[] = {
        {"", 0, 0.0, false},
        {"0", 0, 0.0, false},
        {"false", 0, 0.0, false},
        {"FALSE", 0, 0.0, true},
        {"true", 0, 0.0, true},
        {" ", 0, 0.0, true},
        {"0.0", 0, 0.0, true},
        {"  42abc", 42, 42.0, true},
        {"-17", -17, -17.0, true},
        {"+8", 8, 8.0, true},
        {"3.75", 3, 3.75, true},
        {"-0.5", 0, -0.5, true},
        {"1e3", 1, 1000.0, true},
        {"abc", 0, 0.0, true},
        {"99999999999", INT_MAX, 99999999999.0, true},
        {"-99999999999", INT_MIN, -99999999999.0, true},
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        KLString* s = KLString::create(c.text);
        EXPECT_EQ(s->intValue(), c.intValue);
        EXPECT_DOUBLE_EQ(s->doubleValue(), c.doubleValue);
        EXPECT_FLOAT_EQ(s->floatValue(), static_cast<float>(c.doubleValue));
        EXPECT_EQ(s->boolValue(), c.boolValue);
    }
}

TEST_F(StringTest, FormatsAndCutsAtTheMaximumLength)
{
    EXPECT_STREQ(KLString::createWithFormat("%d-%s-%.2f", 7, "x", 2.5)->getCString(), "7-x-2.50");
    // A formatted zero byte ends the text.
    EXPECT_STREQ(KLString::createWithFormat("ab%cd", 0)->getCString(), "ab");

    struct Case
    {
        size_t length;
        size_t kept;
    };
    // The limit counts the closing zero byte, so one less character is kept, and longer results
    // are cut rather than rejected.
    const size_t max = kKLStringMaxFormatLength - 1;
    for (const Case& c :
         {Case{255, 255}, Case{256, 256}, Case{257, 257}, Case{max, max}, Case{max + 1, max}, Case{200000, max}})
    {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'a');
        KLString* s = KLString::createWithFormat("%s", text.c_str());
        EXPECT_EQ(s->length(), c.kept);
        EXPECT_EQ(s->m_sString, text.substr(0, c.kept));
    }

    // A failed format leaves the text as it was.
    KLString s("kept");
    // A zero-initialised va_list with a null format makes the format fail, and the object must
    // keep its earlier text.
    va_list none{};
    EXPECT_FALSE(s.initWithFormatAndValist(nullptr, none));
    EXPECT_STREQ(s.getCString(), "kept");
}

TEST_F(StringTest, TextEndsAtTheFirstZeroByteOfDataAndCopies)
{
    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd'};
    // Reading stops at the first zero byte: the slice after it reads "cd", zero length gives an
    // empty string, and null data gives null.
    EXPECT_STREQ(KLString::createWithData(bytes, sizeof(bytes))->getCString(), "ab");
    EXPECT_STREQ(KLString::createWithData(bytes + 3, 2)->getCString(), "cd");
    EXPECT_EQ(KLString::createWithData(bytes, 0)->length(), 0u);
    EXPECT_EQ(KLString::createWithData(nullptr, 4), nullptr);

    // Built from a std::string, the zero byte and what follows stay (length 5), but the copy keeps
    // only "ab", so it is not equal to its source.
    KLString withZero(std::string("ab\0cd", 5));
    EXPECT_EQ(withZero.length(), 5u);
    KLString* copy = static_cast<KLString*>(withZero.copy());
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(copy->m_sString, "ab");
    EXPECT_FALSE(copy->isEqual(&withZero));
    KLString ab("ab");
    EXPECT_TRUE(copy->isEqual(&ab));
    EXPECT_FALSE(copy->isEqual(KLInteger::create(0)));
    copy->release();
}

TEST_F(StringTest, ReadsWholeFilesUpToTheFirstZeroByte)
{
    KLString* s = KLString::createWithContentsOfFile(ORLUNE_FIXTURES "base/text-with-zero.txt");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "first line\nsecond ");
    EXPECT_EQ(KLString::createWithContentsOfFile(ORLUNE_FIXTURES "base/no-such-file.txt"), nullptr);
}

TEST_F(StringTest, BoxedValuesAndVersion)
{
    EXPECT_EQ(KLInteger::create(-3)->getValue(), -3);
    EXPECT_DOUBLE_EQ(KLDouble::create(0.25)->getValue(), 0.25);
    EXPECT_TRUE(KLBool::create(true)->getValue());
    EXPECT_STREQ(kilnVersion(), "kiln 2.2.6");
}

// Builds a locale whose decimal separator is a comma in a scratch folder, so that the test
// does not depend on which locales the machine has installed. Empty when that is impossible.
std::string makeCommaLocale(const std::string& dir)
{
    const std::string source = dir + "/comma.src";
    // The source defines only LC_NUMERIC with a comma decimal point; localedef writes the compiled
    // locale into dir, which LOCPATH points at below.
    std::ofstream(source) << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    const std::string command =
        "localedef -i '" + source + "' -f ANSI_X3.4-1968 '" + dir + "/xx_COMMA' >/dev/null 2>&1";
    // Only a failure to run the shell returns empty here; a failed localedef shows up later, when
    // setlocale or the snprintf probe disagrees.
    if (std::system(command.c_str()) == -1)
    {
        return "";
    }
    return "xx_COMMA";
}

TEST_F(StringTest, NumbersIgnoreTheProcessLocale)
{
    char dirTemplate[] = "/tmp/orlune-locale-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string name = makeCommaLocale(dir);
    setenv("LOCPATH", dir.c_str(), 1);
    const bool switched = !name.empty() && std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
    char probe[16];
    // The probe confirms that printf really writes a comma, so the test is skipped whenever the
    // locale did not take effect.
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    const bool commaActive = switched && std::string(probe) == "1,5";

    // Every value is computed while the comma locale is active, and all expectations wait until
    // the locale has been reset.
    double parsed = KLString::create("1.5")->doubleValue();
    float parsedFloat = KLString::create("2.25")->floatValue();
    std::string formatted = KLString::createWithFormat("%.2f", 2.25)->m_sString;
    KLPrettyPrinter printer;
    KLDouble::create(0.5)->acceptVisitor(printer);

    // Restores the C locale and removes the scratch folder before any skip or expectation, so a
    // failure cannot leave the process in the comma locale.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    std::system(("rm -rf '" + dir + "'").c_str());
    if (!commaActive)
    {
        GTEST_SKIP() << "no comma-decimal locale could be made on this machine";
    }
    EXPECT_DOUBLE_EQ(parsed, 1.5);
    EXPECT_FLOAT_EQ(parsedFloat, 2.25f);
    EXPECT_EQ(formatted, "2.25");
    EXPECT_EQ(printer.getResult(), "0.500000");
}

} // namespace
