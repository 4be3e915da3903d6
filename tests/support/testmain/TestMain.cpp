// The test executables' main: GoogleTest's, and an end that comes only once every thread of the
// process has started (see support/ThreadStarts.h).
#include <gtest/gtest.h>

#include "support/ThreadStarts.h"

#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (!testsupport::WaitForThreadStarts(10000))
        std::fprintf(stderr, "[test main] a thread of this process did not start within 10 s\n");
    return result;
}
