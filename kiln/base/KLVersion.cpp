/*
 * Answers the engine's version text, a literal with static storage.
 */
#include "kiln/base/KLVersion.h"

namespace kiln
{

const char* kilnVersion()
{
    return "kiln 2.2.6";
}

} // namespace kiln
