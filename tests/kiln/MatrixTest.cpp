/*
 * Checks the kazmath matrix and vector routines and the GL-style matrix stack against
 * hand-computed values. Matrices are built from 16-float arrays copied straight into kmMat4::mat,
 * so the arrays are in storage order: column-major, with the translation in elements 12–14.
 * Routines that write through an output pointer are checked to return that pointer, to return null
 * on failure, and, where tested, to give the same result when the output is also an input. The
 * stack fixture frees all stacks before and after each test, because the stacks are global and
 * shared between tests.
 */
#include "kiln/kazmath/kmGLMatrix.h"
#include "kiln/kazmath/kmMat4.h"
#include "kiln/kazmath/kmVec3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ostream>

namespace
{

using Elements = std::array<float, 16>;

kmMat4 make(const Elements& e)
{
    kmMat4 m;
    // Copies exactly 16 floats, so the array's index order becomes the matrix's storage order.
    std::memcpy(m.mat, e.data(), sizeof(m.mat));
    return m;
}

kmMat4 identity()
{
    kmMat4 m;
    // kmMat4Identity returns the matrix it filled, and dereferencing it returns a copy.
    return *kmMat4Identity(&m);
}

::testing::AssertionResult matrixNear(const kmMat4& actual, const Elements& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
    {
        // The comparison is negated so that a NaN in either matrix fails, since any comparison
        // with NaN is false. A tolerance of 0 requires exact equality.
        if (!(std::fabs(actual.mat[i] - expected[i]) <= tolerance))
        {
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual.mat[i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult matrixNearMatrix(const kmMat4& actual, const kmMat4& expected, float tolerance = 1e-5f)
{
    Elements e;
    // Copies the expected matrix into an array so that one comparator handles both forms.
    std::memcpy(e.data(), expected.mat, sizeof(expected.mat));
    return matrixNear(actual, e, tolerance);
}

const Elements kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Elements kCounting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// kMixed is invertible (see its inverse below), while kCounting is singular because its rows are
// arithmetic progressions.
const Elements kMixed = {2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 1, 0, 2, 1, 1};

// ---------------------------------------------------------------------------------------
// Multiply

struct MultiplyCase
{
    const char* name;
    Elements a;
    Elements b;
    Elements product;
};

// Cases print as their name rather than as a byte dump in test listings.
void PrintTo(const MultiplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixMultiply : public ::testing::TestWithParam<MultiplyCase>
{
};

TEST_P(MatrixMultiply, MatchesHandComputedProductAlsoInPlace)
{
    const MultiplyCase& c = GetParam();
    const kmMat4 a = make(c.a);
    const kmMat4 b = make(c.b);
    kmMat4 out;
    // The call must return the output pointer it was given.
    EXPECT_EQ(kmMat4Multiply(&out, &a, &b), &out);
    EXPECT_TRUE(matrixNear(out, c.product));

    // Each operand in turn is also the output, so the routine must not overwrite an input before
    // it has finished reading it.
    kmMat4 left = a;
    kmMat4Multiply(&left, &left, &b);
    EXPECT_TRUE(matrixNear(left, c.product)) << "output aliasing the left operand";
    kmMat4 right = b;
    kmMat4Multiply(&right, &a, &right);
    EXPECT_TRUE(matrixNear(right, c.product)) << "output aliasing the right operand";
}

// Storage is column-major. In "general", element 0 is row 0 of kCounting (1, 5, 9, 13) dotted with
// column 0 of kMixed (2, 0, 1, 0), which is 2 + 9 = 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixMultiply,
    ::testing::Values(
        MultiplyCase{"identity", kCounting, kIdentity, kCounting},
        // Translation × scaling scales first: the translation stays as it is.
        MultiplyCase{"translateAfterScale",
                     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1},
                     {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1},
                     {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1}},
        // Scaling × translation translates first: the translation is scaled.
        MultiplyCase{"scaleAfterTranslate",
                     {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1},
                     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1},
                     {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1}},
        MultiplyCase{"general", kCounting, kMixed, {11, 14, 17, 20, 44, 48, 52, 56, 14, 16, 18, 20, 32, 36, 40, 44}},
        MultiplyCase{
            "generalReversed", kMixed, kCounting, {5, 10, 5, 13, 17, 22, 13, 33, 29, 34, 21, 53, 41, 46, 29, 73}}),
    [](const ::testing::TestParamInfo<MultiplyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Inverse

struct InverseCase
{
    const char* name;
    Elements m;
    Elements inverse;
};

void PrintTo(const InverseCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixInverse : public ::testing::TestWithParam<InverseCase>
{
};

TEST_P(MatrixInverse, MatchesHandComputedInverseAlsoInPlace)
{
    const InverseCase& c = GetParam();
    const kmMat4 m = make(c.m);
    kmMat4 out;
    ASSERT_EQ(kmMat4Inverse(&out, &m), &out);
    EXPECT_TRUE(matrixNear(out, c.inverse));

    // Multiplying by the original must give the identity, which checks the result without relying
    // on the hand-written values.
    kmMat4 product;
    kmMat4Multiply(&product, &m, &out);
    EXPECT_TRUE(matrixNear(product, kIdentity));

    // In place: the matrix is both input and output.
    kmMat4 inPlace = m;
    ASSERT_EQ(kmMat4Inverse(&inPlace, &inPlace), &inPlace);
    EXPECT_TRUE(matrixNear(inPlace, c.inverse));
}

const float kThird = 1.0f / 3.0f;

// For scaleFlipAndTranslate, the inverse translation is minus the inverse scale applied to the
// translation: -3/2 = -1.5, 2/4 = 0.5 and 1/0.5 = 2.
INSTANTIATE_TEST_SUITE_P(Cases, MatrixInverse,
                         ::testing::Values(InverseCase{"identity", kIdentity, kIdentity},
                                           InverseCase{"scaleFlipAndTranslate",
                                                       {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, -0.5f, 0, 3, -2, 1, 1},
                                                       {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, -2, 0, -1.5f, 0.5f, 2, 1}},
                                           InverseCase{"general",
                                                       kMixed,
                                                       {-kThird, -2 * kThird, 5 * kThird, kThird, -1, -1, 2, 1,
                                                        5 * kThird, 4 * kThird, -10 * kThird, -2 * kThird, kThird,
                                                        2 * kThird, -2 * kThird, -kThird}},
                                           // A node scaled to a hundred-thousandth is tiny, not singular.
                                           InverseCase{"tinyScale",
                                                       {1e-5f, 0, 0, 0, 0, 1e-5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                                       {1e5f, 0, 0, 0, 0, 1e5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}),
                         [](const ::testing::TestParamInfo<InverseCase>& info)
                         { return std::string(info.param.name); });

struct SingularCase
{
    const char* name;
    Elements m;
};

void PrintTo(const SingularCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixInverseSingular : public ::testing::TestWithParam<SingularCase>
{
};

TEST_P(MatrixInverseSingular, ReturnsNullAndLeavesOutputUntouched)
{
    const kmMat4 m = make(GetParam().m);
    // The output starts as kCounting and is compared at tolerance 0, which shows a failed inverse
    // writes nothing.
    kmMat4 out = make(kCounting);
    EXPECT_EQ(kmMat4Inverse(&out, &m), nullptr);
    EXPECT_TRUE(matrixNear(out, kCounting, 0.0f));
}

const float kInf = INFINITY;

// "zero" uses {} to set all 16 elements to 0. In countingRows each row is an arithmetic
// progression, so the rows span only two dimensions. An infinity or NaN element must also be
// reported as not invertible.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixInverseSingular,
    ::testing::Values(SingularCase{"zero", {}},
                      SingularCase{"zeroScaleX", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1}},
                      // Column 3 = column 0 + column 1 (each sum exact in float), yet the
                      // determinant comes out near 3e-18 rather than 0 once products are rounded.
                      SingularCase{"dependentColumns",
                                   {0.13f, 0.3f, 0.47f, 0.3f, 0.13f, 0.13f, 0.41f, 0.7f, 0.19f, 0.31f, 0.13f, 0.7f,
                                    0.13f + 0.13f, 0.3f + 0.13f, 0.47f + 0.41f, 0.3f + 0.7f}},
                      SingularCase{"countingRows", kCounting},
                      SingularCase{"infinite", {kInf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
                      SingularCase{"notANumber", {NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
                      // Invertible in exact arithmetic, but 1 / 1e-40 overflows a float.
                      SingularCase{"inverseOverflows", {1e-40f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}),
    [](const ::testing::TestParamInfo<SingularCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Projections and look-at

TEST(MatrixProjection, OrthographicMatchesGlOrthoAndMapsBoxCornersToClipCube)
{
    kmMat4 m;
    ASSERT_EQ(kmMat4OrthographicProjection(&m, 0, 640, 0, 1136, -1024, 1024), &m);
    // Expected values follow the usual orthographic form: 2 / (right − left) = 2/640, −2 / (far −
    // near) = −1/1024, and the x and y translations −(right + left) / (right − left) = −1, with a
    // z offset of 0 because near and far are symmetric.
    EXPECT_TRUE(matrixNear(m, {2.0f / 640, 0, 0, 0, 0, 2.0f / 1136, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1}));

    const struct
    {
        kmVec3 in;
        kmVec3 clip;
    } corners[] = {{{0, 0, 1024}, {-1, -1, -1}}, {{640, 1136, -1024}, {1, 1, 1}}, {{320, 568, 0}, {0, 0, 0}}};
    for (const auto& c : corners)
    {
        kmVec3 out;
        kmVec3TransformCoord(&out, &c.in, &m);
        EXPECT_NEAR(out.x, c.clip.x, 1e-5f);
        EXPECT_NEAR(out.y, c.clip.y, 1e-5f);
        EXPECT_NEAR(out.z, c.clip.z, 1e-5f);
    }

    // A box that is not centred: 2/6 = 1/3 and −(4 − 2) / 6 = −1/3 for x, −(3 + 1) / 2 = −2 for y,
    // and −2/4 = −0.5 and −(5 + 1) / 4 = −1.5 for z.
    ASSERT_EQ(kmMat4OrthographicProjection(&m, -2, 4, 1, 3, 1, 5), &m);
    EXPECT_TRUE(matrixNear(m, {1.0f / 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.5f, 0, -1.0f / 3, -2, -1.5f, 1}));
}

TEST(MatrixProjection, PerspectiveMatchesGluPerspective)
{
    kmMat4 m;
    ASSERT_EQ(kmMat4PerspectiveProjection(&m, 90, 2, 1, 3), &m);
    // With fov 90, f = cot 45° = 1, so x gets f / aspect = 0.5. The z terms are (3 + 1) / (1 − 3)
    // = −2 and 2 × 3 × 1 / (1 − 3) = −3, and element 11 = −1 copies −z into w.
    EXPECT_TRUE(matrixNear(m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}));

    // The 3D director projection: 60 degrees, so cot(30°) = √3.
    const float zEye = 960 / 1.1566f;
    ASSERT_EQ(kmMat4PerspectiveProjection(&m, 60, 640.0f / 960, 0.1f, 2 * zEye), &m);
    const float f = std::sqrt(3.0f);
    const float near = 0.1f;
    const float far = 2 * zEye;
    // The x scale is f divided by the aspect 640/960, which is f × 960 / 640.
    EXPECT_TRUE(matrixNear(m, {f * 960 / 640, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1, 0, 0,
                               2 * far * near / (near - far), 0}));
}

struct DegenerateProjectionCase
{
    const char* name;
    bool ortho;
    float p[6];
};

void PrintTo(const DegenerateProjectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixProjectionDegenerate : public ::testing::TestWithParam<DegenerateProjectionCase>
{
};

TEST_P(MatrixProjectionDegenerate, GivesIdentityAndNull)
{
    const DegenerateProjectionCase& c = GetParam();
    // The output starts as kCounting, so the exact identity check shows a degenerate input resets
    // the matrix as well as returning null.
    kmMat4 m = make(kCounting);
    const kmMat4* result = c.ortho ? kmMat4OrthographicProjection(&m, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5])
                                   : kmMat4PerspectiveProjection(&m, c.p[0], c.p[1], c.p[2], c.p[3]);
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(matrixNear(m, kIdentity, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Cases, MatrixProjectionDegenerate,
                         ::testing::Values(DegenerateProjectionCase{"orthoZeroWidth", true, {0, 0, 0, 100, -1, 1}},
                                           DegenerateProjectionCase{"orthoZeroHeight", true, {0, 100, 5, 5, -1, 1}},
                                           DegenerateProjectionCase{"orthoZeroDepth", true, {0, 100, 0, 100, 1, 1}},
                                           DegenerateProjectionCase{"perspectiveZeroAspect", false, {60, 0, 0.1f, 100}},
                                           DegenerateProjectionCase{"perspectiveNearIsFar", false, {60, 1, 5, 5}},
                                           DegenerateProjectionCase{"perspectiveZeroFov", false, {0, 1, 0.1f, 100}}),
                         [](const ::testing::TestParamInfo<DegenerateProjectionCase>& info)
                         { return std::string(info.param.name); });

struct LookAtCase
{
    const char* name;
    kmVec3 eye;
    kmVec3 center;
    kmVec3 up;
    kmVec3 point;
    kmVec3 view; // where the look-at matrix puts point
};

void PrintTo(const LookAtCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixLookAt : public ::testing::TestWithParam<LookAtCase>
{
};

TEST_P(MatrixLookAt, PutsEyeAtOriginLookingDownMinusZ)
{
    const LookAtCase& c = GetParam();
    kmMat4 m;
    // The call must return the output pointer it was given. The eye must then land at the origin,
    // and each case's point at its expected place in view space.
    ASSERT_EQ(kmMat4LookAt(&m, &c.eye, &c.center, &c.up), &m);
    kmVec3 out;
    kmVec3TransformCoord(&out, &c.eye, &m);
    EXPECT_NEAR(out.x, 0, 1e-4f);
    EXPECT_NEAR(out.y, 0, 1e-4f);
    EXPECT_NEAR(out.z, 0, 1e-4f);
    kmVec3TransformCoord(&out, &c.point, &m);
    EXPECT_NEAR(out.x, c.view.x, 1e-4f);
    EXPECT_NEAR(out.y, c.view.y, 1e-4f);
    EXPECT_NEAR(out.z, c.view.z, 1e-4f);
}

// director: the view is a pure translation by −eye, so (330, 500, 0) becomes (10, 20, −830).
// fromPlusXCentre: the centre lies five units ahead, at z = −5. tiltedUp: up (0, 1, 1) becomes (0,
// 1, 0) once made orthogonal to −z, so (0, 3, 2) is just (0, 3, 0) relative to the eye.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatrixLookAt,
    ::testing::Values(
        // The 3D director view of a 640 × 960 window: a pure translation.
        LookAtCase{"director", {320, 480, 830}, {320, 480, 0}, {0, 1, 0}, {330, 500, 0}, {10, 20, -830}},
        // Looking down -x from +x: world -z is to the right, world +x is behind.
        LookAtCase{"fromPlusX", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {5, 0, -1}, {1, 0, 0}},
        LookAtCase{"fromPlusXCentre", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -5}},
        // A tilted up vector is made orthogonal to the view direction.
        LookAtCase{"tiltedUp", {0, 0, 2}, {0, 0, 0}, {0, 1, 1}, {0, 3, 2}, {0, 3, 0}},
        // The default camera: the eye a float epsilon above the centre still gives a direction.
        LookAtCase{"cameraDefault", {0, 0, 1.1920929e-07f}, {0, 0, 0}, {0, 1, 0}, {7, 8, 0}, {7, 8, 0}}),
    [](const ::testing::TestParamInfo<LookAtCase>& info) { return std::string(info.param.name); });

TEST(MatrixLookAt, DegenerateInputsGiveFiniteMatrix)
{
    const kmVec3 cases[][3] = {{{1, 2, 3}, {1, 2, 3}, {0, 1, 0}},  // eye on the centre
                               {{0, 0, 0}, {0, 5, 0}, {0, 1, 0}}}; // up along the view
    for (const auto& c : cases)
    {
        kmMat4 m;
        // Only finiteness is checked: for these inputs no particular matrix is required, but no
        // element may be NaN or infinite.
        kmMat4LookAt(&m, &c[0], &c[1], &c[2]);
        for (float e : m.mat)
        {
            EXPECT_TRUE(std::isfinite(e));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Points

TEST(MatrixTransformCoord, DividesByW)
{
    kmMat4 perspective;
    kmMat4PerspectiveProjection(&perspective, 90, 1, 1, 3);
    const struct
    {
        kmVec3 in;
        kmVec3 out;
    } cases[] = {
        {{0, 0, -1}, {0, 0, -1}},           // on the near plane
        {{0, 0, -3}, {0, 0, 1}},            // on the far plane
        {{1, -1, -2}, {0.5f, -0.5f, 0.5f}}, // w = 2 halves x and y
    };
    for (const auto& c : cases)
    {
        kmVec3 out;
        ASSERT_EQ(kmVec3TransformCoord(&out, &c.in, &perspective), &out);
        EXPECT_NEAR(out.x, c.out.x, 1e-5f);
        EXPECT_NEAR(out.y, c.out.y, 1e-5f);
        EXPECT_NEAR(out.z, c.out.z, 1e-5f);
    }

    // In place, with w = 2 from the corner element alone.
    kmMat4 halve = identity();
    halve.mat[15] = 2;
    halve.mat[12] = 4;
    // x = (2 + 4) / 2 = 3, y = 6 / 2 = 3, z = 8 / 2 = 4, with only element 12 adding to x.
    kmVec3 v = {2, 6, 8};
    kmVec3TransformCoord(&v, &v, &halve);
    EXPECT_FLOAT_EQ(v.x, 3);
    EXPECT_FLOAT_EQ(v.y, 3);
    EXPECT_FLOAT_EQ(v.z, 4);
}

TEST(MatrixTransformCoord, PointAtInfinityGivesNullAndZero)
{
    kmMat4 perspective;
    kmMat4PerspectiveProjection(&perspective, 90, 1, 1, 3);
    // A point at z = 0 gives w = −z = 0. The output starts as 9s, so the checks show it is written
    // with zeros and null is returned.
    const kmVec3 onEyePlane = {3, 4, 0};
    kmVec3 out = {9, 9, 9};
    EXPECT_EQ(kmVec3TransformCoord(&out, &onEyePlane, &perspective), nullptr);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
}

// Screen to world as the director converts touches: clip coordinates through the inverse of
// projection × model-view land back on the z = 0 plane where the point was drawn.
struct ScreenToWorldCase
{
    const char* name;
    bool perspective;
    // Clip z sits close to the far end in the perspective view, where one float step of
    // depth moves the point by about a tenth of a point: the round trip is that coarse.
    float tolerance;
};

void PrintTo(const ScreenToWorldCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixScreenToWorld : public ::testing::TestWithParam<ScreenToWorldCase>
{
};

TEST_P(MatrixScreenToWorld, InverseOfProjectionViewRoundTrips)
{
    const float w = 640;
    const float h = 960;
    kmMat4 projection;
    kmMat4 view;
    if (GetParam().perspective)
    {
        const float zEye = h / 1.1566f;
        kmMat4PerspectiveProjection(&projection, 60, w / h, 0.1f, 2 * zEye);
        const kmVec3 eye = {w / 2, h / 2, zEye};
        const kmVec3 centre = {w / 2, h / 2, 0};
        const kmVec3 up = {0, 1, 0};
        kmMat4LookAt(&view, &eye, &centre, &up);
    }
    else
    {
        kmMat4OrthographicProjection(&projection, 0, w, 0, h, -1024, 1024);
        kmMat4Identity(&view);
    }
    kmMat4 t;
    // t maps world coordinates to clip coordinates, and its inverse maps touches back.
    kmMat4Multiply(&t, &projection, &view);
    kmMat4 inverse;
    ASSERT_NE(kmMat4Inverse(&inverse, &t), nullptr);

    // Every point on the z = 0 plane has this clip depth, because in both setups t's z and w rows
    // have no x or y terms. In the orthographic case t[14] = 0 and t[15] = 1, which gives 0.
    const float zClip = t.mat[14] / t.mat[15];
    const float points[][2] = {{0, 0}, {w, h}, {100, 700}};
    for (const auto& p : points)
    {
        // Screen y grows downwards, so it is flipped. For example, (100, 700) becomes clip
        // (−0.6875, −0.4583) and should come back as world (100, 260).
        const kmVec3 clip = {2 * p[0] / w - 1, 1 - 2 * p[1] / h, zClip};
        kmVec3 world;
        ASSERT_NE(kmVec3TransformCoord(&world, &clip, &inverse), nullptr);
        EXPECT_NEAR(world.x, p[0], GetParam().tolerance);
        EXPECT_NEAR(world.y, h - p[1], GetParam().tolerance);
        EXPECT_NEAR(world.z, 0, GetParam().tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MatrixScreenToWorld,
                         ::testing::Values(ScreenToWorldCase{"orthographic", false, 1e-3f},
                                           ScreenToWorldCase{"perspective", true, 1.0f}),
                         [](const ::testing::TestParamInfo<ScreenToWorldCase>& info)
                         { return std::string(info.param.name); });

TEST(MatrixVec3, NormalizeCrossSubtract)
{
    kmVec3 v;
    kmVec3Fill(&v, 3, 0, 4);
    // (3, 0, 4) has length 5, so normalising gives (0.6, 0, 0.8).
    kmVec3Normalize(&v, &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);

    const kmVec3 zero = {0, 0, 0};
    // A zero vector normalises to zero instead of dividing by zero.
    kmVec3Normalize(&v, &zero);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);

    const kmVec3 x = {1, 0, 0};
    kmVec3 y = {0, 1, 0};
    kmVec3Cross(&y, &x, &y); // in place: x × y = z
    EXPECT_EQ(y.x, 0);
    EXPECT_EQ(y.y, 0);
    EXPECT_EQ(y.z, 1);

    const kmVec3 a = {5, 7, 9};
    const kmVec3 b = {1, 2, 3};
    kmVec3Subtract(&v, &a, &b);
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.y, 5);
    EXPECT_EQ(v.z, 6);
}

// ---------------------------------------------------------------------------------------
// The GL matrix stack

class MatrixStack : public ::testing::Test
{
protected:
    // The stacks are global, so they are freed before each test for a known start and after it so
    // nothing leaks into later tests.
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override { kmGLFreeAll(); }

    // The mode is passed explicitly, so reading a stack does not change the selected mode.
    static kmMat4 current(kmGLEnum mode)
    {
        kmMat4 m;
        kmGLGetMatrix(mode, &m);
        return m;
    }
};

TEST_F(MatrixStack, StartsWithIdentityOnEveryStackInModelViewMode)
{
    for (kmGLEnum mode : {KM_GL_MODELVIEW, KM_GL_PROJECTION, KM_GL_TEXTURE})
    {
        EXPECT_TRUE(matrixNear(current(mode), kIdentity, 0.0f)) << mode;
    }
    // The model-view stack is selected at the start, so this translation changes only that stack.
    kmGLTranslatef(1, 2, 3);
    EXPECT_EQ(current(KM_GL_MODELVIEW).mat[12], 1);
    EXPECT_TRUE(matrixNear(current(KM_GL_PROJECTION), kIdentity, 0.0f));
}

TEST_F(MatrixStack, OperationsActOnTheSelectedStackOnly)
{
    const kmMat4 mixed = make(kMixed);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&mixed);
    kmGLMatrixMode(KM_GL_TEXTURE);
    kmGLScalef(2, 2, 2);
    kmGLMatrixMode(0x1234); // unknown: ignored, texture stays selected
    kmGLTranslatef(1, 0, 0);

    EXPECT_TRUE(matrixNear(current(KM_GL_PROJECTION), kMixed, 0.0f));
    // The scale comes first and the translation is multiplied after it, so translating by 1 along
    // x moves by 2: element 12 is 2.
    EXPECT_TRUE(matrixNear(current(KM_GL_TEXTURE), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1}));
    EXPECT_TRUE(matrixNear(current(KM_GL_MODELVIEW), kIdentity, 0.0f));
    // Reading an unknown mode gives the identity.
    EXPECT_TRUE(matrixNear(current(0x1234), kIdentity, 0.0f));
}

TEST_F(MatrixStack, MultiplyingAppliesTheNewMatrixFirst)
{
    // Each call multiplies on the right, so the last call is the first one applied to a point.
    kmGLTranslatef(10, 0, 0);
    kmGLScalef(2, 3, 1);
    kmGLRotatef(90, 0, 0, 1);
    kmGLRotatef(45, 0, 0, 0); // no axis: unchanged
    const kmMat4 m = current(KM_GL_MODELVIEW);
    const kmVec3 p = {1, 0, 0};
    kmVec3 out;
    kmVec3TransformCoord(&out, &p, &m);
    // Rotated to (0, 1), scaled to (0, 3), translated to (10, 3).
    EXPECT_NEAR(out.x, 10, 1e-5f);
    EXPECT_NEAR(out.y, 3, 1e-5f);
    EXPECT_NEAR(out.z, 0, 1e-5f);

    const kmMat4 mixed = make(kMixed);
    kmGLLoadIdentity();
    kmGLTranslatef(1, 2, 3);
    // kmGLMultMatrix multiplies the current top by the given matrix on the right, and the result
    // must match kmMat4Multiply exactly.
    kmGLMultMatrix(&mixed);
    kmMat4 translation;
    kmMat4Translation(&translation, 1, 2, 3);
    kmMat4 expected;
    kmMat4Multiply(&expected, &translation, &mixed);
    EXPECT_TRUE(matrixNearMatrix(current(KM_GL_MODELVIEW), expected, 0.0f));
}

TEST_F(MatrixStack, PushCopiesAndPopRestoresThroughGrowth)
{
    // Deeper than the initial storage, so the stack grows while pushed.
    const int depth = 200;
    for (int i = 1; i <= depth; ++i)
    {
        kmGLPushMatrix();
        // Right after a push the new top equals the old one: i − 1 translations made before this
        // push.
        EXPECT_EQ(current(KM_GL_MODELVIEW).mat[12], static_cast<float>(i - 1)) << "push copies the top";
        kmGLTranslatef(1, 0, 0);
    }
    for (int i = depth; i >= 1; --i)
    {
        // Each pop uncovers the matrix pushed one step earlier, right through the depth at which
        // the stack grew.
        EXPECT_EQ(current(KM_GL_MODELVIEW).mat[12], static_cast<float>(i));
        kmGLPopMatrix();
    }
    EXPECT_TRUE(matrixNear(current(KM_GL_MODELVIEW), kIdentity, 0.0f));
}

TEST_F(MatrixStack, PopOfLastMatrixLeavesIdentity)
{
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLScalef(5, 5, 5);
    // Popping the only matrix leaves the identity instead of an empty stack, and a second pop does
    // the same.
    kmGLPopMatrix();
    EXPECT_TRUE(matrixNear(current(KM_GL_PROJECTION), kIdentity, 0.0f));
    kmGLPopMatrix();
    // A push, change and pop around that state leaves the identity in place.
    kmGLPushMatrix();
    kmGLTranslatef(1, 0, 0);
    kmGLPopMatrix();
    EXPECT_TRUE(matrixNear(current(KM_GL_PROJECTION), kIdentity, 0.0f));
}

TEST_F(MatrixStack, FreeAllStartsOverFromIdentityInModelViewMode)
{
    for (kmGLEnum mode : {KM_GL_MODELVIEW, KM_GL_PROJECTION, KM_GL_TEXTURE})
    {
        kmGLMatrixMode(mode);
        kmGLTranslatef(1, 1, 1);
        kmGLPushMatrix();
        kmGLScalef(2, 2, 2);
    }
    // Freeing resets every stack and also selects model-view mode again, as the translation below
    // shows.
    kmGLFreeAll();
    kmGLFreeAll(); // twice is harmless

    // The first call after freeing may be any operation.
    kmGLTranslatef(7, 0, 0);
    EXPECT_EQ(current(KM_GL_MODELVIEW).mat[12], 7);
    EXPECT_TRUE(matrixNear(current(KM_GL_PROJECTION), kIdentity, 0.0f));
    EXPECT_TRUE(matrixNear(current(KM_GL_TEXTURE), kIdentity, 0.0f));
    // One pop brings back the identity, so each stack holds a single matrix after freeing.
    kmGLPopMatrix();
    EXPECT_TRUE(matrixNear(current(KM_GL_MODELVIEW), kIdentity, 0.0f)) << "only one matrix after freeing";
}

} // namespace
