/*
 * Exercises the shared configuration: the engine entries it holds from the start, how its getters
 * convert values or fall back to defaults, and how gatherGPUInfo fills fields and "gl." entries
 * through the query functions installed with setGLQueries. The fixture answers those queries from
 * two maps keyed by query name, which tests edit before gathering. Every test begins and ends with
 * null queries and a purged configuration, so no gathered value carries over between tests.
 */
#include "kiln/platform/KLConfiguration.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using kiln::KLConfiguration;
using kiln::KLGLQueries;

namespace
{

// A stand-in GPU whose answers the tests set.
std::map<unsigned int, std::string> g_strings;
// SetUp seeds the values the tests expect back as max texture size (16384), texture units (192)
// and samples (4).
std::map<unsigned int, int> g_integers;
// When set, the string query answers null, but only for the key that gather fills with the
// extension text.
bool g_nullExtensions = false;

// operator[] inserts unknown names as empty strings, so unknown queries answer "" rather than
// null.
const char* fakeGetString(unsigned int name)
{
    if (name == 0x1F03 && g_nullExtensions)
    {
        return nullptr;
    }
    return g_strings[name].c_str();
}

// Unknown integer queries likewise answer 0.
void fakeGetInteger(unsigned int name, int* value)
{
    *value = g_integers[name];
}

class ConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KLConfiguration::purgeConfiguration();
        // Null queries give the no-context state that WithoutAGLContextNothingIsGathered checks.
        KLConfiguration::setGLQueries({nullptr, nullptr});
        g_strings = {{0x1F00, "Vendor A"}, {0x1F01, "renderer"}, {0x1F02, "OpenGL ES 2.0"}, {0x1F03, ""}};
        g_integers = {{0x0D33, 16384}, {0x8B4D, 192}, {0x8D57, 4}};
        g_nullExtensions = false;
    }
    void TearDown() override
    {
        KLConfiguration::setGLQueries({nullptr, nullptr});
        KLConfiguration::purgeConfiguration();
    }

    // Writes the extension text, installs the queries and gathers into the shared instance, which
    // is the same object on every call.
    KLConfiguration* gather(const std::string& extensions)
    {
        g_strings[0x1F03] = extensions;
        KLConfiguration::setGLQueries({fakeGetString, fakeGetInteger});
        KLConfiguration* configuration = KLConfiguration::sharedConfiguration();
        configuration->gatherGPUInfo();
        return configuration;
    }
};

TEST_F(ConfigurationTest, HoldsOnlyTheEngineEntriesAndStartUpDefaultsApply)
{
    KLConfiguration* configuration = KLConfiguration::sharedConfiguration();
    EXPECT_EQ(configuration, KLConfiguration::sharedConfiguration());

    EXPECT_STREQ(configuration->getCString("kiln.version", nullptr), "kiln 2.2.6");
    EXPECT_TRUE(configuration->getBool("kiln.compiled_with_gl_state_cache", false));
    EXPECT_FALSE(configuration->getBool("kiln.compiled_with_profiler", true));

    // The start-up settings are never stored: every getter answers its default.
    EXPECT_EQ(configuration->getNumber("kiln.fps", 60), 60);
    EXPECT_FALSE(configuration->getBool("kiln.display_fps", false));
    EXPECT_STREQ(configuration->getCString("kiln.gl.projection", "3d"), "3d");
    EXPECT_STREQ(configuration->getCString("kiln.texture.pixel_format_for_png", "rgba8888"), "rgba8888");
    EXPECT_FALSE(configuration->getBool("kiln.texture.pvrv2_has_alpha_premultiplied", false));

    // Values of another class give the default; a text gives its decimal value.
    EXPECT_EQ(configuration->getNumber("kiln.version", 60), 0);
    // Booleans give neither a number nor a text, so both getters return their defaults.
    EXPECT_EQ(configuration->getNumber("kiln.compiled_with_gl_state_cache", 7), 7);
    EXPECT_STREQ(configuration->getCString("kiln.compiled_with_profiler", "dflt"), "dflt");
    // A null key answers its null default.
    EXPECT_EQ(configuration->getCString(nullptr, nullptr), nullptr);
}

TEST_F(ConfigurationTest, WithoutAGLContextNothingIsGathered)
{
    KLConfiguration* configuration = KLConfiguration::sharedConfiguration();
    // With null queries, gathering leaves the size at 0, every support flag false and no "gl."
    // entries.
    configuration->gatherGPUInfo();

    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsBGRA8888());
    EXPECT_FALSE(configuration->checkForGLExtension(""));
    EXPECT_EQ(configuration->getCString("gl.vendor", nullptr), nullptr);
}

TEST_F(ConfigurationTest, GathersGPUFactsIntoFieldsAndEntries)
{
    KLConfiguration* configuration =
        gather("GL_OES_vertex_array_object GL_EXT_discard_framebuffer GL_IMG_texture_format_BGRA8888");

    EXPECT_EQ(configuration->getMaxTextureSize(), 16384);
    EXPECT_FALSE(configuration->supportsPVRTC());
    EXPECT_TRUE(configuration->supportsNPOT());
    // The three-eights name is a prefix of the four-eights one.
    EXPECT_TRUE(configuration->supportsBGRA8888());

    EXPECT_STREQ(configuration->getCString("gl.vendor"), "Vendor A");
    EXPECT_STREQ(configuration->getCString("gl.renderer"), "renderer");
    EXPECT_STREQ(configuration->getCString("gl.version"), "OpenGL ES 2.0");
    EXPECT_EQ(configuration->getNumber("gl.max_texture_size", -1), 16384);
    EXPECT_EQ(configuration->getNumber("gl.max_texture_units", -1), 192);
    EXPECT_EQ(configuration->getNumber("gl.max_samples_allowed", -1), 4);
    EXPECT_FALSE(configuration->getBool("gl.supports_PVRTC", true));
    EXPECT_TRUE(configuration->getBool("gl.supports_NPOT", false));
    EXPECT_TRUE(configuration->getBool("gl.supports_BGRA8888", false));
    EXPECT_TRUE(configuration->getBool("gl.supports_discard_framebuffer", false));
    EXPECT_TRUE(configuration->getBool("gl.supports_vertex_array_object", false));

    // Gathering again refreshes every entry.
    g_integers[0x0D33] = 2048;
    g_strings[0x1F00] = "Vendor B";
    // A second gather replaces the entries rather than merging them, so vertex array object
    // support drops to false.
    configuration = gather("GL_IMG_texture_compression_pvrtc");
    EXPECT_EQ(configuration->getMaxTextureSize(), 2048);
    EXPECT_EQ(configuration->getNumber("gl.max_texture_size", -1), 2048);
    EXPECT_STREQ(configuration->getCString("gl.vendor"), "Vendor B");
    EXPECT_TRUE(configuration->supportsPVRTC());
    EXPECT_FALSE(configuration->getBool("gl.supports_vertex_array_object", true));
}

struct ExtensionCase
{
    const char* name;
    bool expected;
};

TEST_F(ConfigurationTest, ExtensionTestIsASubstringSearch)
{
    KLConfiguration* configuration = gather("GL_OES_vertex_array_object GL_EXT_discard_framebuffer");
    // The search is case-sensitive and can span the space between two names, as the fourth and
    // fifth cases show.
    const ExtensionCase cases[] = {
        {"vertex_array_object", true},
        {"GL_EXT_discard_framebuffer", true},
        {"GL_IMG_texture_compression_pvrtc", false},
        {"GL_OES_vertex_array_object GL_EXT", true},
        {"gl_oes_vertex_array_object", false},
    };
    for (const ExtensionCase& c : cases)
    {
        EXPECT_EQ(configuration->checkForGLExtension(c.name), c.expected) << c.name;
    }

    // A driver that answers no extension text supports none.
    g_nullExtensions = true;
    // The fake queries are still installed from gather, so this regather reads a null extension
    // text.
    configuration->gatherGPUInfo();
    EXPECT_FALSE(configuration->checkForGLExtension("vertex_array_object"));
}

TEST_F(ConfigurationTest, TextValuesConvertForBoolAndNumberGetters)
{
    // getBool's default is the opposite of the expected answer, so a fallback cannot pass. The
    // default 99 shows that non-numeric text gives 0, not the default.
    const struct
    {
        const char* text;
        bool asBool;
        double asNumber;
    } cases[] = {
        {"false", false, 0}, {"yes", true, 0}, {"0", false, 0}, {"", false, 0}, {"2.5", true, 2.5},
    };
    for (const auto& c : cases)
    {
        g_strings[0x1F00] = c.text;
        // Each iteration regathers, so "gl.vendor" holds this case's text.
        KLConfiguration* configuration = gather("");
        EXPECT_EQ(configuration->getBool("gl.vendor", !c.asBool), c.asBool) << '"' << c.text << '"';
        EXPECT_EQ(configuration->getNumber("gl.vendor", 99), c.asNumber) << '"' << c.text << '"';
    }
}

TEST_F(ConfigurationTest, PurgeStartsAfresh)
{
    KLConfiguration* configuration = gather("");
    ASSERT_EQ(configuration->getMaxTextureSize(), 16384);

    // A second purge in a row must be harmless. The next sharedConfiguration call builds a fresh
    // instance that holds only the engine entries.
    KLConfiguration::purgeConfiguration();
    KLConfiguration::purgeConfiguration();
    configuration = KLConfiguration::sharedConfiguration();
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_EQ(configuration->getCString("gl.vendor", nullptr), nullptr);
    EXPECT_STREQ(configuration->getCString("kiln.version", nullptr), "kiln 2.2.6");
}

} // namespace
