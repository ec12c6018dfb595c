/*
 * Holds the one installed table of edit box calls; klEditBoxCalls returns null until
 * klSetEditBoxCalls stores one.
 */
#include "kiln/platform/KLEditBoxCalls.h"

namespace kiln
{

namespace
{
const KLEditBoxCalls* s_pEditBoxCalls = nullptr;
} // namespace

const KLEditBoxCalls* klEditBoxCalls()
{
    return s_pEditBoxCalls;
}

void klSetEditBoxCalls(const KLEditBoxCalls* calls)
{
    s_pEditBoxCalls = calls;
}

} // namespace kiln
