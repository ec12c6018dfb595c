/*
 * Keeps the process's one application object in a static pointer. The constructor registers it
 * after asserting that none exists yet, the destructor clears it after asserting it is the
 * registered one, and sharedApplication asserts that one exists. klLanguageTypeForCode maps a
 * two-letter language code to a language, giving English for null or unknown codes.
 */
#include "kiln/platform/KLApplication.h"

#include "kiln/base/KLAssert.h"

#include <cstring>

namespace kiln
{

KLApplication* KLApplication::sm_pSharedApplication = nullptr;

klLanguageType klLanguageTypeForCode(const char* code)
{
    struct Entry
    {
        const char* code;
        klLanguageType language;
    };
    static const Entry kLanguages[] = {
        {"zh", kLanguageChinese}, {"en", kLanguageEnglish},  {"fr", kLanguageFrench},    {"it", kLanguageItalian},
        {"de", kLanguageGerman},  {"es", kLanguageSpanish},  {"nl", kLanguageDutch},     {"ru", kLanguageRussian},
        {"ko", kLanguageKorean},  {"ja", kLanguageJapanese}, {"hu", kLanguageHungarian}, {"pt", kLanguagePortuguese},
        {"ar", kLanguageArabic},
    };
    if (code == nullptr)
    {
        return kLanguageEnglish;
    }
    for (const Entry& entry : kLanguages)
    {
        // Matching is exact and case-sensitive, so "en-US" or "FR" give English.
        if (std::strcmp(code, entry.code) == 0)
        {
            return entry.language;
        }
    }
    return kLanguageEnglish;
}

KLApplication::KLApplication()
{
    KL_ASSERT(!sm_pSharedApplication, "! sm_pSharedApplication");
    sm_pSharedApplication = this;
}

KLApplication::~KLApplication()
{
    KL_ASSERT(this == sm_pSharedApplication, "this == sm_pSharedApplication");
    sm_pSharedApplication = nullptr;
}

KLApplication* KLApplication::sharedApplication()
{
    KL_ASSERT(sm_pSharedApplication, "sm_pSharedApplication");
    return sm_pSharedApplication;
}

} // namespace kiln
