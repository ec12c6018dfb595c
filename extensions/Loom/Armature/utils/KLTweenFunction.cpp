/*
 * Easing curves that map tween time to eased progress. tweenTo dispatches by integer code to one
 * static curve. The four-argument form first checks how many parameters the caller supplied, and
 * falls back to linear or to the default elastic period rather than read past them. Only the
 * elastic and custom curves read the parameter array. The unnamed namespace holds the shared
 * constants, the elastic period rule and wave, and the double-precision root.
 */
#include "extensions/Loom/Armature/utils/KLTweenFunction.h"

#include <cmath>

namespace kiln
{
namespace extension
{

namespace
{

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
// This is the elastic period used when none is given, and elasticPeriod's replacement for a period
// at or below zero.
constexpr float kDefaultPeriod = 0.3f;
// Back overshoot; with it, backEaseIn dips to about -0.1 near time 0.42.
constexpr float kBackOvershoot = 1.70158f;
// 1.70158 * 1.525 rounded to float.
constexpr float kBackOvershootInOut = 2.5949094f;

// A period of zero or below would divide by zero (or run the curve backwards); such files
// get the default period.
float elasticPeriod(const float* easingParams)
{
    const float period = easingParams != nullptr ? easingParams[0] : kDefaultPeriod;
    return period > 0.0f ? period : kDefaultPeriod;
}

float elasticWave(float u, float period)
{
    // The quarter-period shift puts the wave at -1 when u is 0. So elasticEaseOut tends to 0 as
    // time nears 0, and elasticEaseIn tends to 1 as time nears 1.
    const float s = period / 4;
    return std::sin((u - s) * kPi * 2 / period);
}

// The curve's root and the rest in double; the argument stays single precision.
double rootOf(float argument)
{
    return std::sqrt(static_cast<double>(argument));
}

bool isElastic(KLTweenType type)
{
    return type >= 22 && type <= 24;
}

} // namespace

float KLTweenFunction::tweenTo(float time, KLTweenType type, float* easingParams)
{
    // Code 3 has no case and reaches the default, the sine in-out curve. So does any code outside
    // -1 to 30.
    switch (type)
    {
    case -1:
        return customEase(time, easingParams);
    case 0:
        return linear(time);
    case 1:
        return sineEaseIn(time);
    case 2:
        return sineEaseOut(time);
    case 4:
        return quadEaseIn(time);
    case 5:
        return quadEaseOut(time);
    case 6:
        return quadEaseInOut(time);
    case 7:
        return cubicEaseIn(time);
    case 8:
        return cubicEaseOut(time);
    case 9:
        return cubicEaseInOut(time);
    case 10:
        return quartEaseIn(time);
    case 11:
        return quartEaseOut(time);
    case 12:
        return quartEaseInOut(time);
    case 13:
        return quintEaseIn(time);
    case 14:
        return quintEaseOut(time);
    case 15:
        return quintEaseInOut(time);
    case 16:
        return expoEaseIn(time);
    case 17:
        return expoEaseOut(time);
    case 18:
        return expoEaseInOut(time);
    case 19:
        return circEaseIn(time);
    case 20:
        return circEaseOut(time);
    case 21:
        return circEaseInOut(time);
    case 22:
        return elasticEaseIn(time, easingParams);
    case 23:
        return elasticEaseOut(time, easingParams);
    case 24:
        return elasticEaseInOut(time, easingParams);
    case 25:
        return backEaseIn(time);
    case 26:
        return backEaseOut(time);
    case 27:
        return backEaseInOut(time);
    case 28:
        return bounceEaseIn(time);
    case 29:
        return bounceEaseOut(time);
    case 30:
        return bounceEaseInOut(time);
    default:
        return sineEaseInOut(time);
    }
}

float KLTweenFunction::tweenTo(float time, KLTweenType type, float* easingParams, int easingParamNumber)
{
    if (type == -1)
    {
        // With fewer than eight parameters, element 7 may not exist, so the curve falls back to
        // linear without touching the array.
        return easingParamNumber >= 8 ? customEase(time, easingParams) : linear(time);
    }
    if (isElastic(type) && easingParamNumber < 1)
    {
        // A null array makes the elastic curves use the 0.3 default period; other curves ignore
        // the count.
        easingParams = nullptr;
    }
    return tweenTo(time, type, easingParams);
}

float KLTweenFunction::linear(float time)
{
    return time;
}

float KLTweenFunction::sineEaseIn(float time)
{
    return -1 * std::cos(time * kHalfPi) + 1;
}

float KLTweenFunction::sineEaseOut(float time)
{
    return std::sin(time * kHalfPi);
}

float KLTweenFunction::sineEaseInOut(float time)
{
    return -0.5f * (std::cos(kPi * time) - 1);
}

float KLTweenFunction::quadEaseIn(float time)
{
    return time * time;
}

float KLTweenFunction::quadEaseOut(float time)
{
    return -1 * time * (time - 2);
}

float KLTweenFunction::quadEaseInOut(float time)
{
    // In-out curves double time and split at 1: the first half eases in, the second eases out, and
    // they meet at 0.5. Example: time 0.75 → 1.5 → 0.5 → -0.5·(0.5·(-1.5) − 1) = 0.875.
    time = time * 2;
    if (time < 1)
    {
        return 0.5f * time * time;
    }
    time = time - 1;
    return -0.5f * (time * (time - 2) - 1);
}

float KLTweenFunction::cubicEaseIn(float time)
{
    return time * time * time;
}

float KLTweenFunction::cubicEaseOut(float time)
{
    time = time - 1;
    return time * time * time + 1;
}

float KLTweenFunction::cubicEaseInOut(float time)
{
    time = time * 2;
    if (time < 1)
    {
        return 0.5f * time * time * time;
    }
    // Shifting by 2 turns the second half into the mirrored in-curve. Time 0.5 → 1 → -1 gives
    // 0.5·(-1 + 2) = 0.5.
    time = time - 2;
    return 0.5f * (time * time * time + 2);
}

float KLTweenFunction::quartEaseIn(float time)
{
    return time * time * time * time;
}

float KLTweenFunction::quartEaseOut(float time)
{
    time = time - 1;
    return -(time * time * time * time - 1);
}

float KLTweenFunction::quartEaseInOut(float time)
{
    time = time * 2;
    if (time < 1)
    {
        return 0.5f * time * time * time * time;
    }
    time = time - 2;
    return -0.5f * (time * time * time * time - 2);
}

float KLTweenFunction::quintEaseIn(float time)
{
    return time * time * time * time * time;
}

float KLTweenFunction::quintEaseOut(float time)
{
    time = time - 1;
    return time * time * time * time * time + 1;
}

float KLTweenFunction::quintEaseInOut(float time)
{
    time = time * 2;
    if (time < 1)
    {
        return 0.5f * time * time * time * time * time;
    }
    time = time - 2;
    return 0.5f * (time * time * time * time * time + 2);
}

float KLTweenFunction::expoEaseIn(float time)
{
    // The curve ends at 0.999, not 1: key frames made with it rely on that.
    return time == 0 ? 0 : std::pow(2.0f, 10 * (time / 1 - 1)) - 0.001f;
}

float KLTweenFunction::expoEaseOut(float time)
{
    // The exact-1 guard pins the end to 1. At 0 the formula already gives 1 − 2^0 = 0.
    return time == 1 ? 1 : -std::pow(2.0f, -10 * time / 1) + 1;
}

float KLTweenFunction::expoEaseInOut(float time)
{
    // Dividing by 0.5 doubles time. Time 0.5 takes the second branch with exponent 0, giving
    // 0.5·(−1 + 2) = 0.5.
    time = time / 0.5f;
    if (time < 1)
    {
        return 0.5f * std::pow(2.0f, 10 * (time - 1));
    }
    return 0.5f * (-std::pow(2.0f, -10 * (time - 1)) + 2);
}

float KLTweenFunction::circEaseIn(float time)
{
    // Time must lie in [-1, 1] for the root's argument to stay non-negative. Time 0.5 gives 1 −
    // √0.75 ≈ 0.134.
    return static_cast<float>(-1 * (rootOf(1 - time * time) - 1));
}

float KLTweenFunction::circEaseOut(float time)
{
    time = time - 1;
    return static_cast<float>(rootOf(1 - time * time));
}

float KLTweenFunction::circEaseInOut(float time)
{
    time = time * 2;
    if (time < 1)
    {
        return static_cast<float>(-0.5 * (rootOf(1 - time * time) - 1));
    }
    time = time - 2;
    return static_cast<float>(0.5 * (rootOf(1 - time * time) + 1));
}

float KLTweenFunction::elasticEaseIn(float time, float* easingParams)
{
    // The ends are returned exactly, skipping pow and sin there.
    if (time == 0 || time == 1)
    {
        return time;
    }
    const float period = elasticPeriod(easingParams);
    const float u = time - 1;
    // The growth factor 2^(10u), with u = time − 1, runs from 2^-10 ≈ 0.001 near time 0 to 1 at
    // time 1, and scales the wave.
    return -std::pow(2.0f, 10 * u) * elasticWave(u, period);
}

float KLTweenFunction::elasticEaseOut(float time, float* easingParams)
{
    if (time == 0 || time == 1)
    {
        return time;
    }
    const float period = elasticPeriod(easingParams);
    return std::pow(2.0f, -10 * time) * elasticWave(time, period) + 1;
}

float KLTweenFunction::elasticEaseInOut(float time, float* easingParams)
{
    if (time == 0 || time == 1)
    {
        return time;
    }
    float period = easingParams != nullptr ? easingParams[0] : kDefaultPeriod;
    // Unlike elasticPeriod, only an exact zero is replaced here, and by 0.3 × 1.5 = 0.45. A null
    // array still gives 0.3.
    if (period == 0)
    {
        period = kDefaultPeriod * 1.5f;
    }
    // u runs from -1 to 1. The negative half eases in and the positive half eases out, each at
    // half height.
    const float u = time * 2 - 1;
    if (u < 0)
    {
        return -0.5f * std::pow(2.0f, 10 * u) * elasticWave(u, period);
    }
    return std::pow(2.0f, -10 * u) * elasticWave(u, period) * 0.5f + 1;
}

float KLTweenFunction::backEaseIn(float time)
{
    const float overshoot = kBackOvershoot;
    return time * time * ((overshoot + 1) * time - overshoot);
}

float KLTweenFunction::backEaseOut(float time)
{
    const float overshoot = kBackOvershoot;
    time = time - 1;
    return time * time * ((overshoot + 1) * time + overshoot) + 1;
}

float KLTweenFunction::backEaseInOut(float time)
{
    const float overshoot = kBackOvershootInOut;
    time = time * 2;
    if (time < 1)
    {
        return (time * time * ((overshoot + 1) * time - overshoot)) / 2;
    }
    time = time - 2;
    return (time * time * ((overshoot + 1) * time + overshoot)) / 2 + 1;
}

float KLTweenFunction::bounceTime(float time)
{
    // Thresholds are compared in double. Each of the four arcs is 7.5625·(t − c)² + k, dipping to
    // k = 0, 0.75, 0.9375 and 0.984375 at its centre. Example: time 1 gives 7.5625·0.04545456² +
    // 0.984375 ≈ 1.
    const double t = time;
    if (t < 1 / 2.75)
    {
        return 7.5625f * time * time;
    }
    if (t < 2 / 2.75)
    {
        time = time - 0.54545456f;
        return 7.5625f * time * time + 0.75f;
    }
    if (t < 2.5 / 2.75)
    {
        time = time - 0.8181818f;
        return 7.5625f * time * time + 0.9375f;
    }
    time = time - 0.95454544f;
    return 7.5625f * time * time + 0.984375f;
}

float KLTweenFunction::bounceEaseIn(float time)
{
    // Mirrors bounceEaseOut in both time and value, so the bounces come at the start.
    return 1 - bounceTime(1 - time);
}

float KLTweenFunction::bounceEaseOut(float time)
{
    return bounceTime(time);
}

float KLTweenFunction::bounceEaseInOut(float time)
{
    if (time < 0.5f)
    {
        // Each half runs the bounce over doubled time at half height. Time 0.5 takes the second
        // branch: bounceTime(0)·0.5 + 0.5 = 0.5.
        return (1 - bounceTime(1 - time * 2)) * 0.5f;
    }
    return bounceTime(time * 2 - 1) * 0.5f + 0.5f;
}

float KLTweenFunction::customEase(float time, float* easingParams)
{
    if (easingParams == nullptr)
    {
        return time;
    }
    const float u = 1 - time;
    // Only the odd elements are read, and elements 1 and 7 are the values at time 0 and time 1.
    // Example: 0, 0, 1 and 1 in elements 1, 3, 5 and 7 give 3·1·0.25·0.5 + 0.125 = 0.5 at time
    // 0.5.
    return easingParams[1] * u * u * u + 3 * easingParams[3] * time * u * u + 3 * easingParams[5] * time * time * u +
           easingParams[7] * time * time * time;
}

} // namespace extension
} // namespace kiln
