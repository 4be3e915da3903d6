// Answers the dialogs a program shows (message boxes, prompts) the way a user would, from a
// thread of its own, so that a test can drive code that runs a modal loop on its own thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class DialogAnswerer
{
public:
    // Every visible top-level window of `processId` is offered to `answer`, on the answerer's
    // thread, until `answer` takes it (returns true); a window is taken at most once.
    DialogAnswerer(DWORD processId, std::function<bool(HWND)> answer);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // The count goes up just after a window was answered, so the window may already be gone:
    // wait for it rather than read it.
    int Answered() const { return answered; }
    // Waits (pumping this thread's messages) until `count` windows were answered.
    bool WaitForAnswers(int count, DWORD timeoutMs);

private:
    static DWORD WINAPI Run(void* self);

    DWORD processId;
    std::function<bool(HWND)> answer;
    volatile LONG stop;
    volatile LONG answered;
    HANDLE thread;
};

// The PIN prompt (the window with the PIN edit and its OK button): types `pin` and confirms with
// `how`: "ok" (click OK), "enter" (Return in the edit), "cancel" (click Cancel) or "close".
bool AnswerPinPrompt(HWND window, const std::wstring& pin, const std::string& how);

// Message boxes: records each text and icon and presses OK.
class MessageBoxAnswers
{
public:
    // Each box as "<icon>|<text>", the icon 'i' (information), '!' (exclamation) or '?'.
    explicit MessageBoxAnswers(DWORD processId = GetCurrentProcessId(),
                               const std::wstring& caption = L"Veromark 4G Utility");
    // The boxes answered so far, in order.
    std::vector<std::wstring> Texts();
    bool WaitForBoxes(int count, DWORD timeoutMs) { return answerer.WaitForAnswers(count, timeoutMs); }

private:
    struct Lock
    {
        Lock() { InitializeCriticalSection(&section); }
        ~Lock() { DeleteCriticalSection(&section); }
        CRITICAL_SECTION section;
    };
    Lock lock;  // made before the answerer's thread starts
    std::vector<std::wstring> texts;
    DialogAnswerer answerer;
};

}  // namespace testsupport
