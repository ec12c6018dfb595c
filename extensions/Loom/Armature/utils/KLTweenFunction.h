#pragma once
// The easing curves of armature tweens: a dispatcher by easing code and one function per
// curve. Stateless, allocation-free, single precision except where a curve says otherwise
// (the circular curves take their root in double, the bounce thresholds compare in double).

namespace kiln
{
namespace extension
{

// The easing code of key frames and movements: -1 custom Bezier from parameters, 0 linear,
// 1 to 30 ten families of three (in, out, in-out): sine, quadratic, cubic, quartic, quintic,
// exponential, circular, elastic, back, bounce. Any other code eases as sine in-out.
using KLTweenType = int;

class KLTweenFunction
{
public:
    // The eased value of time by the curve of type. With parameters, the custom curve reads
    // elements 1, 3, 5 and 7 and the elastic curves element 0, so the array must hold eight
    // floats for the custom curve; null parameters give t (custom) or a period of 0.3 (elastic).
    static float tweenTo(float time, KLTweenType type, float* easingParams);
    // The same, reading only the easingParamNumber parameters that are there: the custom curve
    // is linear with fewer than eight, the elastic curves use 0.3 without any.
    static float tweenTo(float time, KLTweenType type, float* easingParams, int easingParamNumber);

    static float linear(float time);

    static float sineEaseIn(float time);
    static float sineEaseOut(float time);
    static float sineEaseInOut(float time);

    static float quadEaseIn(float time);
    static float quadEaseOut(float time);
    static float quadEaseInOut(float time);

    static float cubicEaseIn(float time);
    static float cubicEaseOut(float time);
    static float cubicEaseInOut(float time);

    static float quartEaseIn(float time);
    static float quartEaseOut(float time);
    static float quartEaseInOut(float time);

    static float quintEaseIn(float time);
    static float quintEaseOut(float time);
    static float quintEaseInOut(float time);

    static float expoEaseIn(float time);
    static float expoEaseOut(float time);
    static float expoEaseInOut(float time);

    static float circEaseIn(float time);
    static float circEaseOut(float time);
    static float circEaseInOut(float time);

    // easingParams[0] is the period when the array is given.
    static float elasticEaseIn(float time, float* easingParams);
    static float elasticEaseOut(float time, float* easingParams);
    static float elasticEaseInOut(float time, float* easingParams);

    static float backEaseIn(float time);
    static float backEaseOut(float time);
    static float backEaseInOut(float time);

    static float bounceTime(float time);
    static float bounceEaseIn(float time);
    static float bounceEaseOut(float time);
    static float bounceEaseInOut(float time);

    // A cubic Bezier over easingParams[1], [3], [5] and [7]; t when the array is null.
    static float customEase(float time, float* easingParams);
};

} // namespace extension
} // namespace kiln
