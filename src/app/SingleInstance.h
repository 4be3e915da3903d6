// Keeps the program to one running copy per user: the first start claims a named mutex and marks
// its main window; a later start finds that window, brings it to the front and ends before it
// touches anything else (no settings, no port, no COM).
#pragma once

#include <windows.h>

#include "platform/Handles.h"

class SingleInstance
{
public:
    SingleInstance() = default;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // 1 when no other copy of the program runs for this user (this one now holds the claim until
    // it ends); 0 when one does. Also 1 when the mutex cannot be made at all: a program that
    // cannot tell is better started than refused.
    int Claim();
    // Marks `window` as the running copy's main window, so a later start can find it.
    static void MarkMainWindow(HWND window);
    static void UnmarkMainWindow(HWND window);
    // The marked main window of the running copy; waits up to `timeoutMs` while that copy is
    // still starting. Null when none appeared.
    static HWND FindMainWindow(DWORD timeoutMs);
    // Restores the window when minimised and makes it the foreground window.
    static void BringToFront(HWND window);

private:
    KernelHandle mutex;
};
