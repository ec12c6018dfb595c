#pragma once
// Conversions of floating-point numbers that may come from outside files or from any caller into
// integers. Converting a value an integer type cannot hold (infinity, NaN, 1e99) is undefined
// behaviour in C++, so every such conversion asks first.

#include <climits>
#include <cmath>

namespace kiln
{

// Whether the value truncated toward zero is an int: finite and within the int range.
inline bool klFitsInt(double value)
{
    return value > -2147483649.0 && value < 2147483648.0;
}

// The value truncated toward zero, saturated at the int range; NaN gives 0.
inline int klTruncateToInt(double value)
{
    if (klFitsInt(value))
    {
        return static_cast<int>(value);
    }
    if (std::isnan(value))
    {
        return 0;
    }
    return value > 0.0 ? INT_MAX : INT_MIN;
}

} // namespace kiln
