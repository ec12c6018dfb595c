#pragma once
// Three-component vectors for the matrix library: points and directions in GL space.

typedef float kmScalar;

struct kmVec3
{
    kmScalar x;
    kmScalar y;
    kmScalar z;
};

struct kmMat4;

// Every function writes its result to pOut and returns pOut; pOut may alias an input.
kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z);
kmScalar kmVec3Length(const kmVec3* pIn);
kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);

// Unit vector in the direction of pIn. A vector too short to have a direction (length 0
// in single precision) comes back as the zero vector rather than as NaNs.
kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn);

// Transforms the point pV (w = 1) by pM and divides x, y, z by the resulting w.
// When w is 0 the point lies at infinity: pOut becomes the zero vector and NULL is returned.
kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const kmMat4* pM);
