#include "kiln/base/KLPointExtension.h"

#include <cmath>
#include <utility>

namespace kiln
{

float klpLength(const KLPoint& p)
{
    return p.getLength();
}

KLPoint klpNormalize(const KLPoint& p)
{
    return p.normalize();
}

float klpToAngle(const KLPoint& p)
{
    return std::atan2(p.y, p.x);
}

float clampf(float value, float minInclusive, float maxInclusive)
{
    if (minInclusive > maxInclusive)
    {
        std::swap(minInclusive, maxInclusive);
    }
    if (value < minInclusive)
    {
        return minInclusive;
    }
    if (value < maxInclusive)
    {
        return value;
    }
    return maxInclusive;
}

std::uint64_t klNextPOT(std::uint64_t x)
{
    // Smear the highest set bit of x - 1 into every lower bit, then step to the next power.
    // The shift by 32 carries it through the upper half too, so inputs above 2^32 are right.
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    x = x | (x >> 32);
    return x + 1;
}

} // namespace kiln
