// The real program with visual styles switched off: the Status page's gauge sits on the page's
// grey, with no white box around the ring.
#include <gtest/gtest.h>

#include "connect/ProductWindow.h"
#include "stories/Story.h"
#include "support/Pixels.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <string>

using namespace producttest;

namespace {

const wchar_t THEME_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

// The user's visual styles off for the programs started meanwhile; the setting as it was after.
class ClassicLook
{
public:
    ClassicLook()
    {
        wchar_t value[64] = {};
        DWORD size = sizeof(value);
        had = RegGetValueW(HKEY_CURRENT_USER, THEME_KEY, L"ThemeActive", RRF_RT_REG_SZ, nullptr, value, &size) ==
              ERROR_SUCCESS;
        previous = value;
        Set(L"0");
    }
    ~ClassicLook()
    {
        if (had)
            Set(previous.c_str());
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, THEME_KEY, L"ThemeActive");
    }
    ClassicLook(const ClassicLook&) = delete;
    ClassicLook& operator=(const ClassicLook&) = delete;

private:
    static void Set(const wchar_t* text)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, THEME_KEY, L"ThemeActive", REG_SZ, text,
                        static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    bool had = false;
    std::wstring previous;
};

TEST(ProductClassicGauge, TheGaugeSitsOnThePageGreyWithoutAWhiteBox)
{
    storytest::KeptSettings settings;
    storytest::KeptSettings::SetNumber(L"DataLimitType", 1);
    storytest::KeptSettings::SetNumber(L"DataLimit", 5);
    storytest::KeptSettings::SetNumber(L"DataLimitUnit", 1);
    testsupport::ScenarioFile scenario(L"product-classic-gauge");
    scenario.AddHomeNetworkModem();
    RunningProgram program;
    {
        ClassicLook classic;
        ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    }
    HWND page = program.StatusPage();
    HWND gauge = GetDlgItem(page, IDC_STATUS_GAUGE);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return IsWindowVisible(gauge) != FALSE; }, 5000));
    RedrawWindow(program.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    storytest::Screenshot(program.Window(), L"status-gauge-classic-program");

    // What the screen shows: the page just inside its corner, and the gauge.
    RECT pageArea;
    GetWindowRect(page, &pageArea);
    RECT corner = {pageArea.left + 2, pageArea.top + 2, pageArea.left + 6, pageArea.top + 6};
    COLORREF pageColor = testsupport::CaptureScreen(corner).At(1, 1);
    RECT area;
    GetWindowRect(gauge, &area);
    testsupport::Picture shown = testsupport::CaptureScreen(area);
    ASSERT_GT(shown.width, 50);
    EXPECT_NE(RGB(255, 255, 255), pageColor) << "the classic page is grey";
    EXPECT_EQ(0, shown.Count(RGB(255, 255, 255)))
        << "white pixels in the gauge on a page of 0x" << std::hex << pageColor;
    EXPECT_EQ(pageColor, shown.At(1, 1));
    EXPECT_EQ(pageColor, shown.At(shown.width - 2, shown.height - 2));
    EXPECT_GT(shown.Count(pageColor), shown.width * shown.height / 4) << "the page's grey around the ring";
}

}  // namespace
