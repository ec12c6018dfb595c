#include "extensions/Loom/Armature/utils/KLTweenFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using kiln::extension::KLTweenFunction;

namespace
{

// The value of each curve at t = 0, 0.25, 0.5 and 1, worked out in double precision from the
// curves' definitions; the single-precision curves agree to well within 1e-5.
struct CurveCase
{
    int type;
    float values[4];
};

std::ostream& operator<<(std::ostream& out, const CurveCase& c)
{
    return out << "type " << c.type;
}

const CurveCase kCurves[] = {
    {0, {0, 0.25f, 0.5f, 1}},
    {1, {0, 0.0761204675f, 0.292893219f, 1}},
    {2, {0, 0.382683432f, 0.707106781f, 1}},
    {3, {0, 0.146446609f, 0.5f, 1}},
    {4, {0, 0.0625f, 0.25f, 1}},
    {5, {0, 0.4375f, 0.75f, 1}},
    {6, {0, 0.125f, 0.5f, 1}},
    {7, {0, 0.015625f, 0.125f, 1}},
    {8, {0, 0.578125f, 0.875f, 1}},
    {9, {0, 0.0625f, 0.5f, 1}},
    {10, {0, 0.00390625f, 0.0625f, 1}},
    {11, {0, 0.68359375f, 0.9375f, 1}},
    {12, {0, 0.03125f, 0.5f, 1}},
    {13, {0, 0.0009765625f, 0.03125f, 1}},
    {14, {0, 0.762695312f, 0.96875f, 1}},
    {15, {0, 0.015625f, 0.5f, 1}},
    // Exponential in ends at 0.999 and in-out starts above 0 and ends below 1, as the editor's
    // curves do.
    {16, {0, 0.00452427173f, 0.03025f, 0.999f}},
    {17, {0, 0.823223305f, 0.96875f, 1}},
    {18, {0.00048828125f, 0.015625f, 0.5f, 0.99951171875f}},
    {19, {0, 0.0317541634f, 0.133974596f, 1}},
    {20, {0, 0.661437828f, 0.866025404f, 1}},
    {21, {0, 0.0669872981f, 0.5f, 1}},
    {22, {0, -0.00552427173f, -0.015625f, 1}},
    {23, {0, 0.911611652f, 1.015625f, 1}},
    {24, {0, -0.0078125f, 0.5f, 1}},
    {25, {0, -0.0641365625f, -0.0876975f, 1}},
    {26, {0, 0.817409688f, 1.0876975f, 1}},
    {27, {0, -0.0996818437f, 0.5f, 1}},
    {28, {0, 0.02734375f, 0.234375f, 1}},
    {29, {0, 0.47265625f, 0.765625f, 1}},
    {30, {0, 0.1171875f, 0.5f, 1}},
};

class CurveTest : public testing::TestWithParam<CurveCase>
{
};

TEST_P(CurveTest, StartQuarterMiddleAndEnd)
{
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(GetParam().values[i], KLTweenFunction::tweenTo(times[i], GetParam().type, nullptr), 1e-5)
            << "t = " << times[i];
    }
}

INSTANTIATE_TEST_SUITE_P(AllCurves, CurveTest, testing::ValuesIn(kCurves));

TEST(TweenFunctionTest, UnknownCodesEaseAsSineInOut)
{
    for (int type : {-2, 31, 10000, -100})
    {
        EXPECT_FLOAT_EQ(KLTweenFunction::sineEaseInOut(0.3f), KLTweenFunction::tweenTo(0.3f, type, nullptr)) << type;
    }
}

TEST(TweenFunctionTest, LinearKeepsValuesOutsideTheUnitRange)
{
    for (float t : {-1.5f, 0.0f, 2.25f})
    {
        EXPECT_EQ(t, KLTweenFunction::tweenTo(t, 0, nullptr));
    }
}

TEST(TweenFunctionTest, ExactEndpointsOfTheSpecialCases)
{
    EXPECT_EQ(0.0f, KLTweenFunction::tweenTo(0.0f, 16, nullptr));
    EXPECT_EQ(1.0f, KLTweenFunction::tweenTo(1.0f, 17, nullptr));
    for (int type : {22, 23, 24})
    {
        EXPECT_EQ(0.0f, KLTweenFunction::tweenTo(0.0f, type, nullptr)) << type;
        EXPECT_EQ(1.0f, KLTweenFunction::tweenTo(1.0f, type, nullptr)) << type;
    }
    EXPECT_NEAR(1.0f, KLTweenFunction::tweenTo(1.0f, 29, nullptr), 1e-6);
    EXPECT_EQ(0.0f, KLTweenFunction::tweenTo(0.0f, 28, nullptr));
    EXPECT_NEAR(-0.04645056f, KLTweenFunction::tweenTo(0.2f, 25, nullptr), 1e-6);
    // The root of a negative number: the tween never passes such progress.
    EXPECT_TRUE(std::isnan(KLTweenFunction::tweenTo(1.5f, 19, nullptr)));
}

TEST(TweenFunctionTest, CustomBezierOverTheOddParameters)
{
    float params[8] = {0, 0, 0.25f, 0.1f, 0.25f, 1, 1, 1};
    EXPECT_FLOAT_EQ(0.3f, KLTweenFunction::tweenTo(0.3f, -1, nullptr));
    EXPECT_FLOAT_EQ(0.0f, KLTweenFunction::tweenTo(0.0f, -1, params));
    EXPECT_FLOAT_EQ(1.0f, KLTweenFunction::tweenTo(1.0f, -1, params));
    // 3 * 0.1 * 0.25 + 3 * 1 * 0.125 + 0.125 at t = 0.5.
    EXPECT_FLOAT_EQ(0.5375f, KLTweenFunction::tweenTo(0.5f, -1, params));
    EXPECT_FLOAT_EQ(0.5375f, KLTweenFunction::tweenTo(0.5f, -1, params, 8));
}

// The parameter count comes from the file: a Bezier given fewer than eight parameters would
// read past them, so it eases linearly instead.
TEST(TweenFunctionTest, CustomBezierWithTooFewParametersIsLinear)
{
    float params[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int count : {0, 4, 7})
    {
        EXPECT_FLOAT_EQ(0.3f, KLTweenFunction::tweenTo(0.3f, -1, params, count)) << count;
    }
    EXPECT_FLOAT_EQ(0.3f, KLTweenFunction::tweenTo(0.3f, -1, nullptr, 8));
}

TEST(TweenFunctionTest, ElasticPeriods)
{
    float defaultPeriod[1] = {0.3f};
    float zero[1] = {0.0f};
    float negative[1] = {-0.5f};
    float wide[1] = {0.6f};
    for (int type : {22, 23})
    {
        const float expected = KLTweenFunction::tweenTo(0.3f, type, defaultPeriod);
        // A period of zero or below would divide by zero; it eases with the default period.
        EXPECT_FLOAT_EQ(expected, KLTweenFunction::tweenTo(0.3f, type, zero)) << type;
        EXPECT_FLOAT_EQ(expected, KLTweenFunction::tweenTo(0.3f, type, negative)) << type;
        EXPECT_FLOAT_EQ(expected, KLTweenFunction::tweenTo(0.3f, type, nullptr)) << type;
        EXPECT_FLOAT_EQ(expected, KLTweenFunction::tweenTo(0.3f, type, wide, 0)) << type;
        EXPECT_NE(expected, KLTweenFunction::tweenTo(0.3f, type, wide, 1)) << type;
    }
    // In-out takes 0.3 * 1.5 for a period of exactly zero.
    float inOutZeroSubstitute[1] = {0.45000002f};
    EXPECT_FLOAT_EQ(KLTweenFunction::tweenTo(0.3f, 24, inOutZeroSubstitute), KLTweenFunction::tweenTo(0.3f, 24, zero));
    EXPECT_NE(KLTweenFunction::tweenTo(0.3f, 24, nullptr), KLTweenFunction::tweenTo(0.3f, 24, zero));
}

} // namespace
