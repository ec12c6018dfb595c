/*
 * Builds the C locale once and parses doubles with it, whatever locale the thread uses.
 */
#include "kiln/base/KLCLocale.h"

#include <stdlib.h>

namespace kiln
{

locale_t klCLocale()
{
    static locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_cLocale;
}

double klStrtod(const char* str, char** endPtr)
{
    return strtod_l(str, endPtr, klCLocale());
}

} // namespace kiln
