/*
 * Implements the vector helpers used by the matrix code: filling, dot and cross products,
 * normalisation and point transformation. Each writer computes all components into locals or call
 * arguments before kmVec3Fill writes them, so an aliased pOut is written only after its inputs are
 * read. Normalisation and point transformation return zero vectors instead of NaNs for degenerate
 * input, and kmVec3TransformCoord signals w = 0 with a null return.
 */
#include "kiln/kazmath/kmVec3.h"

#include "kiln/kazmath/kmMat4.h"

#include <cmath>

kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z)
{
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    return pOut;
}

kmScalar kmVec3Length(const kmVec3* pIn)
{
    // Computed in single precision. For (1e-23, 0, 0) the square falls below the smallest float,
    // so the length comes back 0, unlike in kmVec3Normalize.
    return std::sqrt(pIn->x * pIn->x + pIn->y * pIn->y + pIn->z * pIn->z);
}

kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}

kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2)
{
    return kmVec3Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z);
}

kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2)
{
    // Read everything first: pOut may be one of the inputs.
    const kmScalar x = pV1->y * pV2->z - pV1->z * pV2->y;
    const kmScalar y = pV1->z * pV2->x - pV1->x * pV2->z;
    const kmScalar z = pV1->x * pV2->y - pV1->y * pV2->x;
    return kmVec3Fill(pOut, x, y, z);
}

kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn)
{
    // The length is taken in double precision so that very short (but non-zero) vectors,
    // whose squared length underflows in single precision, still get a direction.
    const double x = pIn->x;
    const double y = pIn->y;
    const double z = pIn->z;
    const double length = std::sqrt(x * x + y * y + z * z);
    // The negated comparison also catches a NaN length. An infinite length, which needs an
    // infinite component, gives zero instead of infinity divided by infinity.
    if (!(length > 0.0) || !std::isfinite(length))
    {
        return kmVec3Fill(pOut, 0.0f, 0.0f, 0.0f);
    }
    return kmVec3Fill(pOut, static_cast<kmScalar>(x / length), static_cast<kmScalar>(y / length),
                      static_cast<kmScalar>(z / length));
}

kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM)
{
    const kmScalar* m = pM->mat;
    const kmScalar vx = pV->x;
    const kmScalar vy = pV->y;
    const kmScalar vz = pV->z;
    // w comes from the bottom row (elements 3, 7, 11 and 15). For an affine matrix w is 1 and the
    // divide changes nothing.
    const kmScalar w = m[3] * vx + m[7] * vy + m[11] * vz + m[15];
    if (w == 0.0f)
    {
        kmVec3Fill(pOut, 0.0f, 0.0f, 0.0f);
        // pOut still receives the zero vector, so a caller that ignores the return reads defined
        // values.
        return nullptr;
    }
    const kmScalar x = m[0] * vx + m[4] * vy + m[8] * vz + m[12];
    const kmScalar y = m[1] * vx + m[5] * vy + m[9] * vz + m[13];
    const kmScalar z = m[2] * vx + m[6] * vy + m[10] * vz + m[14];
    return kmVec3Fill(pOut, x / w, y / w, z / w);
}
