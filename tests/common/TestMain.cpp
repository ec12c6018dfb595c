// The test programs' entry point. It sets the environment the suites expect when the caller
// has not: llvmpipe limited to two threads (ctest runs suites in parallel), OpenAL Soft on its
// null back end (CI machines have no sound device), and a GL ES 2.0 context rather than the
// 3.2 one Mesa would hand out. Setting them here keeps a bare `ctest` or a direct run of a
// test program the same as a run through test.sh.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
