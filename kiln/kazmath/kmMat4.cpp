/*
 * Implements the column-major 4x4 operations used by the matrix stacks and the camera code.
 * Products and inverses are built in a local array and copied to pOut only at the end, so an
 * output that aliases an input is never read after being overwritten. Inversion runs in double
 * precision with a scale-independent singularity test and fails without touching pOut. The
 * projection builders reset pOut to the identity before checking their ranges, so even their null
 * results leave a usable matrix.
 */
#include "kiln/kazmath/kmMat4.h"

#include <cmath>
#include <cstring>

namespace
{

const kmScalar kPi = 3.14159265358979323846f;

// Below this ratio of |det| to the product of the column lengths the columns are dependent
// up to rounding. The ratio is 1 for orthogonal columns and does not change when a column is
// scaled, so tiny or huge node scales still invert; float inputs multiplied out in double
// leave singular matrices near 1e-16.
const double kSingularRatio = 1e-12;

void setIdentity(kmScalar* m)
{
    // All-zero bytes are 0.0f for IEEE floats, so only the diagonal needs setting.
    std::memset(m, 0, 16 * sizeof(kmScalar));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

} // namespace

kmMat4* kmMat4Identity(kmMat4* pOut)
{
    setIdentity(pOut->mat);
    return pOut;
}

kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn)
{
    // memcpy forbids overlapping ranges, so self-assignment is skipped.
    if (pOut != pIn)
    {
        std::memcpy(pOut->mat, pIn->mat, sizeof(pOut->mat));
    }
    return pOut;
}

kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2)
{
    const kmScalar* a = pM1->mat;
    const kmScalar* b = pM2->mat;
    // The result is gathered in r because pOut may be pM1 or pM2; writing in place would corrupt
    // the columns still to be read.
    kmScalar r[16];
    for (int col = 0; col < 4; ++col)
    {
        const kmScalar b0 = b[col * 4 + 0];
        const kmScalar b1 = b[col * 4 + 1];
        const kmScalar b2 = b[col * 4 + 2];
        const kmScalar b3 = b[col * 4 + 3];
        for (int row = 0; row < 4; ++row)
        {
            // Entry (row, col) is row `row` of pM1 dotted with column `col` of pM2. For col 3, row
            // 0 this gives r[12] = a[0]*b[12] + a[4]*b[13] + a[8]*b[14] + a[12]*b[15], the
            // combined x translation.
            r[col * 4 + row] = a[row] * b0 + a[4 + row] * b1 + a[8 + row] * b2 + a[12 + row] * b3;
        }
    }
    std::memcpy(pOut->mat, r, sizeof(r));
    return pOut;
}

kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM)
{
    double m[16];
    for (int i = 0; i < 16; ++i)
    {
        m[i] = pM->mat[i];
        // A NaN or infinity would make the determinant test meaningless, so such input is rejected
        // before any work and pOut stays untouched.
        if (!std::isfinite(m[i]))
        {
            return nullptr;
        }
    }

    // Adjugate by cofactors, in double precision, from the 2x2 minors of the first two and
    // the last two columns. a(i, j) is element j of column i; the inverse of the transpose
    // is the transpose of the inverse, so the same expansion yields r in the same layout.
    auto a = [&m](int i, int j) { return m[i * 4 + j]; };
    const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);

    // Laplace expansion over complementary 2x2 minors. For the identity, s0 = 1 and c5 = 1 and
    // every other minor is 0, so det = 1.
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    double columnLengths = 1.0;
    for (int col = 0; col < 4; ++col)
    {
        // By Hadamard's inequality the product of column lengths bounds |det|, so the ratio lies
        // in [0, 1]. For a uniform scale of 1e-3, det = 1e-9 and the product is 1e-3³ × 1 = 1e-9,
        // so the ratio is 1 and the matrix still inverts.
        columnLengths *=
            std::sqrt(a(col, 0) * a(col, 0) + a(col, 1) * a(col, 1) + a(col, 2) * a(col, 2) + a(col, 3) * a(col, 3));
    }
    // Written as a negated comparison so that a NaN determinant or a NaN bound fails too.
    if (!(std::fabs(det) > kSingularRatio * columnLengths))
    {
        return nullptr;
    }

    // One division; every cofactor below is scaled by it.
    const double inv = 1.0 / det;
    double r[16];
    // Each entry is a 3x3 cofactor expanded through the shared minors, already placed at its
    // transposed (adjugate) position.
    r[0] = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * inv;
    r[1] = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * inv;
    r[2] = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * inv;
    r[3] = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * inv;
    r[4] = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * inv;
    r[5] = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * inv;
    r[6] = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * inv;
    r[7] = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * inv;
    r[8] = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * inv;
    r[9] = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * inv;
    r[10] = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * inv;
    r[11] = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * inv;
    r[12] = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * inv;
    r[13] = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * inv;
    r[14] = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * inv;
    r[15] = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * inv;

    kmScalar out[16];
    for (int i = 0; i < 16; ++i)
    {
        // Narrowing to float can overflow when det is tiny relative to the entries; the whole
        // result is then refused.
        out[i] = static_cast<kmScalar>(r[i]);
        if (!std::isfinite(out[i]))
        {
            return nullptr;
        }
    }
    // Copied only after every element has passed, so a failure never leaves a half-written pOut.
    std::memcpy(pOut->mat, out, sizeof(out));
    return pOut;
}

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    setIdentity(pOut->mat);
    // Translation occupies the last column, as GL expects.
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    setIdentity(pOut->mat);
    pOut->mat[0] = x;
    pOut->mat[5] = y;
    pOut->mat[10] = z;
    return pOut;
}

kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians)
{
    kmVec3 u;
    // The formula below needs a unit axis; kmVec3Normalize returns the zero vector when the axis
    // has zero or non-finite length.
    kmVec3Normalize(&u, axis);
    const kmScalar c = std::cos(radians);
    const kmScalar s = std::sin(radians);
    const kmScalar t = 1.0f - c;
    // Checked after normalising, so both a zero axis and a non-finite one end up here.
    if (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f)
    {
        return kmMat4Identity(pOut);
    }
    kmScalar* m = pOut->mat;
    // Rodrigues' formula in column-major order. With axis (0,0,1) at 90 degrees, c ≈ 0 and s = 1,
    // so m[1] = 1 and m[4] = -1 and the x axis maps onto y.
    m[0] = c + t * u.x * u.x;
    m[1] = t * u.x * u.y + s * u.z;
    m[2] = t * u.x * u.z - s * u.y;
    m[3] = 0.0f;
    m[4] = t * u.x * u.y - s * u.z;
    m[5] = c + t * u.y * u.y;
    m[6] = t * u.y * u.z + s * u.x;
    m[7] = 0.0f;
    m[8] = t * u.x * u.z + s * u.y;
    m[9] = t * u.y * u.z - s * u.x;
    m[10] = c + t * u.z * u.z;
    m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return pOut;
}

kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal)
{
    const kmScalar width = right - left;
    const kmScalar height = top - bottom;
    const kmScalar depth = farVal - nearVal;
    // The identity is set before the range check, so a null return still leaves a defined matrix.
    setIdentity(pOut->mat);
    if (width == 0.0f || height == 0.0f || depth == 0.0f)
    {
        return nullptr;
    }
    kmScalar* m = pOut->mat;
    // Maps [left, right] onto [-1, 1]. With left 0 and right 480, m[0] = 2/480 and m[12] = -1, so
    // x = 0 goes to -1 and x = 480 goes to 1.
    m[0] = 2.0f / width;
    m[5] = 2.0f / height;
    // Negative so that a point at z = -nearVal maps to -1 and z = -farVal maps to 1, for a camera
    // looking down -z.
    m[10] = -2.0f / depth;
    m[12] = -(right + left) / width;
    m[13] = -(top + bottom) / height;
    m[14] = -(farVal + nearVal) / depth;
    return pOut;
}

kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar)
{
    // pi/360 per degree gives half the angle in radians; 60 degrees gives pi/6.
    const kmScalar halfAngle = fovY * (kPi / 360.0f);
    const kmScalar sine = std::sin(halfAngle);
    const kmScalar cosine = std::cos(halfAngle);
    const kmScalar depth = zNear - zFar;
    setIdentity(pOut->mat);
    // A zero sine would divide by zero in f below, and a zero cosine would make f zero.
    if (sine == 0.0f || cosine == 0.0f || aspect == 0.0f || depth == 0.0f)
    {
        return nullptr;
    }
    const kmScalar f = cosine / sine; // cot(fovY / 2)
    kmScalar* m = pOut->mat;
    m[0] = f / aspect;
    m[5] = f;
    // depth is near - far, negative in the usual case. With near 1 and far 100, m[10] = 101/-99
    // and m[14] = 200/-99.
    m[10] = (zFar + zNear) / depth;
    // Copies -z into w, which drives the perspective divide; m[15] is cleared to match.
    m[11] = -1.0f;
    m[14] = 2.0f * zFar * zNear / depth;
    m[15] = 0.0f;
    return pOut;
}

kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp)
{
    const kmVec3 eye = *pEye;
    kmVec3 forward;
    kmVec3Subtract(&forward, pCenter, &eye);
    // A zero difference (eye == centre) normalises to the zero vector instead of NaN.
    kmVec3Normalize(&forward, &forward);

    kmVec3 side;
    kmVec3Cross(&side, &forward, pUp);
    kmVec3Normalize(&side, &side);

    kmVec3 up;
    // The cross product of two perpendicular unit vectors is already unit length, so it is not
    // normalised.
    kmVec3Cross(&up, &side, &forward);

    kmScalar* m = pOut->mat;
    // The basis is written as rows, the transpose of the camera rotation, which for an orthonormal
    // basis is its inverse.
    m[0] = side.x;
    m[4] = side.y;
    m[8] = side.z;
    m[1] = up.x;
    m[5] = up.y;
    m[9] = up.z;
    m[2] = -forward.x;
    m[6] = -forward.y;
    m[10] = -forward.z;
    m[3] = m[7] = m[11] = 0.0f;
    // The negated eye position expressed in the new basis; the sign for forward is flipped because
    // row 2 holds -forward.
    m[12] = -kmVec3Dot(&side, &eye);
    m[13] = -kmVec3Dot(&up, &eye);
    m[14] = kmVec3Dot(&forward, &eye);
    m[15] = 1.0f;
    return pOut;
}
