#pragma once
// What the tests of whole game runs share: the phone run that reaches a best score of 3, and
// the best score a run left in its database.

#include "Classes/GameConfig.h"
#include "Classes/Hero.h"
#include "Classes/UserDataStorage.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "tests/common/ChildProcess.h"

#include <string>

// Layout 1 (640x960), seed 1: frame 15 taps to play; 32 is a jump (right half) once the hero has
// landed; 109-118 holds the left half over the block of floor 1, so the hero stands still,
// falls through and breaks floor 2 on landing as well; 174 taps over the block of floor 3.
inline const char* const kPhoneScoreThreeScript = "15 began 1 320 480\n"
                                                  "16 ended 1 320 480\n"
                                                  "32 began 2 480 720\n"
                                                  "33 ended 2 480 720\n"
                                                  "109 began 3 160 720\n"
                                                  "118 ended 3 160 720\n"
                                                  "174 began 4 160 720\n"
                                                  "175 ended 4 160 720\n";

// The best score as the game reads it at launch: through its own store, from the encrypted
// database the run left, in a process of its own.
inline int savedBestScore(const std::string& writable)
{
    const ChildResult result = runInChild(writable,
                                          [&]
                                          {
                                              kiln::KLFileUtilsIOS::setWritablePath(writable);
                                              UserDataStorage store;
                                              store.init("data.db", gameconfig::databasePassword().c_str());
                                              Hero hero;
                                              hero.loadData();
                                              return hero.getBestScore();
                                          });
    return result.exitCode;
}
