#pragma once
// What the tests of whole game runs share: the phone run that reaches a best score of 3, the
// best score a run left in its database, and a resource folder with one file broken.

#include "Classes/GameConfig.h"
#include "Classes/Hero.h"
#include "Classes/UserDataStorage.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "tests/common/ChildProcess.h"

#include <cstdio>
#include <filesystem>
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

// A resource folder like the game's, whose files are links to the real ones except the one
// file given, which is cut to its first bytes or left out.
inline void mirrorResources(const std::string& from, const std::string& to, const std::string& changed, bool cut)
{
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(from))
    {
        const std::string relative = fs::relative(entry.path(), from).string();
        const fs::path target = fs::path(to) / relative;
        if (entry.is_directory())
        {
            fs::create_directories(target);
        }
        else if (relative != changed)
        {
            fs::create_symlink(fs::absolute(entry.path()), target);
        }
        else if (cut)
        {
            const std::string bytes = readWholeFile(entry.path().string());
            FILE* file = std::fopen(target.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size() / 3, file);
            std::fclose(file);
        }
    }
}
