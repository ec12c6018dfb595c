/*
 * Tests the affine transform helpers: making one, applying it to points and rects, translate and
 * rotate, concatenation, inversion, and conversion to a 4×4 GL matrix. sameTransform and samePoint
 * compare each component within a tolerance and report the whole value on failure. kT1 and kT2
 * have six distinct components each, so a swapped or missing term changes the result. Expected
 * values are worked out by hand from x' = a·x + c·y + tx and y' = b·x + d·y + ty.
 */
#include "kiln/base/KLAffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kiln;

namespace
{

// π/2 as a float, so its cosine is only close to 0, which is why some checks use a tolerance.
const float kHalfPi = 1.57079632679f;

::testing::AssertionResult sameTransform(const KLAffineTransform& t, const KLAffineTransform& e, float tol = 1e-5f)
{
    // Laid out as {a, b, c, d, tx, ty}, so a failure message can name the component by its index.
    const float actual[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    const float expected[6] = {e.a, e.b, e.c, e.d, e.tx, e.ty};
    for (int i = 0; i < 6; ++i)
    {
        // Written as !(… <= tol), so a NaN component fails, since any comparison with NaN is
        // false; a tol of 0 asks for an exact match.
        if (!(std::fabs(actual[i] - expected[i]) <= tol))
        {
            return ::testing::AssertionFailure()
                   << "component " << i << ": " << actual[i] << " != " << expected[i] << " in {" << t.a << ", " << t.b
                   << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << "}";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult samePoint(const KLPoint& actual, const KLPoint& expected, float tol = 1e-5f)
{
    // Either coordinate being NaN makes this false, so it fails.
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") != (" << expected.x << ", "
                                         << expected.y << ")";
}

// Asymmetric on purpose, so that a swapped b and c or a missing term shows.
const KLAffineTransform kT1 = {1, 2, 3, 4, 5, 6};
// Combined with kT1 in the concat test.
const KLAffineTransform kT2 = {7, 8, 9, 10, 11, 12};

} // namespace

TEST(AffineTransform, MakeAndIdentity)
{
    // A tolerance of 0: making or copying a transform must not change any component.
    EXPECT_TRUE(sameTransform(KLAffineTransformMake(1, 2, 3, 4, 5, 6), kT1, 0));
    EXPECT_TRUE(sameTransform(KLAffineTransformMakeIdentity(), {1, 0, 0, 1, 0, 0}, 0));
    EXPECT_TRUE(sameTransform(KLAffineTransformIdentity, {1, 0, 0, 1, 0, 0}, 0));
}

TEST(AffineTransform, ApplyToPoint)
{
    struct Case
    {
        KLAffineTransform t;
        KLPoint in, out;
    };
    // kT1 applied to (1, 1) gives (1 + 3 + 5, 2 + 4 + 6) = (9, 12); the scale case gives (2 + 10,
    // 3 + 20).
    const Case cases[] = {
        {KLAffineTransformIdentity, {3, 4}, {3, 4}},
        {{2, 0, 0, 3, 10, 20}, {1, 1}, {12, 23}},
        {{0, 1, -1, 0, 0, 0}, {1, 0}, {0, 1}},   // a quarter turn
        {{1, 0, 0.5f, 1, 0, 0}, {0, 2}, {1, 2}}, // shear
        {kT1, {1, 1}, {9, 12}},
        // Summed in double and rounded once: in float, 2^24 + 1 + 1 would stay 2^24.
        {{1, 0, 1, 1, 1, 0}, {16777216, 1}, {16777218, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.in.x << ", " << c.in.y << ")");
        EXPECT_TRUE(samePoint(KLPointApplyAffineTransform(c.in, c.t), c.out, 0));
    }
}

TEST(AffineTransform, ApplyToRectGivesBoundsOfTheCorners)
{
    struct Case
    {
        KLAffineTransform t;
        KLRect in, out;
    };
    // The quarter turn maps (0,0), (2,0), (0,1) and (2,1) to (0,0), (0,2), (-1,0) and (-1,2),
    // whose bounds are origin (-1, 0) and size 1 × 2.
    const Case cases[] = {
        {KLAffineTransformRotate(KLAffineTransformIdentity, kHalfPi), {0, 0, 2, 1}, {-1, 0, 1, 2}},
        {{-1, 0, 0, 1, 0, 0}, {1, 1, 2, 3}, {-3, 1, 2, 3}}, // mirrored: origin moves to the far corner
        {{1, 0, 0, 1, 5, 6}, {0, 0, 2, 1}, {5, 6, 2, 1}},
        {{1, 0, 1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 2, 1}}, // shear widens the bounds
    };
    for (const Case& c : cases)
    {
        const KLRect r = KLRectApplyAffineTransform(c.in, c.t);
        const float got[4] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
        const float want[4] = {c.out.origin.x, c.out.origin.y, c.out.size.width, c.out.size.height};
        for (int i = 0; i < 4; ++i)
        {
            // The 1e-6 tolerance absorbs the cosine of kHalfPi not being exactly 0.
            EXPECT_NEAR(got[i], want[i], 1e-6f) << "component " << i;
        }
    }
}

TEST(AffineTransform, TranslateAndRotateApplyBeforeTheTransform)
{
    // The translation goes through the transform first: tx = 1·10 + 3·100 + 5 = 315, and ty = 2·10
    // + 4·100 + 6 = 426.
    EXPECT_TRUE(sameTransform(KLAffineTransformTranslate(kT1, 10, 100), {1, 2, 3, 4, 315, 426}));
    // A rotation by θ gives a' = a·cos + c·sin and c' = c·cos − a·sin, with the same pattern for b
    // and d; at π/2 that makes a' = 3 and c' = −1.
    EXPECT_TRUE(sameTransform(KLAffineTransformRotate(kT1, kHalfPi), {3, 4, -1, -2, 5, 6}));
    // cos = 0.6, sin = 0.8 exercises both terms of every component.
    EXPECT_TRUE(sameTransform(KLAffineTransformRotate(kT1, std::atan2(0.8f, 0.6f)), {3, 4.4f, 1, 0.8f, 5, 6}));

    // Translating by (1, 2) then applying kT1 lands where kT1 takes (1, 2).
    const KLPoint p(1, 2);
    EXPECT_TRUE(samePoint(KLPointApplyAffineTransform(KLPoint(0, 0), KLAffineTransformTranslate(kT1, 1, 2)),
                          KLPointApplyAffineTransform(p, kT1)));
}

TEST(AffineTransform, ConcatAppliesTheFirstThenTheSecond)
{
    // a = 1·7 + 2·9 = 25, and tx = 5·7 + 6·9 + 11 = 100: the first transform's output is fed into
    // the second.
    EXPECT_TRUE(sameTransform(KLAffineTransformConcat(kT1, kT2), {25, 28, 57, 64, 100, 112}));
    const KLPoint p(1, 1);
    EXPECT_TRUE(samePoint(KLPointApplyAffineTransform(p, KLAffineTransformConcat(kT1, kT2)),
                          KLPointApplyAffineTransform(KLPointApplyAffineTransform(p, kT1), kT2)));

    const KLAffineTransform translate = {1, 0, 0, 1, 10, 0};
    const KLAffineTransform scale = {2, 0, 0, 2, 0, 0};
    // Translating first and then scaling sends the origin to (10, 0) and then to (20, 0); the
    // reverse order below gives (10, 0).
    EXPECT_TRUE(samePoint(KLPointApplyAffineTransform(KLPoint(0, 0), KLAffineTransformConcat(translate, scale)),
                          KLPoint(20, 0)));
    EXPECT_TRUE(samePoint(KLPointApplyAffineTransform(KLPoint(0, 0), KLAffineTransformConcat(scale, translate)),
                          KLPoint(10, 0)));
}

TEST(AffineTransform, InvertUndoesTheTransform)
{
    EXPECT_TRUE(sameTransform(KLAffineTransformInvert({2, 0, 0, 4, 6, 8}), {0.5f, 0, 0, 0.25f, -3, -2}));
    const KLAffineTransform inverse = KLAffineTransformInvert(kT1);
    // det = 1·4 − 2·3 = −2, so a = d / det = −2, c = −c / det = 1.5, and tx = (3·6 − 4·5) / −2 =
    // 1.
    EXPECT_TRUE(sameTransform(inverse, {-2, 1, 1.5f, -0.5f, 1, -2}));
    EXPECT_TRUE(sameTransform(KLAffineTransformConcat(kT1, inverse), KLAffineTransformIdentity));
    EXPECT_TRUE(sameTransform(KLAffineTransformConcat(inverse, kT1), KLAffineTransformIdentity));

    // A singular transform has no inverse; the result is not finite rather than a crash.
    const KLAffineTransform singular = KLAffineTransformInvert({1, 2, 2, 4, 0, 0});
    // det = 1·4 − 2·2 = 0, so the division gives a value that is not finite.
    EXPECT_FALSE(std::isfinite(singular.a));
}

// Scale, then rotate a quarter turn, then translate: the order a node builds its transform in.
TEST(AffineTransform, GLMatrixOfTranslateRotateScale)
{
    const KLAffineTransform translateRotate =
        KLAffineTransformRotate(KLAffineTransformTranslate(KLAffineTransformIdentity, 10, 20), kHalfPi);
    // The result is {0, 2, −3, 0, 10, 20}: the scale's x axis becomes (0, 2) after the quarter
    // turn, and its y axis becomes (−3, 0).
    const KLAffineTransform t = KLAffineTransformConcat({2, 0, 0, 3, 0, 0}, translateRotate);

    // Every element is pre-filled with 99, so any element that CGAffineToGL leaves unwritten shows
    // up in the check.
    float m[16];
    for (float& element : m)
    {
        element = 99; // every element must be written
    }
    CGAffineToGL(t, m);
    // Column-major: a and b in elements 0 and 1, c and d in 4 and 5, tx and ty in 12 and 13, with
    // 1 on the z and w diagonal.
    const float expected[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;
    }

    // The column-major matrix moves a point exactly as the transform does: (1, 1) → (7, 22).
    const KLPoint p(1, 1);
    // Uses the matrix's first two rows with z = 0 and w = 1: x = 0 − 3 + 10 = 7, and y = 2 + 0 +
    // 20 = 22.
    const KLPoint viaMatrix(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]);
    EXPECT_TRUE(samePoint(viaMatrix, KLPoint(7, 22)));
    EXPECT_TRUE(samePoint(KLPointApplyAffineTransform(p, t), KLPoint(7, 22)));
}
