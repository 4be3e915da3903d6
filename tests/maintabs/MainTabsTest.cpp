// The running program's tabs, clicked as a user clicks them: each click selects its tab and shows
// that tab's page (or none while the tab has no page) inside the tab control, with every other
// page hidden. The window on each tab that shows a page is saved as the screenshot
// tab-<n>-<title>.png under <build>\screenshots, the pictures of the README (tools/readme-pictures).
// A monthly limit and the days of its period so far are there before the program starts, so that
// the History tab shows a real chart: the simulated modem adds today's.
#include <gtest/gtest.h>

#include "support/SimulatedModem.h"
#include "support/HistorySettings.h"
#include "resource.h"
#include "support/CompiledResources.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::ChildProcess;
using testsupport::ScenarioFile;

namespace {

const std::wstring TITLE = testsupport::ProductWindowTitle();
const unsigned long long MIB = 1048576;

std::vector<HWND> PagesOf(HWND mainWindow)
{
    std::vector<HWND> pages;
    for (HWND child = GetWindow(mainWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (testsupport::ClassName(child) == L"#32770")
            pages.push_back(child);
    }
    return pages;
}

std::vector<HWND> VisiblePagesOf(HWND mainWindow)
{
    std::vector<HWND> visible;
    for (HWND page : PagesOf(mainWindow)) {
        if (IsWindowVisible(page))
            visible.push_back(page);
    }
    return visible;
}

// "Data Limit" gives "data-limit".
std::wstring FileNamePart(const std::wstring& title)
{
    std::wstring part;
    for (wchar_t c : title) {
        if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'))
            part += static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
        else if (!part.empty() && part.back() != L'-')
            part += L'-';
    }
    while (!part.empty() && part.back() == L'-')
        part.pop_back();
    return part;
}

void PaintNow(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
}

TEST(MainTabs, EachClickedTabShowsItsOwnPageInsideTheTabControl)
{
    ScenarioFile scenario(L"main-tabs");
    scenario.AddHomeNetworkModem();
    testsupport::HistorySettings history;
    // Today's use so far, read at the program's start.
    testsupport::SimulatedModem modem;
    ASSERT_TRUE(modem.Start(9 * MIB, 72 * MIB));

    ChildProcess product;
    ASSERT_TRUE(product.StartProduct());
    HWND window = product.WaitForWindow(TITLE);
    ASSERT_NE(nullptr, window);
    HWND tabs = GetDlgItem(window, IDC_PAGE_TABS);
    ASSERT_NE(nullptr, tabs);
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    ASSERT_EQ(5, count);
    // The Status page has read the modem before the pictures are taken.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            std::vector<HWND> visible = VisiblePagesOf(window);
            return visible.size() == 1 &&
                   testsupport::ControlText(visible[0], IDC_STATUS_CARRIER) == L"Veromark Mobile";
        },
        10000));

    RECT tabArea;
    GetWindowRect(tabs, &tabArea);
    // Each tab with its title, and a text only its own page shows (the pages share control ids).
    const struct
    {
        const wchar_t* title;
        int pageControl;
        const wchar_t* pageText;
    } expectedTabs[] = {
        {L"Status", IDC_STATUS_DOWNLOAD_LABEL, L"Download"},
        {L"Data Limit", IDC_LIMIT_TYPE_LABEL, L"Limit type"},
        {L"Profile", IDC_PROFILE_USE, L"Use this profile"},
        {L"Options", IDC_OPTIONS_TOGGLE_PIN, L"Use SIM PIN"},
        {L"History", IDC_HISTORY_PREVIOUS, L"Previous period: 2650 MB down, 310 MB up"},
    };
    ASSERT_EQ(sizeof(expectedTabs) / sizeof(expectedTabs[0]), static_cast<size_t>(count));
    std::vector<HWND> seenPages;
    // From the last tab back to the first, so that every click changes the selection.
    for (int index = count - 1; index >= 0; --index) {
        std::wstring title;
        RECT item;
        ASSERT_TRUE(testsupport::RemoteTabItem(tabs, index, title, item)) << index;
        EXPECT_EQ(expectedTabs[index].title, title) << index;
        RECT itemOnScreen = item;
        MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&itemOnScreen), 2);
        const LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, point);
        PostMessageW(tabs, WM_LBUTTONUP, 0, point);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == index; }, 5000))
            << testing::PrintToString(title);
        PaintNow(window);

        std::vector<HWND> visible = VisiblePagesOf(window);
        ASSERT_EQ(1u, visible.size()) << testing::PrintToString(title) << ": every tab shows one page";
        HWND page = visible[0];
        EXPECT_EQ(expectedTabs[index].pageText, testsupport::ControlText(page, expectedTabs[index].pageControl))
            << testing::PrintToString(title) << " shows a page that is not its own";
        EXPECT_EQ(seenPages.end(), std::find(seenPages.begin(), seenPages.end(), page))
            << testing::PrintToString(title) << " shows another tab's page";
        seenPages.push_back(page);
        RECT pageArea;
        GetWindowRect(page, &pageArea);
        EXPECT_TRUE(pageArea.left >= tabArea.left && pageArea.right <= tabArea.right &&
                    pageArea.top >= itemOnScreen.bottom && pageArea.bottom <= tabArea.bottom)
            << testing::PrintToString(title);

        const std::wstring name = L"tab-" + std::to_wstring(index + 1) + L"-" + FileNamePart(title);
        EXPECT_FALSE(testsupport::SaveScreenshot(window, name).empty()) << testing::PrintToString(name);
    }
    EXPECT_EQ(5u, seenPages.size());

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, product.WaitForExit(15000));
}

}  // namespace
