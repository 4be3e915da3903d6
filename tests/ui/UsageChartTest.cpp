// The usage chart on a real static control: its bars measured in the pixels it painted against
// the figures they stand for, the limit's daily share as a line, the day chosen with the arrow
// keys and the pointer, and what a screen reader is told (a graphic whose value is the day's text).
#include "ui/UsageChart.h"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <vector>

#include "UiTestWindows.h"
#include "support/Pixels.h"

namespace {

const ULONGLONG MIB = 1048576;

// The rows from the bottom up where a column first and last shows `color`; the bar's height is
// how far its top lies above the base line.
int TopOf(const testsupport::Picture& picture, int x, COLORREF color, int below)
{
    for (int y = 0; y < below; ++y)
        if (picture.At(x, y) == color)
            return y;
    return below;
}

// The columns of each bar of `color`, as runs of columns that show it somewhere above `baseLine`.
std::vector<std::pair<int, int>> Bars(const testsupport::Picture& picture, COLORREF color, int baseLine)
{
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= picture.width; ++x) {
        bool shows = x < picture.width && picture.At(x, baseLine - 1) == color;
        if (shows && start < 0)
            start = x;
        if (!shows && start >= 0) {
            runs.push_back({start, x - 1});
            start = -1;
        }
    }
    return runs;
}

class UsageChartTest : public testing::Test
{
protected:
    UsageChartTest() : host(310, 120, L"", SS_LEFT | SS_NOTIFY | WS_TABSTOP) {}
    void SetUp() override { chart.Attach(host.Control()); }

    uitest::StaticHost host;
    UsageChart chart;
};

TEST_F(UsageChartTest, BarsAreAsHighAsTheirFiguresAndTheDailyShareIsALine)
{
    const COLORREF download = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF upload = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF share = GetSysColor(COLOR_GRAYTEXT);
    ASSERT_NE(download, upload);
    ASSERT_NE(download, share);
    ASSERT_NE(upload, share);
    const ChartDay days[] = {{1 * MIB, MIB / 2}, {2 * MIB, 0},      {8 * MIB, 1 * MIB}, {0, 0},
                             {3 * MIB, 6 * MIB}, {5 * MIB, 2 * MIB}};
    const int count = static_cast<int>(sizeof(days) / sizeof(days[0]));
    chart.SetDays(days, count, 4 * MIB, count - 1);
    host.Repaint();
    testsupport::Picture picture = testsupport::ClientPicture(host.Control());
    ASSERT_EQ(310, picture.width);

    // The base line: the lowest row that is the text colour across most of the width.
    int baseLine = -1;
    for (int y = picture.height - 1; y >= 0 && baseLine < 0; --y) {
        int run = 0;
        for (int x = 0; x < picture.width; ++x)
            run += picture.At(x, y) == text ? 1 : 0;
        if (run > picture.width * 3 / 4)
            baseLine = y;
    }
    ASSERT_GT(baseLine, 60) << "a base line near the bottom";
    while (baseLine > 0 && picture.At(picture.width / 2, baseLine - 1) == text)
        --baseLine;  // its top row

    std::vector<std::pair<int, int>> downloads = Bars(picture, download, baseLine);
    std::vector<std::pair<int, int>> uploads = Bars(picture, upload, baseLine);
    ASSERT_EQ(5u, downloads.size()) << "one bar for each day that downloaded";
    ASSERT_EQ(4u, uploads.size()) << "one bar for each day that uploaded";
    // The tallest figure fills the plot; every other bar is as much shorter as its figure is
    // smaller, to the pixel.
    auto height = [&](const std::pair<int, int>& bar, COLORREF color) {
        return baseLine - TopOf(picture, (bar.first + bar.second) / 2, color, baseLine);
    };
    const int full = height(downloads[2], download);
    ASSERT_GT(full, 50);
    const ULONGLONG downloaded[] = {1 * MIB, 2 * MIB, 8 * MIB, 3 * MIB, 5 * MIB};
    const ULONGLONG uploaded[] = {MIB / 2, 1 * MIB, 6 * MIB, 2 * MIB};
    for (size_t i = 0; i < downloads.size(); ++i) {
        int expected = static_cast<int>(downloaded[i] * full / (8 * MIB));
        EXPECT_NEAR(expected, height(downloads[i], download), 1) << "download bar " << i;
    }
    for (size_t i = 0; i < uploads.size(); ++i) {
        int expected = static_cast<int>(uploaded[i] * full / (8 * MIB));
        EXPECT_NEAR(expected, height(uploads[i], upload), 1) << "upload bar " << i;
    }
    // Each upload bar stands right of its day's download bar, no wider.
    EXPECT_EQ(downloads[0].second + 1, uploads[0].first);
    EXPECT_EQ(downloads[0].second - downloads[0].first, uploads[0].second - uploads[0].first);

    // The daily share: a line across, half as high as 8 MB.
    int shareRow = -1;
    for (int y = 0; y < baseLine && shareRow < 0; ++y)
        if (picture.At(picture.width / 2, y) == share && picture.At(10, y) == share)
            shareRow = y;
    EXPECT_NEAR(full / 2, baseLine - shareRow, 1);
}

TEST_F(UsageChartTest, TheArrowKeysAndAClickChooseTheDay)
{
    HWND control = host.Control();
    EXPECT_EQ(DLGC_WANTARROWS, SendMessageW(control, WM_GETDLGCODE, 0, 0));
    const ChartDay days[5] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    chart.SetDays(days, 5, 0, 4);
    const struct
    {
        WPARAM key;
        int selected;
    } steps[] = {{VK_LEFT, 3}, {VK_LEFT, 2}, {VK_RIGHT, 3}, {VK_HOME, 0}, {VK_LEFT, 0}, {VK_END, 4}, {VK_RIGHT, 4}};
    for (const auto& step : steps) {
        SendMessageW(control, WM_KEYDOWN, step.key, 0);
        EXPECT_EQ(step.selected, chart.Selected()) << "after key " << step.key;
    }
    // A click on the second day's slot takes the focus and the day.
    RECT client;
    GetClientRect(control, &client);
    UsageChart::Geometry geometry = chart.Measure(client.right, client.bottom, 1.0);
    int x = geometry.plot.left + geometry.slotWidth + geometry.slotWidth / 2;
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, client.bottom / 2));
    EXPECT_EQ(1, chart.Selected());
    EXPECT_EQ(control, GetFocus());
}

TEST_F(UsageChartTest, AScreenReaderFindsAGraphicWhoseValueIsTheSelectedDay)
{
    // A screen reader's side: COM, and oleacc's way to the window's object.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
    ASSERT_NE(nullptr, oleacc);
    typedef HRESULT(WINAPI * FromWindow)(HWND, DWORD, REFIID, void**);
    FromWindow accessibleFromWindow = reinterpret_cast<FromWindow>(
        reinterpret_cast<void*>(GetProcAddress(oleacc, "AccessibleObjectFromWindow")));
    ASSERT_NE(nullptr, accessibleFromWindow);
    const IID iidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    chart.SetAccessibleTexts(L"Daily data use", L"Sunday 3 January: 5 MB down, 1 MB up");

    IAccessible* accessible = nullptr;
    ASSERT_EQ(S_OK, accessibleFromWindow(host.Control(), static_cast<DWORD>(OBJID_CLIENT), iidAccessible,
                                         reinterpret_cast<void**>(&accessible)));
    ASSERT_NE(nullptr, accessible);
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(S_OK, accessible->get_accRole(self, &role));
    EXPECT_EQ(VT_I4, role.vt);
    EXPECT_EQ(ROLE_SYSTEM_GRAPHIC, role.lVal);
    BSTR name = nullptr;
    EXPECT_EQ(S_OK, accessible->get_accName(self, &name));
    EXPECT_STREQ(L"Daily data use", name);
    SysFreeString(name);
    BSTR value = nullptr;
    EXPECT_EQ(S_OK, accessible->get_accValue(self, &value));
    EXPECT_STREQ(L"Sunday 3 January: 5 MB down, 1 MB up", value);
    SysFreeString(value);
    // The value follows the day.
    chart.SetAccessibleTexts(L"Daily data use", L"Saturday 2 January: 0 MB down, 0 MB up");
    value = nullptr;
    EXPECT_EQ(S_OK, accessible->get_accValue(self, &value));
    EXPECT_STREQ(L"Saturday 2 January: 0 MB down, 0 MB up", value);
    SysFreeString(value);
    // Where it is on screen comes from the window's own object.
    long left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(S_OK, accessible->accLocation(&left, &top, &width, &height, self));
    EXPECT_EQ(310, width);
    // A chart taken away gives its day no more, however long the reader keeps the object.
    chart.Detach();
    value = nullptr;
    HRESULT afterDetach = accessible->get_accValue(self, &value);
    EXPECT_TRUE(FAILED(afterDetach) || !value || wcscmp(value, L"Saturday 2 January: 0 MB down, 0 MB up") != 0);
    SysFreeString(value);
    accessible->Release();
    CoUninitialize();
}

}  // namespace
