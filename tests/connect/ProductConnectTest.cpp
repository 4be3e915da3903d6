// The running program against the stand-in: a click on the connection button connects the modem,
// and the Status page walks from "Connecting" to "Connected" on its one-second refresh.
#include <gtest/gtest.h>

#include "ProductWindow.h"
#include "support/Pixels.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <string>

using testsupport::ChildProcess;
using testsupport::ScenarioFile;
using namespace producttest;

namespace {


TEST(ProductConnect, ClickConnectsAndThePageWalksThroughConnectingToConnected)
{
    ScenarioFile scenario(L"product-connect");
    const wchar_t modem[] = L"Modem1";
    scenario.AddHomeNetworkModem();
    scenario.Set(modem, L"ConnectDelayMs", 2500);

    ChildProcess product;
    ASSERT_TRUE(product.StartProduct());
    HWND window = product.WaitForWindow(TITLE);
    ASSERT_NE(nullptr, window);
    HWND line = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (line = StatusLineOf(window)) != nullptr; }, 10000));
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return testsupport::WindowText(line) == L"Disconnected, Home Network"; }, 5000))
        << testing::PrintToString(testsupport::WindowText(line));
    EXPECT_EQ(L"Veromark Mobile", testsupport::ControlText(GetParent(line), IDC_STATUS_CARRIER));
    EXPECT_EQ(L"262011234567890", testsupport::ControlText(GetParent(line), IDC_STATUS_IMSI));

    // A mouse click on the connection picture.
    HWND button = GetDlgItem(window, IDC_CONNECTION_BUTTON);
    ASSERT_NE(nullptr, button);
    Click(button);

    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return testsupport::WindowText(line) == L"Connecting, Home Network"; }, 5000))
        << testing::PrintToString(testsupport::WindowText(line));
    ULONGLONG connectingSeen = GetTickCount64();
    EXPECT_EQ(L"!!##MBIMModemProvisionedContextInternetProfile##89490200001234567890",
              scenario.Get(modem, L"LastConnectProfile"));
    EXPECT_FALSE(testsupport::SaveSettledScreenshot(window, L"connect-connecting").empty());

    // The service finishes after 2.5 s; the one-second refresh shows it soon after, long before
    // the one-minute period would.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return testsupport::WindowText(line) == L"Connected, Home Network"; }, 8000))
        << testing::PrintToString(testsupport::WindowText(line));
    EXPECT_LT(GetTickCount64() - connectingSeen, 6000u);
    EXPECT_FALSE(testsupport::SaveSettledScreenshot(window, L"connect-connected").empty());

    // A second click more than a second later disconnects: time that must pass in the program,
    // whose button takes no second click within a second.
    testsupport::WaitUntil([&] { return false; }, 1100);
    Click(button);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            std::wstring text = testsupport::WindowText(line);
            return text == L"Disconnecting, Home Network" || text == L"Disconnected, Home Network";
        },
        8000))
        << testing::PrintToString(testsupport::WindowText(line));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, product.WaitForExit(10000));
}

}  // namespace
