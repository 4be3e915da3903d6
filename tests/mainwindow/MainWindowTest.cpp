// The running program: its one window from template 102 with the versioned title, the controls of
// the template, and the ways of closing it.
#include "app/MainDialog.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace {

using testsupport::ChildProcess;

const wchar_t* const TITLE = testsupport::PRODUCT_TITLE;

struct ExpectedControl
{
    int id;
    const wchar_t* className;
    int x, y, cx, cy; // dialog units
    DWORD style;
};

const ExpectedControl CONTROLS[] = {
    {1015, L"Static", 12, 160, 149, 14, 0x50020200},
    {1004, L"SysTabControl32", 175, 5, 275, 167, 0x50010000},
    {1023, L"Static", 32, 10, 20, 20, 0x50000003},
    {1022, L"Static", 30, 117, 20, 20, 0x50000103},
};

RECT ClientRectOf(HWND dialog, HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(MainWindow, ShowsTheVersionedTitleAndTheTemplateControls)
{
    ChildProcess product;
    ASSERT_TRUE(product.StartProduct());
    HWND window = product.WaitForWindow(TITLE);
    ASSERT_NE(nullptr, window) << "no window titled " << testing::PrintToString(std::wstring(TITLE));
    EXPECT_EQ(L"#32770", testsupport::ClassName(window));

    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    for (DWORD bit : {DWORD(WS_POPUP), DWORD(WS_CAPTION), DWORD(WS_SYSMENU), DWORD(DS_MODALFRAME)})
        EXPECT_EQ(bit, style & bit) << std::hex << bit;
    EXPECT_EQ(0u, style & WS_CHILD);

    // Dialog units to pixels: the tab control's width gives the horizontal unit, its height the vertical.
    HWND tabs = GetDlgItem(window, 1004);
    ASSERT_NE(nullptr, tabs);
    RECT tabRect = ClientRectOf(window, tabs);
    const double unitX = (tabRect.right - tabRect.left) / 275.0;
    const double unitY = (tabRect.bottom - tabRect.top) / 167.0;
    ASSERT_GT(unitX, 0.5);
    ASSERT_GT(unitY, 0.5);

    for (const ExpectedControl& c : CONTROLS) {
        HWND control = GetDlgItem(window, c.id);
        ASSERT_NE(nullptr, control) << c.id;
        EXPECT_EQ(c.className, testsupport::ClassName(control)) << c.id;
        // The tab control adds WS_CLIPSIBLINGS to itself; the statics keep the template's style.
        DWORD actual = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        // The link takes over its static and has it notify, so that the mouse reaches it.
        DWORD expected = c.id == IDC_VENDOR_LINK ? c.style | SS_NOTIFY : c.style;
        if (c.style & SS_ICON || std::wstring(c.className) == L"Static")
            EXPECT_EQ(expected, actual) << c.id;
        else
            EXPECT_EQ(c.style, actual & ~static_cast<DWORD>(WS_CLIPSIBLINGS)) << c.id;
        EXPECT_EQ(c.id, GetDlgCtrlID(control));
        RECT rect = ClientRectOf(window, control);
        EXPECT_NEAR(c.x * unitX, rect.left, 1.5) << c.id;
        EXPECT_NEAR(c.y * unitY, rect.top, 1.5) << c.id;
        if (!(c.style & SS_ICON)) {
            // Icon statics size themselves to their picture.
            EXPECT_NEAR(c.cx * unitX, rect.right - rect.left, 1.5) << c.id;
            EXPECT_NEAR(c.cy * unitY, rect.bottom - rect.top, 1.5) << c.id;
        }
    }
    // The dialog is wide enough for the tab control.
    RECT client;
    GetClientRect(window, &client);
    EXPECT_GE(client.right, tabRect.right);
    EXPECT_GE(client.bottom, tabRect.bottom);

    // Painted before the picture is taken.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    std::wstring shot = testsupport::SaveScreenshot(window, L"mainwindow");
    EXPECT_FALSE(shot.empty());

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, product.WaitForExit(15000));
}

TEST(MainWindow, CancelAndTheSystemMenuEndTheProgramWithResultZero)
{
    struct Request
    {
        UINT message;
        WPARAM wParam;
    };
    for (const Request& request : {Request{WM_COMMAND, IDCANCEL}, Request{WM_SYSCOMMAND, SC_CLOSE}}) {
        ChildProcess product;
        ASSERT_TRUE(product.StartProduct());
        HWND window = product.WaitForWindow(TITLE);
        ASSERT_NE(nullptr, window);
        PostMessageW(window, request.message, request.wParam, 0);
        EXPECT_EQ(0u, product.WaitForExit(15000)) << request.message;
    }
}

// In this process (Wine answers WM_GETICON from another process with no icon): the main window
// run from the program's own module sets the icons of group 101 and the versioned title.
TEST(MainWindow, SetsTheIconsOfGroup101InItsWindow)
{
    HMODULE product = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, product);
    ASSERT_NE(nullptr, FindResourceW(product, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14))) << "no icon group 101";

    struct Seen
    {
        HWND window = nullptr;
        LRESULT small = 0, big = 0;
        std::wstring title;
    } seen;
    static Seen* current;
    current = &seen;
    MainDialog dialog;
    // Read and close from a timer once the modal loop runs.
    struct Hook
    {
        static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(nullptr, id);
            for (HWND window : testsupport::TopLevelWindowsOf(GetCurrentProcessId())) {
                if (testsupport::WindowText(window).find(L"Veromark 4G Utility") == 0) {
                    current->window = window;
                    current->title = testsupport::WindowText(window);
                    current->small = SendMessageW(window, WM_GETICON, ICON_SMALL, 0);
                    current->big = SendMessageW(window, WM_GETICON, ICON_BIG, 0);
                    PostMessageW(window, WM_CLOSE, 0, 0);
                }
            }
        }
    };
    UINT_PTR timer = SetTimer(nullptr, 0, 300, Hook::Tick);
    ASSERT_NE(0u, timer);
    EXPECT_EQ(0, dialog.RunModal(product, IDD_MAIN, 0, nullptr));
    KillTimer(nullptr, timer);
    ASSERT_NE(nullptr, seen.window);
    EXPECT_EQ(TITLE, seen.title);
    EXPECT_NE(0, seen.small);
    EXPECT_NE(0, seen.big);
    EXPECT_EQ(reinterpret_cast<LRESULT>(dialog.SmallIcon()), seen.small);
    EXPECT_EQ(reinterpret_cast<LRESULT>(dialog.LargeIcon()), seen.big);
    FreeLibrary(product);
}

} // namespace
