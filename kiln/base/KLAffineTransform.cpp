/*
 * Builds, combines, inverts and applies 2D affine transforms and writes them as 4x4 GL matrices.
 * Combining functions return a new transform and leave their inputs unchanged; rectangles are
 * transformed by their corners and re-bounded.
 */
#include "kiln/base/KLAffineTransform.h"

#include <algorithm>
#include <cmath>

namespace kiln
{

const KLAffineTransform KLAffineTransformIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

KLAffineTransform KLAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return KLAffineTransform{a, b, c, d, tx, ty};
}

KLAffineTransform KLAffineTransformMakeIdentity()
{
    return KLAffineTransformIdentity;
}

KLPoint KLPointApplyAffineTransform(const KLPoint& point, const KLAffineTransform& t)
{
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return KLPoint(static_cast<float>(x), static_cast<float>(y));
}

KLRect KLRectApplyAffineTransform(const KLRect& rect, const KLAffineTransform& t)
{
    const float minX = rect.getMinX();
    const float minY = rect.getMinY();
    const float maxX = rect.getMaxX();
    const float maxY = rect.getMaxY();

    const KLPoint corners[4] = {
        KLPointApplyAffineTransform(KLPoint(minX, minY), t),
        KLPointApplyAffineTransform(KLPoint(maxX, minY), t),
        KLPointApplyAffineTransform(KLPoint(minX, maxY), t),
        KLPointApplyAffineTransform(KLPoint(maxX, maxY), t),
    };
    float left = corners[0].x;
    float right = corners[0].x;
    float bottom = corners[0].y;
    float top = corners[0].y;
    // Example: a 90° rotation maps the unit square's corners to (0,0), (0,1), (-1,0), (-1,1),
    // giving the rect (-1, 0, 1, 1).
    for (const KLPoint& corner : corners)
    {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        bottom = std::min(bottom, corner.y);
        top = std::max(top, corner.y);
    }
    return KLRect(left, bottom, right - left, top - bottom);
}

KLAffineTransform KLAffineTransformTranslate(const KLAffineTransform& t, float tx, float ty)
{
    // The new translation is t applied to (tx, ty), e.g. a scale of 2 turns a translation of (1,
    // 0) into tx = 2.
    return KLAffineTransformMake(t.a, t.b, t.c, t.d, t.a * tx + t.c * ty + t.tx, t.b * tx + t.d * ty + t.ty);
}

KLAffineTransform KLAffineTransformRotate(const KLAffineTransform& t, float angle)
{
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    // Only the linear part changes; the translation of t stays as it is.
    return KLAffineTransformMake(t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s, t.d * k - t.b * s, t.tx,
                                 t.ty);
}

KLAffineTransform KLAffineTransformConcat(const KLAffineTransform& t1, const KLAffineTransform& t2)
{
    // The rows of t1 multiplied by t2, translation included as a third row (0, 0, 1).
    return KLAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                                 t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                                 t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

KLAffineTransform KLAffineTransformInvert(const KLAffineTransform& t)
{
    // The reciprocal of the determinant, e.g. a uniform scale of 2 gives 0.25 and an inverse scale
    // of 0.5.
    const float det = 1.0f / (t.a * t.d - t.b * t.c);
    return KLAffineTransformMake(det * t.d, -det * t.b, -det * t.c, det * t.a, det * (t.c * t.ty - t.d * t.tx),
                                 det * (t.b * t.tx - t.a * t.ty));
}

void CGAffineToGL(const KLAffineTransform& t, float* m)
{
    // Cleared first so that the z and w rows and columns keep the identity apart from the two
    // entries set below.
    std::fill(m, m + 16, 0.0f);
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[10] = 1.0f;
    // In column-major order, elements 12 and 13 are the translation column.
    m[12] = t.tx;
    m[13] = t.ty;
    m[15] = 1.0f;
}

} // namespace kiln
