// The History tab of the running program at 96 and 144 dots per inch (at 192 the window is larger
// than the test display), with the visual styles and in the classic look: the chart lies on the
// page with its bars in the selection colour on the page's own background, and a screenshot of
// each is saved as history-tab-<dpi>dpi-<look>.png.
#include <gtest/gtest.h>

#include "ScreenResolution.h"
#include "resource.h"
#include "support/CompiledResources.h"
#include "support/HistorySettings.h"
#include "support/Pixels.h"
#include "support/ProductPages.h"
#include "support/ScenarioFile.h"
#include "support/SimulatedModem.h"
#include "support/WineApp.h"

#include <string>
#include <tuple>

namespace {

const wchar_t THEME_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

class HistoryPictures : public ::testing::TestWithParam<std::tuple<DWORD, bool>>
{
};

TEST_P(HistoryPictures, TheChartLiesOnThePageInTheWindowsColours)
{
    const DWORD dpi = std::get<0>(GetParam());
    const bool classic = std::get<1>(GetParam());
    testsupport::ScenarioFile scenario(L"history-pictures");
    scenario.AddHomeNetworkModem();
    testsupport::HistorySettings history;
    testsupport::SimulatedModem modem;
    ASSERT_TRUE(modem.Start(9ULL * 1048576, 72ULL * 1048576));

    testsupport::ChildProcess program;
    HWND window = nullptr;
    {
        // Both are read when the program starts.
        ScreenResolution resolution(dpi);
        testsupport::ChangedValue theme(HKEY_CURRENT_USER, THEME_KEY, L"ThemeActive");
        if (classic)
            theme.SetText(L"0");
        ASSERT_TRUE(program.StartProduct());
        window = program.WaitForWindow(testsupport::ProductWindowTitle());
        ASSERT_NE(nullptr, window);
        WaitForInputIdle(program.Handle(), 5000);
    }
    ASSERT_TRUE(testsupport::SelectProductTab(window, 4));
    HWND page = testsupport::FindPageWith(window, IDC_HISTORY_CHART);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsWindowVisible(page) != FALSE; }, 3000));
    // Today's reading is in.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return testsupport::ControlText(page, IDC_HISTORY_DAY).find(L": 72 MB down, 9 MB up") != std::wstring::npos;
        },
        10000))
        << testing::PrintToString(testsupport::ControlText(page, IDC_HISTORY_DAY));
    HWND chart = GetDlgItem(page, IDC_HISTORY_CHART);
    RECT chartArea, pageArea;
    GetWindowRect(chart, &chartArea);
    GetWindowRect(page, &pageArea);
    EXPECT_TRUE(chartArea.left >= pageArea.left && chartArea.right <= pageArea.right && chartArea.top >= pageArea.top &&
                chartArea.bottom <= pageArea.bottom);
    EXPECT_NEAR(255.0 * dpi / 96 * 1.5, static_cast<double>(chartArea.right - chartArea.left), 255.0 * dpi / 96)
        << "the chart grows with the resolution";
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    // The bars in the selection colour, on the colour of the page around the chart.
    testsupport::Picture picture = testsupport::SettledPicture(chart);
    EXPECT_GT(picture.Count(GetSysColor(COLOR_HIGHLIGHT)), 100);
    RECT below = {chartArea.left, chartArea.bottom + 2, chartArea.left + 4, chartArea.bottom + 3};
    EXPECT_EQ(testsupport::CaptureScreen(below).At(0, 0), picture.At(1, 1)) << "the page's background";

    std::wstring name = L"history-tab-" + std::to_wstring(dpi) + L"dpi-" + (classic ? L"classic" : L"themed");
    EXPECT_FALSE(testsupport::SaveScreenshot(window, name).empty());
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.WaitForExit(10000));
}

INSTANTIATE_TEST_SUITE_P(Looks, HistoryPictures, ::testing::Combine(::testing::Values(96u, 144u), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<DWORD, bool>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "dpi" +
                                    (std::get<1>(info.param) ? "Classic" : "Themed");
                         });

}  // namespace
