// What tests see of the running program's window from outside: the Status page's state line,
// a click on the connection picture, and the program's message boxes.
#pragma once

#include "resource.h"
#include "support/CompiledResources.h"
#include "support/Pixels.h"
#include "support/ProductPages.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <string>

namespace producttest {

const std::wstring TITLE = testsupport::ProductWindowTitle();
const wchar_t MESSAGE_CAPTION[] = L"Veromark 4G Utility";
const int MESSAGE_TEXT = 0xFFFF;  // the text of a message box

// The state line of the Status page: the control beside the page's gauge.
inline HWND StatusLineOf(HWND mainWindow)
{
    return testsupport::PageControl(mainWindow, IDC_STATUS_GAUGE, IDC_STATUS_LINE);
}

// A mouse click on the connection picture.
inline void Click(HWND button)
{
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// A visible message box of the process (caption without the version), or null.
inline HWND MessageBoxOf(DWORD processId)
{
    for (HWND window : testsupport::TopLevelWindowsOf(processId))
        if (IsWindowVisible(window) && testsupport::ClassName(window) == L"#32770" &&
            testsupport::WindowText(window) == MESSAGE_CAPTION)
            return window;
    return nullptr;
}

// One run of the program, watched from outside.
class RunningProgram
{
public:
    ~RunningProgram() { Close(); }
    // Starts the program and waits for the Status page to show `line`.
    ::testing::AssertionResult Start(const wchar_t* line)
    {
        if (!product.StartProduct() || !(window = product.WaitForWindow(TITLE)))
            return ::testing::AssertionFailure() << "no window";
        if (!testsupport::WaitUntil([&] { return (statusLine = StatusLineOf(window)) != nullptr; }, 10000))
            return ::testing::AssertionFailure() << "no Status page";
        if (!Shows(line, 5000))
            return ::testing::AssertionFailure() << testing::PrintToString(Line());
        return ::testing::AssertionSuccess();
    }
    void Close()
    {
        if (!window)
            return;
        PostMessageW(window, WM_CLOSE, 0, 0);
        window = nullptr;
        EXPECT_EQ(0u, product.WaitForExit(10000));
    }
    std::wstring Line() const { return testsupport::WindowText(statusLine); }
    bool Shows(const wchar_t* line, DWORD withinMs)
    {
        return testsupport::WaitUntil([&] { return Line() == line; }, withinMs);
    }
    // Waits for the first reading of the modem's counters: until then "Reset Counters" is
    // disabled, and Tab passes it over.
    bool ShowsCounts(DWORD withinMs)
    {
        return testsupport::WaitUntil(
            [&] {
                HWND reset = testsupport::PageControl(window, IDC_STATUS_GAUGE, IDC_STATUS_RESET_COUNTERS);
                return reset && IsWindowEnabled(reset);
            },
            withinMs);
    }
    // Milliseconds until the Status page shows `line`; past `limitMs` when it never did.
    ULONGLONG TimeUntilShown(const wchar_t* line, DWORD limitMs)
    {
        ULONGLONG start = GetTickCount64();
        Shows(line, limitMs + 2000);
        return GetTickCount64() - start;
    }
    void ClickConnection() { Click(GetDlgItem(window, IDC_CONNECTION_BUTTON)); }
    HWND MessageShown() const { return MessageBoxOf(product.Id()); }
    // Waits for the program's message box and gives its text, with the state line shown beside
    // it in `lineMeanwhile`; the box is closed with OK.
    std::wstring AnswerMessage(std::wstring& lineMeanwhile, const std::wstring& screenshot)
    {
        HWND box = nullptr;
        if (!testsupport::WaitUntil([&] { return (box = MessageShown()) != nullptr; }, 8000))
            return L"(no message)";
        lineMeanwhile = Line();
        if (!screenshot.empty()) {
            EXPECT_FALSE(testsupport::SaveSettledScreenshot(nullptr, screenshot).empty());
        }
        std::wstring text = testsupport::ControlText(box, MESSAGE_TEXT);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return MessageShown() == nullptr; }, 5000));
        return text;
    }
    HWND Window() const { return window; }
    DWORD Id() const { return product.Id(); }
    HWND StatusPage() const { return GetParent(statusLine); }

private:
    testsupport::ChildProcess product;
    HWND window = nullptr;
    HWND statusLine = nullptr;
};

}  // namespace producttest
