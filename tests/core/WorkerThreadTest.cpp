// A stoppable worker thread, joined from a thread that keeps its window messages flowing.
#include "core/WorkerThread.h"

#include "support/WineApp.h"

#include <gtest/gtest.h>

namespace {

const UINT PROGRESS_MESSAGE = WM_APP + 41;
const DWORD BOUND_MS = 10000;

DWORD ReturnDoubled(void* context, DWORD argument) { return argument * 2; }

DWORD WaitForRelease(void* context, DWORD argument)
{
    static_cast<SyncEvent*>(context)->Wait(INFINITE);
    return argument;
}

bool EndsSoon(const WorkerThread& thread)
{
    return testsupport::WaitUntil([&] { return !thread.IsRunning(); }, BOUND_MS);
}

TEST(WorkerThread, RunsTheRoutineAndKeepsItsResult)
{
    WorkerThread thread;
    ASSERT_EQ(1, thread.Start(ReturnDoubled, nullptr, 21));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.FinishedEvent(), BOUND_MS));
    ASSERT_TRUE(EndsSoon(thread));
    EXPECT_EQ(42u, thread.Result());

    // Join of a thread that has already ended: it ended in time, at once; a second join has
    // nothing left to wait for.
    ULONGLONG started = GetTickCount64();
    EXPECT_EQ(1, thread.Join(0));
    EXPECT_LT(GetTickCount64() - started, 1000u);
    EXPECT_EQ(0, thread.Join(0));
    EXPECT_EQ(0, thread.RequestStop());
    EXPECT_EQ(0, thread.StopRequested());

    // The object can run again.
    ASSERT_EQ(1, thread.Start(ReturnDoubled, nullptr, 5));
    EXPECT_EQ(1, thread.Join(BOUND_MS)) << "ended in time, whether before the join or during it";
    ASSERT_TRUE(EndsSoon(thread));
    EXPECT_EQ(10u, thread.Result());
}

SyncEvent* releaseOnTimer = nullptr;

void CALLBACK ReleaseFromTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    releaseOnTimer->Set();
}

TEST(WorkerThread, OneRunAtATimeAndJoinTimesOut)
{
    SyncEvent release;
    ASSERT_EQ(1, release.Create(1, 0));
    WorkerThread thread;
    ASSERT_EQ(1, thread.Start(WaitForRelease, &release, 3));
    EXPECT_EQ(0, thread.Start(WaitForRelease, &release, 4));
    EXPECT_EQ(0, thread.Join(30)) << "still running: the join times out";
    EXPECT_EQ(1, thread.RequestStop());
    EXPECT_EQ(1, thread.StopRequested());
    // The routine is released from a timer of this thread, which only Join's pumping dispatches:
    // Join starts while the thread runs and sees it end.
    releaseOnTimer = &release;
    ASSERT_NE(0u, SetTimer(nullptr, 0, 20, ReleaseFromTimer));
    EXPECT_EQ(1, thread.Join(BOUND_MS));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(3u, thread.Result());
    EXPECT_EQ(0, thread.StopRequested());
}

struct Gate
{
    SyncEvent entered;
    SyncEvent never;
};

DWORD EnterAndWaitForever(void* context, DWORD argument)
{
    Gate* gate = static_cast<Gate*>(context);
    gate->entered.Set();
    gate->never.Wait(INFINITE);
    return argument;
}

TEST(WorkerThread, DestroyingARunningThreadEndsIt)
{
    Gate gate;
    ASSERT_EQ(1, gate.entered.Create(1, 0));
    ASSERT_EQ(1, gate.never.Create(1, 0));
    HANDLE observed = nullptr;
    {
        WorkerThread thread;
        ASSERT_EQ(1, thread.Start(EnterAndWaitForever, &gate, 0));
        // Terminated only once it runs its routine: a thread killed while the system is still
        // starting it would leave the loader's lock held.
        ASSERT_EQ(1, gate.entered.Wait(BOUND_MS));
        observed = OpenThread(SYNCHRONIZE, FALSE, thread.ThreadId());
        ASSERT_NE(nullptr, observed);
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(observed, BOUND_MS));
    CloseHandle(observed);
}

// The usage-counter pattern: the worker posts to a window of the joining thread until asked to
// stop, then sends one message and posts one more and waits for it to be handled. Both can only
// complete while Join keeps dispatching.
struct Exchange
{
    HWND window = nullptr;
    WorkerThread* thread = nullptr;
    SyncEvent finalPostHandled;
    int handled = 0;
    int sentHandled = 0;
};

LRESULT CALLBACK ExchangeProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PROGRESS_MESSAGE) {
        Exchange* exchange = reinterpret_cast<Exchange*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        ++exchange->handled;
        if (wParam == 1)
            ++exchange->sentHandled;
        if (wParam == 2)
            exchange->finalPostHandled.Set();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

DWORD PostUntilStopped(void* context, DWORD argument)
{
    Exchange* exchange = static_cast<Exchange*>(context);
    while (!exchange->thread->StopRequested()) {
        PostMessageW(exchange->window, PROGRESS_MESSAGE, 0, 0);
        Sleep(2);
    }
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(exchange->window, PROGRESS_MESSAGE, 1, 0, SMTO_NORMAL, BOUND_MS, &answer))
        return 0;
    PostMessageW(exchange->window, PROGRESS_MESSAGE, 2, 0);
    return exchange->finalPostHandled.Wait(BOUND_MS) ? 1 : 0;
}

TEST(WorkerThread, StopRequestedWhileTheJoiningThreadKeepsPumping)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ExchangeProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VeromarkWorkerThreadTestWindow";
    RegisterClassW(&wc);
    Exchange exchange;
    ASSERT_EQ(1, exchange.finalPostHandled.Create(1, 0));
    exchange.window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, exchange.window);
    SetWindowLongPtrW(exchange.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&exchange));

    WorkerThread thread;
    exchange.thread = &thread;
    ASSERT_EQ(1, thread.Start(PostUntilStopped, &exchange, 0));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return exchange.handled >= 5; }, BOUND_MS)) << "no posts arrived";

    EXPECT_EQ(1, thread.RequestStop());
    EXPECT_EQ(1, thread.Join(0));
    EXPECT_EQ(1u, thread.Result()) << "the worker's last messages were not handled during the join";
    EXPECT_EQ(1, exchange.sentHandled);
    DestroyWindow(exchange.window);
}

}  // namespace
