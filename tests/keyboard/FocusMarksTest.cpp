// The focus rectangle of the connection button and of the vendor link, on screen at 96 and 144
// dpi: drawn while the control has the focus and the window shows keyboard cues, gone when the
// focus leaves and while the cues are hidden. Pictures: build/screenshots/focus-*.png.
#include <gtest/gtest.h>

#include "connect/ConnectModem.h"
#include "crash/ProblemReportDialog.h"
#include "connect/ProductWindow.h"
#include "mainpictures/ScreenResolution.h"
#include "support/Keyboard.h"
#include "support/Pixels.h"
#include "support/ReportServer.h"
#include "support/TestRegistry.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <string>

using namespace testsupport;
using namespace producttest;
using namespace connecttest;

namespace {

// Pixels that differ between two pictures of one area: on its outermost two pixels all round,
// and inside that frame.
struct Difference
{
    int border = 0;
    int inside = 0;
};

Difference Compare(const Picture& a, const Picture& b)
{
    Difference d;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.At(x, y) == b.At(x, y))
                continue;
            bool edge = x < 2 || y < 2 || x >= a.width - 2 || y >= a.height - 2;
            ++(edge ? d.border : d.inside);
        }
    return d;
}

// Keeps both pictures of a comparison that failed, for a look at what the screen held.
void SaveCompared(const Picture& a, const Picture& b, const std::wstring& name)
{
    const Picture* both[] = {&a, &b};
    const wchar_t* suffixes[] = {L"-a", L"-b"};
    for (int i = 0; i < 2; ++i) {
        std::vector<DWORD> bgra;
        for (COLORREF color : both[i]->pixels)
            bgra.push_back(GetBValue(color) | (GetGValue(color) << 8) | (GetRValue(color) << 16) | 0xFF000000u);
        if (!bgra.empty())
            SaveBgraAsScreenshot(bgra.data(), both[i]->width, both[i]->height, name + suffixes[i]);
    }
}

class FocusMarks : public ::testing::TestWithParam<DWORD>
{
};

TEST_P(FocusMarks, DrawnOnTheFocusedButtonAndLinkWhileKeyboardCuesShow)
{
    const DWORD dpi = GetParam();
    ScenarioFile scenario(L"focusmarks");
    WriteModem(scenario, 100, L"300", L"300");
    RunningProgram program;
    {
        ScreenResolution resolution(dpi);
        ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    }
    // Shift+Tab from the button goes to "Reset Counters" once the counters are read.
    ASSERT_TRUE(program.ShowsCounts(10000));
    HWND main = program.Window();
    HWND button = GetDlgItem(main, IDC_CONNECTION_BUTTON);
    HWND link = GetDlgItem(main, IDC_VENDOR_LINK);
    HWND tabs = GetDlgItem(main, IDC_PAGE_TABS);
    ASSERT_TRUE(BringToFront(main));
    const std::wstring suffix = L"-" + std::to_wstring(dpi) + L"dpi";

    // The keyboard was used: Tab round to the button shows the cues.
    ASSERT_TRUE(WaitForFocus(main, button));
    PressKey(VK_TAB, KEY_SHIFT);
    ASSERT_TRUE(WaitForFocusChange(main, button) != button);
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitForFocus(main, button));
    const Picture buttonFocused = SettledPicture(button);
    EXPECT_FALSE(SaveScreenshot(main, L"focus-button" + suffix).empty());

    // Tab on to the link: the button's mark goes, the link's comes.
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitForFocus(main, link));
    const Picture buttonPlain = SettledPicture(button);
    const Picture linkFocused = SettledPicture(link);
    EXPECT_FALSE(SaveScreenshot(main, L"focus-link" + suffix).empty());
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitForFocus(main, tabs));
    const Picture linkPlain = SettledPicture(link);

    Difference onButton = Compare(buttonFocused, buttonPlain);
    EXPECT_GT(onButton.border, buttonFocused.width) << "no focus rectangle round the button at " << dpi << " dpi";
    EXPECT_EQ(0, onButton.inside) << "the button's picture changed with the focus";
    Difference onLink = Compare(linkFocused, linkPlain);
    EXPECT_GT(onLink.border + onLink.inside, 20) << "no focus rectangle on the link at " << dpi << " dpi";
    if (onButton.border <= buttonFocused.width || onButton.inside != 0)
        SaveCompared(buttonFocused, buttonPlain, L"focus-button-compared" + suffix);
    if (onLink.border + onLink.inside <= 20)
        SaveCompared(linkFocused, linkPlain, L"focus-link-compared" + suffix);

    // With the cues hidden (as after the mouse) a focused control shows no mark. Wine keeps no UI
    // state and passes none down from the window: the controls are told as Windows tells them.
    const WPARAM hide = MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS);
    SendMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
    ASSERT_TRUE(WaitForFocus(main, button));
    SendMessageW(button, WM_UPDATEUISTATE, hide, 0);
    Difference hidden = Compare(SettledPicture(button), buttonPlain);
    EXPECT_EQ(0, hidden.border + hidden.inside) << "a focus rectangle while the cues are hidden";
    SendMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(link), TRUE);
    ASSERT_TRUE(WaitForFocus(main, link));
    SendMessageW(link, WM_UPDATEUISTATE, hide, 0);
    Difference hiddenLink = Compare(SettledPicture(link), linkPlain);
    EXPECT_EQ(0, hiddenLink.border + hiddenLink.inside) << "a focus rectangle on the link while the cues are hidden";
    // Shown again with the keyboard's next use.
    SendMessageW(link, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    Difference shownAgain = Compare(SettledPicture(link), linkFocused);
    EXPECT_EQ(0, shownAgain.border + shownAgain.inside);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FocusMarks, ::testing::Values(96u, 144u),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return std::to_string(info.param) + "dpi";
                         });

TEST(WindowFit, AtTwiceTheResolutionTheTitleBarAndCloseBoxStayOnTheScreen)
{
    ScenarioFile scenario(L"windowfit");
    WriteModem(scenario, 100, L"300", L"300");
    RunningProgram program;
    {
        ScreenResolution resolution(192);
        ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    }
    HWND main = program.Window();
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    RECT placed = {};
    ASSERT_TRUE(WaitUntil(
        [&] {
            GetWindowRect(main, &placed);
            return placed.right <= work.right;
        },
        3000))
        << "right edge at " << placed.right << " of " << work.right;
    printf("work area %ld x %ld, window %ld x %ld at %ld, %ld\n", work.right - work.left, work.bottom - work.top,
           placed.right - placed.left, placed.bottom - placed.top, placed.left, placed.top);
    // The window is wider than the screen at this resolution; its close box is at the right edge.
    ASSERT_GT(placed.right - placed.left, work.right - work.left);
    EXPECT_EQ(work.right, placed.right);
    EXPECT_GE(placed.top, work.top);
    EXPECT_LE(placed.top + GetSystemMetrics(SM_CYCAPTION), work.bottom);
    BringToFront(main);
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    WaitUntil([] { return false; }, 300);  // let it paint
    EXPECT_FALSE(SaveScreenshot(nullptr, L"window-fit-192dpi").empty());
}

TEST(WindowFit, TheProblemReportAtTwiceTheResolutionKeepsItsTitleBarAndCloseBoxOnTheScreen)
{
    unsigned short port = ReportServerPort(L"normal");
    ASSERT_NE(0, port) << "the report server stand-in is not running (tools/test starts it)";
    ChangedValue server(HKEY_CURRENT_USER, L"Software\\VeromarkNetwork\\Corvina", L"ReportServer");
    server.SetText(L"http://127.0.0.1:" + std::to_wstring(port));
    // A copy of the program in a folder of its own, where its crash leaves its files.
    std::wstring folder = TempFolder() + L"veromark-keys-report";
    DeleteTree(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring exe = folder + L"\\Veromark4GUtility.exe";
    ASSERT_TRUE(CopyFileW(ProductExePath().c_str(), exe.c_str(), FALSE));

    ChildProcess product;
    HWND main = nullptr;
    {
        ScreenResolution resolution(192);
        ASSERT_TRUE(product.Start(exe));
        main = product.WaitForWindow(TITLE, 20000);
    }
    ASSERT_NE(nullptr, main);
    // Made to fail from outside: a thread of the program starts where there is no code.
    HANDLE fault = CreateRemoteThread(product.Handle(), nullptr, 0,
                                      reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<UINT_PTR>(0x10)), nullptr, 0,
                                      nullptr);
    ASSERT_NE(nullptr, fault);
    CloseHandle(fault);
    HWND report = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND w : TopLevelWindowsOf(product.Id()))
                if (IsWindowVisible(w) && ClassName(GetDlgItem(w, IDC_REPORT_DESCRIPTION)) == L"Edit")
                    report = w;
            return report != nullptr;
        },
        30000));
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    RECT placed = {};
    GetWindowRect(report, &placed);
    printf("problem report %ld x %ld at %ld, %ld on %ld x %ld\n", placed.right - placed.left,
           placed.bottom - placed.top, placed.left, placed.top, work.right - work.left, work.bottom - work.top);
    // Wider than the screen at this resolution too: the close box at the right edge.
    ASSERT_GT(placed.right - placed.left, work.right - work.left);
    EXPECT_EQ(work.right, placed.right);
    EXPECT_GE(placed.top, work.top);
    WaitUntil([] { return false; }, 300);  // let it paint
    EXPECT_FALSE(SaveScreenshot(nullptr, L"window-fit-problem-report-192dpi").empty());
    PostMessageW(GetDlgItem(report, IDC_REPORT_DONT_SEND), BM_CLICK, 0, 0);
    product.WaitForExit(10000);
    DeleteTree(folder);
}

}  // namespace
