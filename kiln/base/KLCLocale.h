#pragma once
// Number text in the engine always uses the C conventions (a point as decimal separator),
// whatever locale the process or the user environment selects.

#include <locale.h>

namespace kiln
{

// The C locale object, created on first use and kept for the life of the process.
locale_t klCLocale();

// Switches the calling thread to the C locale for the lifetime of the scope, so that the
// printf and strto families format and parse numbers the same way everywhere.
class KLCLocaleScope
{
public:
    KLCLocaleScope() : m_previous(uselocale(klCLocale())) {}
    ~KLCLocaleScope() { uselocale(m_previous); }
    KLCLocaleScope(const KLCLocaleScope&) = delete;
    KLCLocaleScope& operator=(const KLCLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// strtod in the C locale.
double klStrtod(const char* str, char** endPtr);

} // namespace kiln
