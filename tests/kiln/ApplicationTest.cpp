/*
 * Tests the Linux application singleton and the helpers around it. Running calls the launch hook
 * and links the director caller only when launching succeeds, and animation intervals become whole
 * sixtieths. The target platform and the current language come from settings and the locale
 * environment, and logging and the time-of-day clock are checked too. TestApplication registers
 * itself as the shared application when constructed, and death tests check the assertions that
 * guard that single registration. Tests that use the shared director caller destroy it at the end,
 * and the language tests restore the four locale variables and clear the override.
 */
#include "kiln/platform/KLApplication.h"

#include "kiln/platform/KLCommon.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>

using namespace kiln;

namespace
{

class TestApplication : public KLApplication
{
public:
    // launches is what applicationDidFinishLaunching returns, and that decides whether run links
    // the director caller.
    explicit TestApplication(bool launches = true) : m_launches(launches) {}
    bool applicationDidFinishLaunching() override
    {
        ++launchCalls;
        return m_launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    // Forgets the registration, so that destroying this object is destroying a stranger.
    static void forgetInstance() { sm_pSharedApplication = nullptr; }

    int launchCalls = 0;

private:
    bool m_launches;
};

TEST(ApplicationTest, RunLaunchesAndStartsTheFramePumpOnlyWhenLaunchingSucceeds)
{
    // Each pass builds its app in scope, so that app's registration ends before the next pass
    // constructs another.
    for (bool launches : {false, true})
    {
        TestApplication app(launches);
        EXPECT_EQ(KLApplication::sharedApplication(), &app);
        // run returns 0 whether launching succeeds or not; only the link state tells the two
        // apart.
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launchCalls, 1);
        EXPECT_EQ(KLDirectorCaller::sharedDirectorCaller()->isLinked(), launches);
        // Destroying the shared director caller lets the next pass or test start from a fresh one.
        KLDirectorCaller::destroy();
    }
}

TEST(ApplicationTest, FrameIntervalIsTheAnimationIntervalInWholeSixtieths)
{
    struct Case
    {
        double seconds;
        int interval;
    };
    // Each interval is seconds times 60 as a whole number: 0.25 s gives 15 and 0.1 s gives 6.
    // 1/120 s is half a sixtieth and gives 0, and negative, zero and NaN inputs also give 0. 1e12
    // s stops at the largest int.
    const Case cases[] = {{1.0 / 60, 1},     {1.0 / 30, 2}, {0.25, 15}, {0.1, 6},
                          {1.0 / 120, 0},    {-1.0, 0},     {0.0, 0},   {std::numeric_limits<double>::quiet_NaN(), 0},
                          {1e12, 2147483647}};
    TestApplication app;
    for (const Case& c : cases)
    {
        app.setAnimationInterval(c.seconds);
        EXPECT_EQ(KLDirectorCaller::sharedDirectorCaller()->getInterval(), c.interval) << c.seconds;
        // Every setAnimationInterval call leaves the caller linked, even when the interval comes
        // out as 0.
        EXPECT_TRUE(KLDirectorCaller::sharedDirectorCaller()->isLinked());
    }
    KLDirectorCaller::destroy();
}

TEST(ApplicationTest, TargetPlatformIsAPhoneUnlessSet)
{
    TestApplication app;
    EXPECT_EQ(app.getTargetPlatform(), kTargetIphone);
    KLApplication::setTargetPlatform(kTargetIpad);
    EXPECT_EQ(app.getTargetPlatform(), kTargetIpad);
    // The target platform is a static setting, so the default is put back for later tests.
    KLApplication::setTargetPlatform(kTargetIphone);
}

// The locale environment of one case; null leaves the variable unset.
struct LanguageCase
{
    // Passed to setPreferredLanguage, which stands for the --lang override; null clears it.
    const char* overrideCode;
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    klLanguageType expected;
};

// gtest uses this to name a failing parameter; unset values print as "-" and set ones in quotes,
// so an empty value can be told apart from an unset one.
void PrintTo(const LanguageCase& c, std::ostream* os)
{
    auto text = [](const char* value) { return value == nullptr ? std::string("-") : "'" + std::string(value) + "'"; };
    *os << "lang=" << text(c.overrideCode) << " LANGUAGE=" << text(c.language) << " LC_ALL=" << text(c.lcAll)
        << " LC_MESSAGES=" << text(c.lcMessages) << " LANG=" << text(c.lang);
}

class LanguageTest : public ::testing::TestWithParam<LanguageCase>
{
protected:
    // Listed in the precedence order the cases below check.
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
        {
            const char* value = std::getenv(kNames[i]);
            // The saved string alone cannot tell an unset variable from an empty one, hence
            // m_wasSet.
            m_saved[i] = value != nullptr ? value : "";
            m_wasSet[i] = value != nullptr;
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
        {
            setVariable(kNames[i], m_wasSet[i] ? m_saved[i].c_str() : nullptr);
        }
        // Clears the override so that it cannot leak into the next case.
        KLApplication::setPreferredLanguage(nullptr);
    }
    // A null value unsets the variable, matching the LanguageCase rule.
    static void setVariable(const char* name, const char* value)
    {
        if (value != nullptr)
        {
            setenv(name, value, 1);
        }
        else
        {
            unsetenv(name);
        }
    }

private:
    std::string m_saved[4];
    bool m_wasSet[4] = {};
};

TEST_P(LanguageTest, FirstPreferredLanguageMapsThroughTheTable)
{
    const LanguageCase& c = GetParam();
    setVariable("LANGUAGE", c.language);
    setVariable("LC_ALL", c.lcAll);
    setVariable("LC_MESSAGES", c.lcMessages);
    setVariable("LANG", c.lang);
    // The environment and the override are both set before the application is asked for its
    // language.
    KLApplication::setPreferredLanguage(c.overrideCode);
    TestApplication app;
    EXPECT_EQ(app.getCurrentLanguage(), c.expected);
}

// Only the language part before '_' or '.' counts in the environment, and it must be lower case
// there, since "ZH_CN" falls back to English. Languages outside the table such as "sv" fall back
// to English as well. In LANGUAGE an empty entry before ':' is skipped, while the override matches
// in any case and an empty override is ignored.
INSTANTIATE_TEST_SUITE_P(Environments, LanguageTest,
                         ::testing::Values(
                             // One variable, in its usual forms.
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "zh_CN.UTF-8", kLanguageChinese},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "pt_BR", kLanguagePortuguese},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "sv", kLanguageEnglish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "sv_SE.UTF-8", kLanguageEnglish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "C", kLanguageEnglish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "C.UTF-8", kLanguageEnglish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "POSIX", kLanguageEnglish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "", kLanguageEnglish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, nullptr, kLanguageEnglish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "es_ES@euro", kLanguageSpanish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "ZH_CN", kLanguageEnglish},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "ar_EG.UTF-8", kLanguageArabic},
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "hu_HU", kLanguageHungarian},
                             // Precedence: LANGUAGE, then LC_ALL, LC_MESSAGES, LANG; empty counts as unset.
                             LanguageCase{nullptr, "zh_CN:en", "de_DE.UTF-8", nullptr, "fr_FR", kLanguageChinese},
                             LanguageCase{nullptr, ":fr:de", nullptr, nullptr, "ru_RU", kLanguageFrench},
                             LanguageCase{nullptr, "", "de_DE.UTF-8", "it_IT", "fr_FR", kLanguageGerman},
                             LanguageCase{nullptr, nullptr, "", "ja_JP.eucJP", "fr_FR", kLanguageJapanese},
                             LanguageCase{nullptr, nullptr, nullptr, "", "ko_KR", kLanguageKorean},
                             LanguageCase{nullptr, "nl", nullptr, nullptr, nullptr, kLanguageDutch},
                             // The --lang override comes before everything.
                             LanguageCase{"zh-Hans", "fr", "de", "it", "ru", kLanguageChinese},
                             LanguageCase{"pt-BR", nullptr, nullptr, nullptr, "de_DE", kLanguagePortuguese},
                             // In any case.
                             LanguageCase{"JA", nullptr, nullptr, nullptr, "de_DE", kLanguageJapanese},
                             LanguageCase{"Zh-Hans", nullptr, nullptr, nullptr, "de_DE", kLanguageChinese},
                             LanguageCase{"rU_ru", nullptr, nullptr, nullptr, "de_DE", kLanguageRussian},
                             LanguageCase{"", nullptr, nullptr, nullptr, "it_IT", kLanguageItalian}));

TEST(ApplicationDeathTest, SecondApplicationStopsTheProgram)
{
    // The threadsafe style runs each death statement in a freshly started process, so state from
    // other tests does not affect the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestApplication app;
    // A second construction while the first app is still registered triggers an assertion whose
    // message contains that text.
    EXPECT_DEATH({ TestApplication second; }, "! sm_pSharedApplication");
}

TEST(ApplicationDeathTest, DestroyingAnUnregisteredApplicationStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // forgetInstance clears the registration, so the destructor's check that it is destroying the
    // registered instance fails.
    EXPECT_DEATH(
        {
            TestApplication* app = new TestApplication();
            TestApplication::forgetInstance();
            delete app;
        },
        "this == sm_pSharedApplication");
}

TEST(ApplicationDeathTest, AskingForTheApplicationBeforeOneExistsStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No application has been constructed in the child, so the lookup asserts.
    EXPECT_DEATH(KLApplication::sharedApplication(), "sm_pSharedApplication");
}

TEST(LogTest, WritesPrefixMessageAndNewlineAndCutsLongMessages)
{
    struct Case
    {
        std::string message;
        std::string expected;
    };
    // KLLog adds the "Kiln: " prefix and a newline and keeps at most 16383 characters of the
    // message, so the 20000-character case comes back as its first 16383.
    const Case cases[] = {
        {"hello 42", "Kiln: hello 42\n"},
        {"", "Kiln: \n"},
        {std::string(16383, 'x'), "Kiln: " + std::string(16383, 'x') + "\n"},
        {std::string(20000, 'y'), "Kiln: " + std::string(16383, 'y') + "\n"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        KLLog("%s", c.message.c_str());
        // Flushing before reading the capture makes sure buffered output has reached it.
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.message.size();
    }

    testing::internal::CaptureStdout();
    KLLog("%d frames in %.2f s", 3, 0.5);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Kiln: 3 frames in 0.50 s\n");
}

TEST(TimeOfDayTest, FillsTheRecordFromTheRealOrTheVirtualClock)
{
    // With both the record and the zone null the call still returns 0.
    EXPECT_EQ(getTimeOfDay(nullptr, nullptr), 0);

    // Starting from -1 shows whether the call really filled both fields.
    kl_timeval now = {-1, -1};
    EXPECT_EQ(getTimeOfDay(&now, nullptr), 0);
    EXPECT_GT(now.tv_sec, 1500000000); // after 2017
    EXPECT_GE(now.tv_usec, 0);
    EXPECT_LT(now.tv_usec, 1000000);

    const kl_timeval fixed = {12, 345678};
    // With a virtual time set, each read returns the fixed value until
    // setVirtualTimeOfDay(nullptr) turns it off.
    setVirtualTimeOfDay(&fixed);
    EXPECT_TRUE(isVirtualTimeOfDay());
    getTimeOfDay(&now, nullptr);
    EXPECT_EQ(now.tv_sec, 12);
    EXPECT_EQ(now.tv_usec, 345678);
    setVirtualTimeOfDay(nullptr);
    EXPECT_FALSE(isVirtualTimeOfDay());
    getTimeOfDay(&now, nullptr);
    EXPECT_GT(now.tv_sec, 1500000000);
}

} // namespace
