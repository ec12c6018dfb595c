/*
 * Converts poses to affine matrices and back, and does pose arithmetic. transformFromParent builds
 * both matrices with nodeToMatrix, combines the node's matrix with the parent's inverse and reads
 * the result back with matrixToNode. nodeConcat and nodeSub add or subtract poses field by field,
 * and isSpriteContainPoint hit-tests a sprite.
 */
#include "extensions/Loom/Armature/utils/KLTransformHelper.h"

#include "kiln/sprites/KLSprite.h"

#include <cmath>

namespace kiln
{
namespace extension
{

void KLTransformHelper::nodeToMatrix(const KLBaseData& node, KLAffineTransform& matrix)
{
    // This is an exact float equality. When it holds, both branches give the same matrix; this
    // branch just makes fewer trig calls.
    if (node.skewX == -node.skewY)
    {
        // A pure rotation needs one sine and one cosine.
        const double sine = std::sin(static_cast<double>(node.skewX));
        const double cosine = std::cos(static_cast<double>(node.skewX));
        matrix.a = static_cast<float>(node.scaleX * cosine);
        matrix.b = static_cast<float>(-node.scaleX * sine);
        matrix.c = static_cast<float>(node.scaleY * sine);
        matrix.d = static_cast<float>(node.scaleY * cosine);
    }
    else
    {
        matrix.a = static_cast<float>(node.scaleX * std::cos(static_cast<double>(node.skewY)));
        matrix.b = static_cast<float>(node.scaleX * std::sin(static_cast<double>(node.skewY)));
        matrix.c = static_cast<float>(node.scaleY * std::sin(static_cast<double>(node.skewX)));
        matrix.d = static_cast<float>(node.scaleY * std::cos(static_cast<double>(node.skewX)));
    }
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void KLTransformHelper::matrixToNode(const KLAffineTransform& matrix, KLBaseData& node)
{
    // π/2 − atan2(d, c) recovers skewX from c = sy·sin(skewX) and d = sy·cos(skewX). Scales come
    // out non-negative, so a negative scale returns as a positive one with a half-turn skew:
    // scaleX -1 with skewY 0 gives scaleX 1 with skewY ±π.
    node.skewX = -(std::atan2(matrix.d, matrix.c) - 1.5707964f);
    node.skewY = std::atan2(matrix.b, matrix.a);
    node.scaleX = std::sqrt(matrix.a * matrix.a + matrix.b * matrix.b);
    node.scaleY = std::sqrt(matrix.c * matrix.c + matrix.d * matrix.d);
    node.x = matrix.tx;
    node.y = matrix.ty;
}

void KLTransformHelper::transformFromParent(KLBaseData& node, const KLBaseData& parentNode)
{
    KLAffineTransform parent;
    nodeToMatrix(parentNode, parent);
    const float determinant = parent.a * parent.d - parent.b * parent.c;
    // A degenerate parent (zero scale, or skews a quarter turn apart) has no inverse; inverting
    // it anyway would fill the pose with inf and NaN.
    if (!(std::fabs(determinant) > 1e-6f))
    {
        // A NaN determinant also fails the test and returns here.
        return;
    }
    KLAffineTransform own;
    nodeToMatrix(node, own);
    matrixToNode(KLAffineTransformConcat(own, KLAffineTransformInvert(parent)), node);
}

void KLTransformHelper::nodeConcat(KLBaseData& target, const KLBaseData& source)
{
    // Scales are summed, not multiplied, so these suit deltas between poses. Only position, skews
    // and scales change.
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void KLTransformHelper::nodeSub(KLBaseData& target, const KLBaseData& source)
{
    // Undoes nodeConcat by subtracting source from target field by field.
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

bool isSpriteContainPoint(KLSprite* sprite, KLPoint point, KLPoint& outPoint)
{
    outPoint = sprite->convertToNodeSpace(point);
    const KLSize& size = sprite->getContentSize();
    return outPoint.x >= 0.0f && outPoint.y >= 0.0f && outPoint.x <= size.width && outPoint.y <= size.height;
}

} // namespace extension
} // namespace kiln
