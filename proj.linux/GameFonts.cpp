/*
 * Maps the font names the game asks for to font files installed with the system and registers each
 * pair with the engine's font registry. gameFontAliases hands out the same table and its length,
 * in the order registerGameFonts registers it.
 */
#include "proj.linux/GameFonts.h"

#include "kiln/platform/linux/KLFontRegistry.h"

namespace
{

const char* const kCJKFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char* const kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

const GameFontAlias kAliases[] = {
    {"msyh_0", kCJKFont},
    {"MicrosoftYaHei", kCJKFont},
    {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", kCJKFont}, // "微软雅黑", the UI files' default
    {"JLinXin", kLatinFont},
    {"JLinXin regular", kLatinFont},
};

} // namespace

const GameFontAlias* gameFontAliases(size_t* count)
{
    *count = sizeof(kAliases) / sizeof(kAliases[0]);
    return kAliases;
}

bool registerGameFonts()
{
    kiln::KLFontRegistry* registry = kiln::KLFontRegistry::sharedFontRegistry();
    bool all = true;
    for (const GameFontAlias& alias : kAliases)
    {
        // The call is written before `&& all` so that one failed alias does not stop the rest:
        // every alias is tried, and the result is false if any one of them failed.
        all = registry->registerFontAlias(alias.name, alias.file) && all;
    }
    return all;
}
