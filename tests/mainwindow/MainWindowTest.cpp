// The running program: its one window from template IDD_MAIN with the versioned title, the
// controls of the template, and the ways of closing it.
#include "app/MainDialog.h"
#include "support/ProductResources.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace {

using testsupport::ChildProcess;

const std::wstring TITLE = testsupport::ProductWindowTitle();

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

    // The window is made from the program's compiled template, which holds the window's controls.
    const testsupport::DialogTemplateInfo dialog = testsupport::ReadDialogTemplate(testsupport::Resources().module,
                                                                                   IDD_MAIN);
    ASSERT_TRUE(dialog.valid);
    for (int id : {IDC_VENDOR_LINK, IDC_PAGE_TABS, IDC_SIGNAL_PICTURE, IDC_CONNECTION_BUTTON})
        EXPECT_NE(nullptr, testsupport::FindControl(dialog, id)) << id;
    const testsupport::TemplateControl* tabItem = testsupport::FindControl(dialog, IDC_PAGE_TABS);
    ASSERT_NE(nullptr, tabItem);

    // Dialog units to pixels: the tab control's width gives the horizontal unit, its height the vertical.
    HWND tabs = GetDlgItem(window, IDC_PAGE_TABS);
    ASSERT_NE(nullptr, tabs);
    RECT tabRect = ClientRectOf(window, tabs);
    const double unitX = (tabRect.right - tabRect.left) / static_cast<double>(tabItem->cx);
    const double unitY = (tabRect.bottom - tabRect.top) / static_cast<double>(tabItem->cy);
    ASSERT_GT(unitX, 0.5);
    ASSERT_GT(unitY, 0.5);

    for (const testsupport::TemplateControl& c : dialog.controls) {
        HWND control = GetDlgItem(window, c.id);
        ASSERT_NE(nullptr, control) << c.id;
        EXPECT_TRUE(testsupport::SameClassName(c.className, testsupport::ClassName(control)))
            << c.id << " " << testing::PrintToString(testsupport::ClassName(control));
        // The tab control adds WS_CLIPSIBLINGS to itself; the statics keep the template's style.
        DWORD actual = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        // The connection button is disabled while it offers nothing (no modem here).
        if (c.id == IDC_CONNECTION_BUTTON)
            actual &= ~static_cast<DWORD>(WS_DISABLED);
        // The link takes over its static and has it notify, so that the mouse reaches it.
        DWORD expected = c.id == IDC_VENDOR_LINK ? c.style | SS_NOTIFY : c.style;
        const bool isStatic = testsupport::SameClassName(c.className, L"Static");
        if (isStatic)
            EXPECT_EQ(expected, actual) << c.id;
        else
            EXPECT_EQ(c.style, actual & ~static_cast<DWORD>(WS_CLIPSIBLINGS)) << c.id;
        EXPECT_EQ(c.id, GetDlgCtrlID(control));
        RECT rect = ClientRectOf(window, control);
        EXPECT_NEAR(c.x * unitX, rect.left, 1.5) << c.id;
        EXPECT_NEAR(c.y * unitY, rect.top, 1.5) << c.id;
        if (!isStatic || (c.style & SS_TYPEMASK) != SS_ICON) {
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
// run from the program's own module sets the application icons and the versioned title.
TEST(MainWindow, SetsTheApplicationIconsInItsWindow)
{
    HMODULE product = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, product);
    ASSERT_NE(nullptr, FindResourceW(product, MAKEINTRESOURCEW(IDI_APPLICATION_ICON), RT_GROUP_ICON))
        << "no icon group";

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

}  // namespace
