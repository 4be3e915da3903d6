// Events: plain waits, and waits that keep the thread's window messages flowing.
#include "core/SyncEvent.h"

#include <gtest/gtest.h>

namespace {

const UINT TEST_MESSAGE = WM_APP + 40;

// A message-only window that counts what reaches it.
class CountingWindow
{
public:
    CountingWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VeromarkSyncEventTestWindow";
        RegisterClassW(&wc);
        window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CountingWindow() { DestroyWindow(window); }
    HWND Handle() const { return window; }
    int received = 0;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == TEST_MESSAGE) {
            CountingWindow* self = reinterpret_cast<CountingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (self)
                ++self->received;
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND window;
};

void DrainQueue()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(SyncEvent, WaitReportsSignalAndTimeOut)
{
    SyncEvent event;
    ASSERT_EQ(1, event.Create(1, 0));
    int timedOut = -1;
    EXPECT_EQ(0, event.Wait(0, &timedOut));
    EXPECT_EQ(1, timedOut);
    ASSERT_EQ(1, event.Set());
    EXPECT_EQ(1, event.Wait(0, &timedOut));
    EXPECT_EQ(0, timedOut);
    ASSERT_EQ(1, event.Reset());

    SyncEvent other;
    ASSERT_EQ(1, other.Create(0, 1));
    EXPECT_EQ(1, event.Wait(1000, &timedOut, other.Handle())) << "the extra handle ends the wait";
    EXPECT_EQ(0, timedOut);
    event.Close();
    EXPECT_EQ(0, event.Wait(0, &timedOut));
    EXPECT_EQ(0, timedOut) << "no handle: a failure, not a time-out";
}

TEST(SyncEvent, BorrowedHandleIsNotClosed)
{
    HANDLE raw = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    {
        SyncEvent borrowed;
        borrowed.Attach(raw);
        EXPECT_EQ(1, borrowed.Wait(0));
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(raw, 0));
    EXPECT_TRUE(CloseHandle(raw));
}

TEST(SyncEvent, NamedEventsShareOneObject)
{
    wchar_t name[64];
    wsprintfW(name, L"VeromarkSyncEventTest%lu", GetCurrentProcessId());
    SyncEvent first, second;
    ASSERT_EQ(1, first.Create(1, 0, name));
    ASSERT_EQ(1, second.Create(1, 0, name));
    EXPECT_EQ(ERROR_ALREADY_EXISTS, GetLastError());
    first.Set();
    EXPECT_EQ(1, second.Wait(0));
}

TEST(SyncEvent, WaitPumpingWithZeroDispatchesPendingMessagesWithoutBlocking)
{
    DrainQueue();
    CountingWindow window;
    SyncEvent event;
    ASSERT_EQ(1, event.Create(1, 0));
    for (int i = 0; i < 3; ++i)
        PostMessageW(window.Handle(), TEST_MESSAGE, 0, 0);
    ULONGLONG started = GetTickCount64();
    EXPECT_EQ(0, event.WaitPumping(0));
    EXPECT_LT(GetTickCount64() - started, 1000u);
    EXPECT_EQ(3, window.received);
}

TEST(SyncEvent, WaitPumpingEndsOnASignalledHandle)
{
    SyncEvent event, extra;
    ASSERT_EQ(1, event.Create(1, 1));
    ASSERT_EQ(1, extra.Create(1, 0));
    EXPECT_EQ(1, event.WaitPumping(INFINITE));
    event.Reset();
    extra.Set();
    EXPECT_EQ(1, event.WaitPumping(5000, extra.Handle()));
    extra.Reset();
    EXPECT_EQ(0, event.WaitPumping(30, extra.Handle())) << "nothing signalled: time-out";
}

TEST(SyncEvent, WaitPumpingPutsWmQuitBackAndEnds)
{
    DrainQueue();
    CountingWindow window;
    SyncEvent event;
    ASSERT_EQ(1, event.Create(1, 0));
    PostMessageW(window.Handle(), TEST_MESSAGE, 0, 0);
    PostQuitMessage(7);
    EXPECT_EQ(0, event.WaitPumping(INFINITE)) << "an unlimited wait that only WM_QUIT can end";
    EXPECT_EQ(1, window.received);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "WM_QUIT was not posted again";
    EXPECT_EQ(7u, message.wParam);
}


// Completion routines queued to the waiting thread again and again, as a busy I/O layer might.
struct ApcFeeder
{
    HANDLE target = nullptr;
    volatile LONG stop = 0;
    volatile LONG queued = 0;
    volatile LONG ran = 0;
};

void CALLBACK CountApc(ULONG_PTR context) { InterlockedIncrement(&reinterpret_cast<ApcFeeder*>(context)->ran); }

DWORD WINAPI FeedApcs(void* context)
{
    ApcFeeder* feeder = static_cast<ApcFeeder*>(context);
    // Bounded, so that a wait which restarts its time fails the test instead of hanging it.
    ULONGLONG end = GetTickCount64() + 4000;
    while (!feeder->stop && GetTickCount64() < end) {
        if (QueueUserAPC(CountApc, feeder->target, reinterpret_cast<ULONG_PTR>(feeder)))
            InterlockedIncrement(&feeder->queued);
        Sleep(50);
    }
    return 0;
}

TEST(SyncEvent, CompletionRoutinesDoNotStretchTheWaitPastItsTime)
{
    SyncEvent event;
    ASSERT_EQ(1, event.Create(0, 0));
    ApcFeeder feeder;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &feeder.target, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    HANDLE thread = CreateThread(nullptr, 0, FeedApcs, &feeder, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ULONGLONG start = GetTickCount64();
    int timedOut = -1;
    EXPECT_EQ(0, event.Wait(1500, &timedOut));
    ULONGLONG waited = GetTickCount64() - start;
    InterlockedExchange(&feeder.stop, 1);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    SleepEx(0, TRUE);  // the routines still queued
    CloseHandle(feeder.target);
    EXPECT_EQ(1, timedOut);
    EXPECT_GE(waited, 1400u);
    // Restarting the full time after each routine would last until the routines stop coming.
    EXPECT_LT(waited, 3000u);
    EXPECT_GE(feeder.ran, 10);
}

}  // namespace
