/*
 * Checks the value types KLPoint, KLSize and KLRect and the helpers beside them: tolerance-based
 * equality, point arithmetic, length, normalization and angle, rectangle edges and containment,
 * clampf, klNextPOT, and parsing of the brace text forms. Most tests run a table of cases in a
 * loop under SCOPED_TRACE, so a failure names its input; the non-finite text cases run as a
 * value-parameterized suite instead. samePoint compares points per component within a tolerance
 * and prints both on failure, and it is also used for sizes by packing width and height into a
 * point. The locale test switches the thread's numeric locale, parses, and switches back before
 * comparing.
 */
#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLPointExtension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <locale.h>
#include <ostream>
#include <string>

using namespace kiln;

namespace
{

// Single-precision pi, used only for the expected results of klpToAngle.
const float kPi = 3.14159265358979f;

::testing::AssertionResult samePoint(const KLPoint& actual, const KLPoint& expected, float tolerance = 1e-6f)
{
    // The tolerance applies to each axis on its own, not to the distance: with the default 1e-6,
    // (0, 0) and (1e-6, 1e-6) match although they lie about 1.4e-6 apart.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
    {
        return ::testing::AssertionSuccess();
    }
    // The failure message prints both points so a table case shows the actual values, not just
    // false.
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") != (" << expected.x << ", "
                                         << expected.y << ")";
}

} // namespace

TEST(Geometry, DefaultsAndZeroConstantsAreZero)
{
    // Default-constructed values and the zero constants must all compare equal to zero components.
    EXPECT_EQ(KLPoint().x, 0.0f);
    EXPECT_EQ(KLPoint().y, 0.0f);
    EXPECT_EQ(KLSize().width, 0.0f);
    EXPECT_EQ(KLSize().height, 0.0f);
    const KLRect rect;
    EXPECT_TRUE(rect.equals(KLRectZero));
    EXPECT_TRUE(KLPointZero.equals(KLPoint(0, 0)));
    EXPECT_TRUE(KLSizeZero.equals(KLSize(0, 0)));
}

// Every component is compared on its own: a difference below 2^-23 is equal, a larger one is not.
TEST(Geometry, EqualityIsPerComponentWithinFloatEpsilon)
{
    struct Case
    {
        float dx, dy;
        bool equal;
    };
    // Each offset is applied to a point, a size, a rectangle's origin and a rectangle's size, so
    // all four equals methods must agree; 1e-7 passing and 1.2e-7 failing brackets the threshold.
    const Case cases[] =
        {
            {0.0f, 0.0f, true},    {1e-8f, 0.0f, true},  {0.0f, 1e-8f, true},
            {1e-7f, -1e-7f, true}, {2e-7f, 0.0f, false}, {0.0f, 2e-7f, false},
            {0.0f, -2e-7f, false}, {1.0f, 0.0f, false},  {1.2e-7f, 0.0f, false}, // just above FLT_EPSILON
        };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "d=(" << c.dx << ", " << c.dy << ")");
        EXPECT_EQ(KLPoint(0, 0).equals(KLPoint(c.dx, c.dy)), c.equal);
        EXPECT_EQ(KLSize(0, 0).equals(KLSize(c.dx, c.dy)), c.equal);
        EXPECT_EQ(KLRect(0, 0, 5, 5).equals(KLRect(c.dx, c.dy, 5, 5)), c.equal);
        EXPECT_EQ(KLRect(1, 1, 0, 0).equals(KLRect(1, 1, c.dx, c.dy)), c.equal);
    }
}

TEST(Geometry, PointArithmeticLengthAndDirection)
{
    const KLPoint a(3, 4);
    const KLPoint b(1, -2);
    EXPECT_TRUE(samePoint(a + b, KLPoint(4, 2)));
    EXPECT_TRUE(samePoint(a - b, KLPoint(2, 6)));
    EXPECT_TRUE(samePoint(b - a, KLPoint(-2, -6)));
    // Scalar multiply and divide act on both components: (3, 4) * 2.5 = (7.5, 10) and (3, 4) / 2 =
    // (1.5, 2).
    EXPECT_TRUE(samePoint(a * 2.5f, KLPoint(7.5f, 10)));
    EXPECT_TRUE(samePoint(a / 2, KLPoint(1.5f, 2)));

    KLPoint p(9, 9);
    p.setPoint(-1, 2);
    EXPECT_TRUE(samePoint(p, KLPoint(-1, 2)));
    KLSize s;
    s.setSize(7, 8);
    EXPECT_TRUE(s.equals(KLSize(7, 8)));

    // Both length forms give the Euclidean length; the 3-4-5 and 5-12-13 triangles make the
    // expected values exact.
    EXPECT_FLOAT_EQ(a.getLength(), 5.0f);
    EXPECT_FLOAT_EQ(klpLength(a), 5.0f);
    EXPECT_FLOAT_EQ(klpLength(KLPoint(-5, 12)), 13.0f);

    struct Case
    {
        KLPoint in, normalized;
    };
    // A zero vector, and one whose squared length underflows to 0, normalize to (1, 0) instead of
    // dividing by zero; 1e-3 has a representable squared length of 1e-6 and divides normally, also
    // giving (1, 0).
    const Case cases[] = {
        {{0, 0}, {1, 0}},     {{3, 4}, {0.6f, 0.8f}}, {{-3, 4}, {-0.6f, 0.8f}},
        {{0, -7}, {0, -1}},   {{1e-30f, 0}, {1, 0}}, // the squared length underflows to 0
        {{1e-3f, 0}, {1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.in.x << ", " << c.in.y << ")");
        // The member and free-function forms must give the same result for every case.
        EXPECT_TRUE(samePoint(c.in.normalize(), c.normalized));
        EXPECT_TRUE(samePoint(klpNormalize(c.in), c.normalized));
    }

    // The expected values match atan2(y, x): angles lie in -pi..pi, so (-1, -1) gives -3pi/4
    // rather than 5pi/4.
    EXPECT_FLOAT_EQ(klpToAngle(KLPoint(1, 0)), 0.0f);
    EXPECT_FLOAT_EQ(klpToAngle(KLPoint(0, 2)), kPi / 2);
    EXPECT_FLOAT_EQ(klpToAngle(KLPoint(-1, 0)), kPi);
    EXPECT_FLOAT_EQ(klpToAngle(KLPoint(-1, -1)), -3 * kPi / 4);
}

TEST(Geometry, RectEdgesAndContainment)
{
    KLRect r(1, 2, 10, 20);
    EXPECT_EQ(r.getMinX(), 1.0f);
    EXPECT_EQ(r.getMinY(), 2.0f);
    // The max edges are origin plus size: 1 + 10 = 11 and 2 + 20 = 22.
    EXPECT_EQ(r.getMaxX(), 11.0f);
    EXPECT_EQ(r.getMaxY(), 22.0f);
    r.setRect(-4, -3, 2, 1);
    EXPECT_TRUE(r.equals(KLRect(-4, -3, 2, 1)));

    struct Case
    {
        KLPoint p;
        bool inside;
    };
    const KLRect box(0, 0, 10, 10);
    // Containment includes all four edges and corners; a point 0.001 beyond any edge is outside.
    const Case cases[] = {
        {{0, 0}, true},        {{10, 10}, true},      {{0, 10}, true},       {{10, 0}, true},       {{5, 5}, true},
        {{10.001f, 5}, false}, {{-0.001f, 5}, false}, {{5, 10.001f}, false}, {{5, -0.001f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ")");
        EXPECT_EQ(box.containsPoint(c.p), c.inside);
    }
    // A negative size is kept as given; such a rectangle contains nothing.
    const KLRect flipped(10, 10, -10, -10);
    EXPECT_EQ(flipped.size.width, -10.0f);
    EXPECT_FALSE(flipped.containsPoint(KLPoint(5, 5)));
}

TEST(Geometry, ClampfSwapsInvertedBounds)
{
    struct Case
    {
        float value, lo, hi, expected;
    };
    // With lo above hi the bounds act swapped: clampf(5, 10, 0) keeps 5, and clampf(-5, 1, -1)
    // gives -1; the degenerate range 3..3 returns 3.
    const Case cases[] = {
        {5, 10, 0, 5}, {-1, 0, 1, 0},   {2, 0, 1, 1},  {0.5f, 0, 1, 0.5f}, {0, 0, 1, 0},
        {1, 0, 1, 1},  {-5, 1, -1, -1}, {5, 1, -1, 1}, {3, 3, 3, 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(clampf(c.value, c.lo, c.hi), c.expected) << c.value << " in [" << c.lo << ", " << c.hi << "]";
    }
}

TEST(Geometry, NextPowerOfTwo)
{
    struct Case
    {
        std::uint64_t in, expected;
    };
    // The smallest power of two not below the input: 0 gives 0, exact powers give themselves, and
    // inputs past bit 31 must carry into bit 32 and above rather than wrap at 32 bits.
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {64, 64},
        {65, 128},
        {1000, 1024},
        {16384, 16384},
        {(1ull << 31) + 1, 1ull << 32},
        {1ull << 32, 1ull << 32},
        {(1ull << 32) + 1, 1ull << 33},
        {(1ull << 40) + 5, 1ull << 41},
        {1ull << 63, 1ull << 63},
        {(1ull << 63) + 1, 0}, // no 64-bit answer
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(klNextPOT(c.in), c.expected) << c.in;
    }
}

// The property-list text forms. Anything malformed gives the zero value of the type.
TEST(Geometry, TextForms)
{
    enum Kind
    {
        Point,
        Size,
        Rect
    };
    struct Case
    {
        Kind kind;
        const char* text;
        KLRect expected; // points and sizes use the first two components
    };
    // Spaces, tabs, signs, a leading dot, exponents and trailing text after a number are accepted;
    // a wrong count of components, an empty component, missing, extra or reversed braces, an empty
    // string and nullptr all give the zero value.
    const Case cases[] = {
        {Point, "{3,4}", {3, 4, 0, 0}},
        {Point, " { 3 , 4px}", {3, 4, 0, 0}},
        {Point, "{-1.5,2e2}", {-1.5f, 200, 0, 0}},
        {Point, "{+0.25,\t-.5}", {0.25f, -0.5f, 0, 0}},
        {Point, "p{1,2}q", {1, 2, 0, 0}}, // text outside the braces is ignored
        {Point, "{a,b}", {0, 0, 0, 0}},   // non-numbers read as 0
        {Point, "{3,4,5}", {0, 0, 0, 0}},
        {Point, "{3}", {0, 0, 0, 0}},
        {Point, "{,4}", {0, 0, 0, 0}},
        {Point, "{3,}", {0, 0, 0, 0}},
        {Point, "{,}", {0, 0, 0, 0}},
        {Point, "{}", {0, 0, 0, 0}},
        {Point, "3,4", {0, 0, 0, 0}},
        {Point, "}3,4{", {0, 0, 0, 0}},
        {Point, "{3,4", {0, 0, 0, 0}},
        {Point, "3,4}", {0, 0, 0, 0}},
        {Point, "{{3,4}", {0, 0, 0, 0}},
        {Point, "", {0, 0, 0, 0}},
        {Point, nullptr, {0, 0, 0, 0}},
        {Size, "{640,960}", {640, 960, 0, 0}},
        {Size, "{0.5, 0.25}", {0.5f, 0.25f, 0, 0}},
        {Size, "{640}", {0, 0, 0, 0}},
        {Size, nullptr, {0, 0, 0, 0}},
        {Rect, "{{1,2},{3,4}}", {1, 2, 3, 4}},
        {Rect, "{{-1.5, 2}, {30, 40.25}}", {-1.5f, 2, 30, 40.25f}},
        {Rect, "{{1,2},{3,4}}}", {1, 2, 3, 4}}, // everything after the third '}' is ignored
        {Rect, "{{1,2},{3,4}", {0, 0, 0, 0}},   // last closing brace missing
        {Rect, "{{1,2}{3,4}}", {0, 0, 0, 0}},   // no comma between the pairs
        {Rect, "{{1,2},{3}}", {0, 0, 0, 0}},
        {Rect, "{{1},{3,4}}", {0, 0, 0, 0}},
        {Rect, "{1,2},{3,4}}", {0, 0, 0, 0}},
        {Rect, "}}}{{1,2},{3,4}}", {0, 0, 0, 0}},    // the third '}' comes before the '{'
        {Rect, "{{1,2},{3,4},{5,6}}", {1, 2, 3, 4}}, // only the first two pairs are read
        {Rect, "{}}}", {0, 0, 0, 0}},
        {Rect, "", {0, 0, 0, 0}},
        {Rect, nullptr, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        switch (c.kind)
        {
        case Point:
            EXPECT_TRUE(samePoint(KLPointFromString(c.text), c.expected.origin));
            break;
        case Size:
        {
            const KLSize size = KLSizeFromString(c.text);
            // Sizes go through samePoint by packing width and height into a point.
            EXPECT_TRUE(samePoint(KLPoint(size.width, size.height), c.expected.origin));
            break;
        }
        case Rect:
        {
            const KLRect rect = KLRectFromString(c.text);
            // Prints all four parsed components on failure.
            EXPECT_TRUE(rect.equals(c.expected))
                << rect.origin.x << " " << rect.origin.y << " " << rect.size.width << " " << rect.size.height;
            break;
        }
        }
    }
}

// A part that is no finite float makes the whole form malformed: the zero value of its type,
// never infinity or NaN.
struct NoFiniteFormCase
{
    // Becomes the suffix of each generated test name and is what operator<< prints.
    const char* name;
    const char* point;
    const char* size;
    const char* rect;
};

// Lets gtest show a parameter by its name in test output instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const NoFiniteFormCase& c)
{
    return out << c.name;
}

class GeometryNoFiniteForm : public ::testing::TestWithParam<NoFiniteFormCase>
{
};

// Exact comparison with zero, so a NaN or an infinity in any component fails.
TEST_P(GeometryNoFiniteForm, GivesTheZeroValue)
{
    const KLPoint point = KLPointFromString(GetParam().point);
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.y, 0.0f);
    const KLSize size = KLSizeFromString(GetParam().size);
    EXPECT_EQ(size.width, 0.0f);
    EXPECT_EQ(size.height, 0.0f);
    const KLRect rect = KLRectFromString(GetParam().rect);
    EXPECT_EQ(rect.origin.x, 0.0f);
    EXPECT_EQ(rect.origin.y, 0.0f);
    EXPECT_EQ(rect.size.width, 0.0f);
    EXPECT_EQ(rect.size.height, 0.0f);
}

// The values cover literal infinities and NaN, plus decimals past the largest float (about
// 3.4028e38), such as 1e99 and 3.5e38, placed in different components of each form. The lambda
// turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Geometry, GeometryNoFiniteForm,
    ::testing::Values(NoFiniteFormCase{"inf", "{inf,1}", "{1,inf}", "{{inf,1},{2,3}}"},
                      NoFiniteFormCase{"minus_inf", "{1,-inf}", "{-inf,1}", "{{0,-inf},{2,3}}"},
                      NoFiniteFormCase{"nan", "{nan,1}", "{1,nan}", "{{0,1},{nan,3}}"},
                      NoFiniteFormCase{"huge", "{1e99,1}", "{1,1e99}", "{{0,1},{2,1e99}}"},
                      NoFiniteFormCase{"minus_huge", "{1,-1e99}", "{-1e99,1}", "{{-1e99,1},{2,3}}"},
                      NoFiniteFormCase{"past_float", "{3.5e38,1}", "{1,-3.5e38}", "{{0,1},{3.5e38,3}}"}),
    [](const ::testing::TestParamInfo<NoFiniteFormCase>& info) { return std::string(info.param.name); });

// 3.4e38 lies just below the largest float, so it must parse to that float rather than be rejected
// as out of range.
TEST(Geometry, TextFormsKeepTheLargestFloats)
{
    EXPECT_EQ(KLPointFromString("{3.4e38,-3.4e38}").x, 3.4e38f);
    EXPECT_EQ(KLSizeFromString("{1,-3.4e38}").height, -3.4e38f);
    EXPECT_EQ(KLRectFromString("{{0,1},{2,3.4e38}}").size.height, 3.4e38f);
}

// Files always write '.' as the decimal point; a process locale with a decimal comma must not
// turn "1.5" into 1.
TEST(Geometry, TextFormsIgnoreTheProcessLocale)
{
    // Locale names differ between systems, so several common ones with a decimal comma are tried
    // and the first that loads is used.
    locale_t commaLocale = static_cast<locale_t>(0);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
    {
        // Only the numeric category comes from the named locale; with a zero base the other
        // categories come from the POSIX locale.
        commaLocale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
        if (commaLocale != static_cast<locale_t>(0))
        {
            break;
        }
    }
    if (commaLocale == static_cast<locale_t>(0))
    {
        // Skips instead of failing on systems with no such locale.
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // uselocale changes only the calling thread's locale and returns the one in use before, kept
    // for restoring.
    const locale_t previous = uselocale(commaLocale);
    // Confirms the switch took effect; without it the test could pass under a dot locale without
    // checking anything.
    ASSERT_EQ(std::string(localeconv()->decimal_point), ",");

    const KLPoint point = KLPointFromString("{1.5,2.25}");
    const KLSize size = KLSizeFromString("{0.5,3.75}");
    const KLRect rect = KLRectFromString("{{0.5,1.5},{2.5,3.5}}");

    // The parsed values are captured first, so the comparisons and gtest's output below run under
    // the original locale.
    uselocale(previous);
    freelocale(commaLocale);
    EXPECT_TRUE(samePoint(point, KLPoint(1.5f, 2.25f)));
    EXPECT_TRUE(size.equals(KLSize(0.5f, 3.75f)));
    EXPECT_TRUE(rect.equals(KLRect(0.5f, 1.5f, 2.5f, 3.5f)));
}
