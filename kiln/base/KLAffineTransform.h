#pragma once
// 2D affine transforms: (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty). Angles are radians.

#include "kiln/base/KLGeometry.h"

namespace kiln
{

struct KLAffineTransform
{
    float a, b, c, d;
    float tx, ty;
};

// {1, 0, 0, 1, 0, 0}; constant-initialised, so it is valid even during other files' start-up.
extern const KLAffineTransform KLAffineTransformIdentity;

KLAffineTransform KLAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
KLAffineTransform KLAffineTransformMakeIdentity();

// Each coordinate is summed in double precision and rounded to float once.
KLPoint KLPointApplyAffineTransform(const KLPoint& point, const KLAffineTransform& t);
// The axis-aligned bounds of the four transformed corners.
KLRect KLRectApplyAffineTransform(const KLRect& rect, const KLAffineTransform& t);

// The translation is applied before t.
KLAffineTransform KLAffineTransformTranslate(const KLAffineTransform& t, float tx, float ty);
// The rotation is applied before t.
KLAffineTransform KLAffineTransformRotate(const KLAffineTransform& t, float angle);
// t1 followed by t2.
KLAffineTransform KLAffineTransformConcat(const KLAffineTransform& t1, const KLAffineTransform& t2);
// A singular transform gives infinite or not-a-number components.
KLAffineTransform KLAffineTransformInvert(const KLAffineTransform& t);

// Writes the column-major 4x4 GL matrix of t into m[0..15].
void CGAffineToGL(const KLAffineTransform& t, float* m);

} // namespace kiln
