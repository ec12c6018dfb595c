#pragma once
// Every random choice of a game goes through here, so that tests can script the sequence. The
// default source is the C library's rand(), seeded once at launch.

using GameRandSource = int (*)();

// The next value of the current source (rand() unless a test installed another).
int gameRand();

// A position in [lo, hi]: gameRand() % ((int)hi − (int)lo + 1) + (int)lo with the truncating
// remainder, so a negative count gives a position beyond hi. A count of 0 gives (int)lo without
// drawing (a remainder by zero would stop the program).
float gameRandRange(float lo, float hi);

// Installs a source; null puts rand() back.
void setGameRandSource(GameRandSource source);
