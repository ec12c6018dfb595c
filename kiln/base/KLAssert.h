#pragma once
// Checks that stop the program in every build type. The engine has a few invariants
// (a single application object, a scale factor set before the design resolution, ...)
// whose violation leaves no sane way to continue; plain assert would vanish with NDEBUG.

#include <cstdio>
#include <cstdlib>

#define KL_ASSERT(cond, msg)                                                                         \
    do                                                                                               \
    {                                                                                                \
        if (!(cond))                                                                                 \
        {                                                                                            \
            std::fprintf(stderr, "Assert failed: %s\n  %s (%s:%d)\n", (msg), #cond, __FILE__, __LINE__); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)
