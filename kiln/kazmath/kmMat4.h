#pragma once
// 4x4 matrices in OpenGL order: column-major, so mat[col * 4 + row], with the translation
// in mat[12], mat[13], mat[14]. The array can be handed to glUniformMatrix4fv as it is.
//
// Every function writes its result to pOut and returns pOut (or NULL where stated);
// pOut may alias any input.

#include "kiln/kazmath/kmVec3.h"

struct kmMat4
{
    kmScalar mat[16];
};

kmMat4* kmMat4Identity(kmMat4* pOut);
kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn);

// pOut = pM1 × pM2: transforming by the result applies pM2 first, then pM1.
kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2);

// Returns NULL, leaving pOut untouched, when pM has no inverse in single precision: a zero
// or numerically zero determinant (columns dependent up to rounding), non-finite elements,
// or an inverse whose elements overflow a float.
kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM);

kmMat4* kmMat4Translation(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);
kmMat4* kmMat4Scaling(kmMat4* pOut, kmScalar x, kmScalar y, kmScalar z);

// Rotation by radians counter-clockwise about the axis (seen from its tip). A zero axis
// gives the identity.
kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians);

// The glOrtho box. An empty range (left == right, bottom == top or near == far) has no
// projection: pOut becomes the identity and NULL is returned.
kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal);

// The gluPerspective frustum: vertical field of view in degrees, aspect = width / height.
// A zero aspect, near == far, or a field of view whose half-angle has no finite non-zero
// tangent (multiples of 180 degrees) gives the identity and NULL.
kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear, kmScalar zFar);

// The gluLookAt view matrix: the eye moves to the origin looking down -z, with up along +y.
// When eye == centre or up is parallel to the view direction the missing axes are zero
// vectors (a degenerate but finite matrix, never NaN).
kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp);
