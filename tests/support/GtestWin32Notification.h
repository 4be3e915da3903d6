// GoogleTest's Notification on Win32 events. The win32-thread-model runtime has no std::mutex,
// which GoogleTest's own Notification needs; this one is force-included where gtest is compiled.
#pragma once

#include <windows.h>

namespace testing {
namespace internal {

class Notification
{
public:
    Notification() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    ~Notification() { CloseHandle(event); }
    void Notify() { SetEvent(event); }
    void WaitForNotification() { WaitForSingleObject(event, INFINITE); }

private:
    HANDLE event;
};

}  // namespace internal
}  // namespace testing
