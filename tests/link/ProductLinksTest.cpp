// The program's two links: the vendor link of the running main window opens the vendor's home page
// (as the stand-in opener sees it), and "Reset Counters" on the Status page resets the counters.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/MainDialog.h"
#include "app/Vendor.h"
#include "link/OpenedAddresses.h"
#include "support/CompiledResources.h"
#include "support/ProductResources.h"
#include "support/ScenarioFile.h"
#include "support/SimulatedModem.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

namespace {

const std::wstring TITLE = testsupport::ProductWindowTitle();

// Puts the real pointer over the start of a control's text and lets the control see it.
void PointAtTextOf(HWND control)
{
    RECT box;
    GetWindowRect(control, &box);
    SetCursorPos(box.left + 3, (box.top + box.bottom) / 2);
    SendMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(3, (box.bottom - box.top) / 2));
}

// A click on a link as the pointer makes it: over the text, the button down and up.
void ClickLink(HWND link)
{
    PointAtTextOf(link);
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageW(link, WM_LBUTTONUP, 0, 0);
}

// The main window built from the program's file in this process, shown, with its Status page.
HWND OpenWithStatusPage(MainDialog& dialog, HMODULE file)
{
    if (!dialog.CreateModeless(file, IDD_MAIN, 0, nullptr))
        return nullptr;
    ShowWindow(dialog.Window(), SW_SHOWNOACTIVATE);
    UpdateWindow(dialog.Window());
    return dialog.Status().Window();
}

TEST(ProductLinks, TheVendorLinkShowsTheHostAndOpensTheHomePageOnClickAndReturn)
{
    testsupport::ForgetOpenedAddresses();
    testsupport::ChildProcess product;
    ASSERT_TRUE(product.StartProduct());
    HWND window = product.WaitForWindow(TITLE);
    ASSERT_NE(nullptr, window);
    HWND link = GetDlgItem(window, IDC_VENDOR_LINK);
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(L"www.veromark.example", testsupport::WindowText(link));

    // At rest, with the pointer elsewhere: the picture of the window with its link.
    RECT box;
    GetWindowRect(window, &box);
    SetCursorPos(box.right + 40, box.bottom + 40);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    EXPECT_FALSE(testsupport::SaveScreenshot(window, L"main-window-vendor-link").empty());

    ClickLink(link);
    EXPECT_EQ(L"https://www.veromark.example/\n", testsupport::OpenedAddresses(15000));

    testsupport::ForgetOpenedAddresses();
    SendMessageW(link, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(link, WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(L"https://www.veromark.example/\n", testsupport::OpenedAddresses(15000));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, product.WaitForExit(15000));
}

// The main window built from the program's file in this process, with a modem of the stand-in:
// the click on "Reset Counters" reaches the controller.
TEST(ProductLinks, ResetCountersZeroesTheCountersAndAsksTheWorkerForTheModemsReset)
{
    testsupport::ScenarioFile scenario(L"reset-link");
    scenario.AddReadyModem();
    HMODULE file = testsupport::ProductModule();
    ASSERT_NE(nullptr, file);
    {
        MainDialog dialog;
        HWND page = OpenWithStatusPage(dialog, file);
        ASSERT_NE(nullptr, page);
        HWND link = GetDlgItem(page, IDC_STATUS_RESET_COUNTERS);
        ASSERT_TRUE(IsWindowEnabled(link)) << "a modem is selected";
        EXPECT_EQ(L"Reset Counters", testsupport::WindowText(link));

        ModemController& controller = dialog.Controller();
        {
            ModemController::Shared shared(controller);
            shared.SetDownloadBytes(5ULL << 20);
            shared.SetUploadBytes(3ULL << 20);
            shared.SetResetRequested(0);
        }
        dialog.Status().Refresh();
        EXPECT_EQ(L"5 MB", testsupport::ControlText(page, IDC_STATUS_DOWNLOAD));

        ClickLink(link);
        ULONGLONG upload = 1, download = 1;
        controller.GetCounters(&upload, &download);
        EXPECT_EQ(0u, download);
        EXPECT_EQ(0u, upload);
        {
            ModemController::Shared shared(controller);
            EXPECT_EQ(1, shared.ResetRequested());
        }
        EXPECT_EQ(L"0 MB", testsupport::ControlText(page, IDC_STATUS_DOWNLOAD)) << "at once, before the modem's reset";
        SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
    }
}

// With the simulated modem on the port: the click zeroes what the page shows at once, and the pass
// it starts resets the modem's own counters.
TEST(ProductLinks, ResetCountersSendsTheModemItsReset)
{
    testsupport::RedirectedUserKey user{L"ResetLink"};
    ASSERT_TRUE(user.overridden);
    testsupport::ScenarioFile scenario;
    scenario.Write(
        testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"Provider=Veromark Mobile\r\n"));
    testsupport::SimulatedModem modem;
    ASSERT_TRUE(modem.Start(7ULL << 20, 300ULL << 20));
    HMODULE file = testsupport::ProductModule();
    ASSERT_NE(nullptr, file);
    {
        MainDialog dialog;
        HWND page = OpenWithStatusPage(dialog, file);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return testsupport::ControlText(page, IDC_STATUS_DOWNLOAD) == L"300 MB"; }, 10000));
        ASSERT_TRUE(modem.ClearCommands());

        HWND link = GetDlgItem(page, IDC_STATUS_RESET_COUNTERS);
        ClickLink(link);
        EXPECT_EQ(L"0 MB", testsupport::ControlText(page, IDC_STATUS_DOWNLOAD));
        EXPECT_EQ(L"0 MB", testsupport::ControlText(page, IDC_STATUS_UPLOAD));

        ASSERT_TRUE(modem.WaitForCommands(2, 10000));
        EXPECT_EQ("AT+QGDCNT=0", modem.Commands().at(1));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return modem.Received() == 0 && modem.Sent() == 0; }, 5000));
        EXPECT_EQ(L"0 MB", testsupport::ControlText(page, IDC_STATUS_DOWNLOAD));
        SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
    }
}

}  // namespace
