#pragma once
// A test body that makes a GL context or sets the screen's design runs in a child process of
// its own, so the test program's own process never holds either: a child forked later from a
// process whose GL driver already runs its threads can hang, and a view and design left in the
// parent would be inherited by every later child. The body uses the usual assertions; their
// messages come back with the child's output.

#include "tests/common/ChildProcess.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

template <class Body> void runTestBodyInChild(Body body)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = runInChild(folder,
                                          [&]
                                          {
                                              body();
                                              return ::testing::Test::HasFailure() ? 1 : 0;
                                          });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// The texture test's context and clean engine state, set up and torn down inside the child.
class ChildTextureGL : public kiln::test::TextureGLTest
{
public:
    ChildTextureGL() { SetUp(); }
    ~ChildTextureGL() override { TearDown(); }
    using GLTest::pixelNear;

private:
    void TestBody() override {}
};
