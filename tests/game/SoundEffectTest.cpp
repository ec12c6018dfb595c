/*
 * Checks that SoundEffect plays only effects it has preloaded, addressed by their index constants.
 * One tone file is copied under four effect names into a temporary sound folder. In a child
 * process whose resource root is that folder, playEffect returns 0 before preloading and for
 * indices 0, 5 and -1, and a nonzero value for each of the four effect constants after preloading.
 * The body returns 0, which the test expects as the child's exit code.
 */
#include "Classes/SoundEffect.h"

#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "tests/common/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

TEST(SoundEffectTest, PlaysThePreloadedEffectsByIndexOnly)
{
    const std::string folder = makeTempFolder();
    // The effect files are looked up in a "sound" folder under the resource root.
    std::filesystem::create_directories(folder + "sound");
    for (const char* name : {"SoundEffect_Play_StoneCrush.mp3", "SoundEffect_Play_fail.mp3",
                             "SoundEffect_Play_Jump.mp3", "SoundEffect_UI_Button.mp3"})
    {
        std::filesystem::copy_file(ORLUNE_FIXTURES "sound/tone.mp3", folder + "sound/" + name);
    }
    const ChildResult result =
        runInChild(folder,
                   [&]
                   {
                       kiln::KLFileUtilsIOS::setResourceRoot(folder);
                       SoundEffect effects;
                       // Constructing a SoundEffect makes it the object that getInstance returns.
                       CHILD_CHECK(SoundEffect::getInstance() == &effects);
                       // Nothing to play before the table is filled.
                       CHILD_CHECK(effects.playEffect(EFFECT_JUMP, false) == 0);
                       CHILD_CHECK(effects.preloadEffects());
                       for (int index : {EFFECT_STONE_CRUSH, EFFECT_FAIL, EFFECT_JUMP, EFFECT_UI_BUTTON})
                       {
                           CHILD_CHECK(effects.playEffect(index, false) != 0);
                       }
                       // Indices below, above or outside the four-effect table play nothing and
                       // return 0.
                       CHILD_CHECK(effects.playEffect(0, false) == 0);
                       CHILD_CHECK(effects.playEffect(5, false) == 0);
                       CHILD_CHECK(effects.playEffect(-1, false) == 0);
                       effects.stopAllEffects();
                       effects.unloadEffects();
                       return 0;
                   });
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
