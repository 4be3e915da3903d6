// The Data Limit, Profile and Options tabs of the running program at 96 and 144 dots per inch: each
// page is shown inside the tab control with all its controls on it, and a screenshot of each is
// saved.
#include <gtest/gtest.h>

#include "ScreenResolution.h"
#include "resource.h"
#include "support/CompiledResources.h"
#include "support/Pixels.h"
#include "support/ProductPages.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <commctrl.h>
#include <string>

namespace {

RECT ScreenRect(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Every visible control of the page lies within the page's client area.
void ExpectControlsInside(HWND page)
{
    RECT client;
    GetClientRect(page, &client);
    MapWindowPoints(page, nullptr, reinterpret_cast<POINT*>(&client), 2);
    for (HWND control : testsupport::ChildWindowsOf(page))
        if (GetParent(control) == page && IsWindowVisible(control)) {
            EXPECT_TRUE(Inside(ScreenRect(control), client)) << "control " << GetDlgCtrlID(control);
        }
}

class PagePictures : public ::testing::TestWithParam<DWORD>
{
};

TEST_P(PagePictures, DataLimitProfileAndOptionsTabsShowTheirPages)
{
    const DWORD dpi = GetParam();
    testsupport::ScenarioFile scenario(L"page-pictures");
    scenario.Set(L"Modem1", L"Manufacturer", L"QUALCOMM INCORPORATED");
    scenario.Set(L"Modem1", L"Provider", L"Veromark Mobile");
    scenario.Set(L"Modem1", L"IccId", L"89490200001234567890");
    scenario.Set(L"Modem1", L"Imsi", L"262011234567890");
    scenario.Set(L"Modem1", L"PinMode", 2);

    testsupport::ChildProcess program;
    HWND window = nullptr;
    {
        ScreenResolution resolution(dpi);
        ASSERT_TRUE(program.StartProduct());
        window = program.WaitForWindow(testsupport::ProductWindowTitle());
    }
    ASSERT_NE(nullptr, window);
    WaitForInputIdle(program.Handle(), 5000);
    HWND tabs = GetDlgItem(window, IDC_PAGE_TABS);
    ASSERT_NE(nullptr, tabs);

    const struct
    {
        int tab;
        int controlOfPage;
        const wchar_t* name;
        int textId;
        const wchar_t* text;
    } pages[] = {
        {1, IDC_LIMIT_AMOUNT, L"datalimit", IDC_LIMIT_TYPE_LABEL, L"Limit type"},
        {2, IDC_PROFILE_TYPE, L"profile", IDC_PROFILE_USE, L"Use this profile"},
        {3, IDC_OPTIONS_TEXT, L"options", IDC_OPTIONS_TOGGLE_PIN, L"Use SIM PIN"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.tab);
        ASSERT_TRUE(testsupport::SelectProductTab(window, p.tab));
        HWND page = testsupport::FindPageWith(window, p.controlOfPage);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return IsWindowVisible(page) != FALSE; }, 3000));
        EXPECT_EQ(p.text, testsupport::ControlText(page, p.textId));
        // The page lies on the tab control, and its controls on the page.
        EXPECT_TRUE(Inside(ScreenRect(page), ScreenRect(tabs)));
        ExpectControlsInside(page);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        std::wstring name = std::wstring(p.name) + L"-tab-" + std::to_wstring(dpi) + L"dpi";
        EXPECT_FALSE(testsupport::SaveSettledScreenshot(window, name).empty());
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.WaitForExit(10000));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PagePictures, ::testing::Values(96u, 144u));

}  // namespace
