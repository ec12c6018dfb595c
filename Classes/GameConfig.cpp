/*
 * Reads each configuration value from the environment variable ORLUNE_ plus its name, falling back
 * to a compiled-in default.
 */
#include "Classes/GameConfig.h"

#include <cstdlib>

namespace gameconfig
{

std::string setting(const char* name, const char* defaultValue)
{
    const std::string variable = std::string("ORLUNE_") + name;
    const char* value = std::getenv(variable.c_str());
    // An empty value counts as unset; ORLUNE_DB_PASSWORD set to "" still yields the default.
    return value != nullptr && value[0] != '\0' ? value : defaultValue;
}

std::string databasePassword()
{
    return setting("DB_PASSWORD", "orlune417");
}

std::string downloadLink()
{
    return setting("DOWNLOAD_LINK", "https://orlune.example.org/download");
}

} // namespace gameconfig
