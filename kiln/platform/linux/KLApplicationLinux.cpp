// The application base on Linux: the frame pump drives the director, the user's preferred
// language comes from the locale environment, and the device is a phone.

#include "kiln/platform/KLApplication.h"
#include "kiln/platform/linux/KLDirectorCaller.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace kiln
{

namespace
{

std::string s_preferredLanguage;
TargetPlatform s_targetPlatform = kTargetIphone;

// A set, non-empty environment value, else null.
const char* environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The user's first preferred language as a locale text ("zh_CN.UTF-8", "pt-BR", "sv"):
// the override, else the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG. Empty
// when none is set.
std::string firstPreferredLanguage()
{
    if (!s_preferredLanguage.empty())
    {
        return s_preferredLanguage;
    }
    if (const char* list = environmentValue("LANGUAGE"))
    {
        // The first entry that is not empty (":fr" names French).
        const char* entry = list;
        while (*entry == ':')
        {
            ++entry;
        }
        if (*entry != '\0')
        {
            return std::string(entry, std::strcspn(entry, ":"));
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        if (const char* value = environmentValue(name))
        {
            return value;
        }
    }
    return std::string();
}

// The language part of a locale text: what comes before the territory, code set or modifier.
std::string languagePart(const std::string& locale)
{
    return locale.substr(0, locale.find_first_of("_-.@"));
}

} // namespace

int KLApplication::run()
{
    if (applicationDidFinishLaunching())
    {
        KLDirectorCaller::sharedDirectorCaller()->startMainLoop();
    }
    return 0;
}

void KLApplication::setAnimationInterval(double interval)
{
    KLDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

klLanguageType KLApplication::getCurrentLanguage()
{
    // "C", "POSIX" and no setting at all name no language of the table: English.
    return klLanguageTypeForCode(languagePart(firstPreferredLanguage()).c_str());
}

TargetPlatform KLApplication::getTargetPlatform()
{
    return s_targetPlatform;
}

void KLApplication::setPreferredLanguage(const char* code)
{
    s_preferredLanguage = code != nullptr ? code : "";
    // A code typed by a person ("JA", "Zh-Hans") names its language in any case; the
    // environment's locale names are the system's own and keep theirs.
    const std::size_t languageEnd = s_preferredLanguage.find_first_of("_-.@");
    for (std::size_t i = 0; i < s_preferredLanguage.size() && i < languageEnd; ++i)
    {
        char& c = s_preferredLanguage[i];
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

void KLApplication::setTargetPlatform(TargetPlatform platform)
{
    s_targetPlatform = platform;
}

} // namespace kiln
