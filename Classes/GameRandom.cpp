/*
 * Keeps the current draw function in a file-level pointer that starts at a std::rand wrapper;
 * gameRand and gameRandRange both draw through it, so an installed source changes both.
 */
#include "Classes/GameRandom.h"

#include <cstdlib>

namespace
{

int libraryRand()
{
    return std::rand();
}

GameRandSource s_source = libraryRand;

} // namespace

int gameRand()
{
    return s_source();
}

float gameRandRange(float lo, float hi)
{
    const int low = static_cast<int>(lo);
    const int count = static_cast<int>(hi) - low + 1;
    if (count == 0)
    {
        return static_cast<float>(low);
    }
    return static_cast<float>(gameRand() % count + low);
}

void setGameRandSource(GameRandSource source)
{
    s_source = source != nullptr ? source : libraryRand;
}
