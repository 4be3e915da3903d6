// The main window's connection button with the click clock set by the test: a second click within
// 1000 ms of the last accepted one is ignored, one 1001 ms after it is honoured.
#include <gtest/gtest.h>

#include "app/MainDialog.h"
#include "support/ProductResources.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

namespace {

ULONGLONG clickNow = 0;
ULONGLONG TestClock() { return clickNow; }

TEST(ClickGuard, SecondClickWithinASecondIgnoredAndOneAt1001MsHonoured)
{
    testsupport::ScenarioFile scenario(L"click-guard");
    const wchar_t modem[] = L"Modem1";
    scenario.AddReadyModem(modem);
    scenario.Set(modem, L"IccId", L"8949");
    scenario.Set(modem, L"Imsi", L"262");
    scenario.Set(modem, L"ConnectDelayMs", 0);
    scenario.Set(modem, L"DisconnectDelayMs", L"never");
    scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(
                                        L"<Name>!!##MBIMModemProvisionedContextInternetProfile##8949</Name>", L"262"));

    HMODULE product = testsupport::ProductModule();
    ASSERT_NE(nullptr, product);
    {
        MainDialog dialog;
        dialog.SetClickClock(TestClock);
        // The connection state throttle runs on the same clock, so a state cached by the refresh
        // after the first click is not reused by the click 1001 ms later.
        dialog.Controller().SetClock(TestClock);
        ASSERT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, 0, nullptr));
        HWND window = dialog.Window();
        auto click = [&](ULONGLONG at) {
            clickNow = at;
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CONNECTION_BUTTON, STN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_CONNECTION_BUTTON)));
        };
        auto state = [&] { return scenario.GetInt(modem, L"ActivationState", -1); };

        click(50000);  // connects; the stand-in activates at once
        ASSERT_TRUE(testsupport::WaitUntil([&] { return state() == 1; }, 5000)) << state();
        // The button acts only on what it shows: the connected state, once the service's event
        // has reached the window.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return dialog.ShownConnectionState() == 1; }, 5000));
        click(51000);  // 1000 ms later: ignored, so no disconnect
        EXPECT_EQ(1, state());
        click(51001);  // 1001 ms after the accepted click: disconnects
        EXPECT_EQ(4, state());
        SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(nullptr, dialog.Window());
    }
}

}  // namespace
