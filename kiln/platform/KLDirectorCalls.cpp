/*
 * Holds the installed director calls. Until klSetDirectorCalls copies a whole table over them, the
 * defaults do nothing and answer as a viewless director would: the zero point, a scale of one and
 * a running time of zero.
 */
#include "kiln/platform/KLDirectorCalls.h"

namespace kiln
{

namespace
{
void noMainLoop() {}

void noDesignResolutionChange(const KLSize& /*designSize*/) {}

KLPoint noConversion(const KLPoint& /*point*/)
{
    return KLPointZero;
}

float unitScale()
{
    return 1.0f;
}

double noRunningTime()
{
    return 0.0;
}

void noKeyboard() {}

void ignoreAway() {}

KLDirectorCalls s_calls = {noMainLoop, noDesignResolutionChange, noConversion, unitScale, noRunningTime, noKeyboard,
                           ignoreAway};
} // namespace

const KLDirectorCalls& klDirectorCalls()
{
    return s_calls;
}

void klSetDirectorCalls(const KLDirectorCalls& calls)
{
    s_calls = calls;
}

} // namespace kiln
