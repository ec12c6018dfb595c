#pragma once
// Free point and number helpers used across the engine.

#include "kiln/base/KLGeometry.h"

#include <cstdint>

namespace kiln
{

float klpLength(const KLPoint& p);
// (1, 0) for the zero vector, else p scaled to length 1.
KLPoint klpNormalize(const KLPoint& p);
// The direction of p in radians, from atan2(y, x).
float klpToAngle(const KLPoint& p);

// Bounds given the wrong way round are swapped first, so clampf(5, 10, 0) is 5.
float clampf(float value, float minInclusive, float maxInclusive);

// The smallest power of two >= x (texture sizes); 0 for x = 0, and 0 when the answer does not
// fit in 64 bits.
std::uint64_t klNextPOT(std::uint64_t x);

} // namespace kiln
