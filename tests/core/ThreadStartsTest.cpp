// The test executables end once their threads have started: a thread counts as started only once
// it has run its start-up, not when it is made.
#include <gtest/gtest.h>

#include "support/ThreadStarts.h"

namespace {

DWORD WINAPI WaitForRelease(void* release)
{
    // Until told: an end of its own would count as its start.
    WaitForSingleObject(release, INFINITE);
    return 0;
}

}  // namespace

TEST(ThreadStarts, AThreadMadeSuspendedIsNotStartedUntilItRuns)
{
    ASSERT_TRUE(testsupport::WaitForThreadStarts(10000)) << "a thread of the test process is not starting";
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, release, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_FALSE(testsupport::AllThreadsStarted());
    EXPECT_FALSE(testsupport::WaitForThreadStarts(100));
    ResumeThread(thread);
    EXPECT_TRUE(testsupport::WaitForThreadStarts(10000));
    SetEvent(release);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    CloseHandle(release);
    EXPECT_TRUE(testsupport::AllThreadsStarted()) << "an ended thread is no longer waited for";
}
