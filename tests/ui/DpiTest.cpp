// High resolution: LogPixels 144 for a child process (the setting is read at process start).
#include <gtest/gtest.h>

#include "UiTestWindows.h"
#include "ui/BitmapSurface.h"
#include "ui/ImageList.h"
#include "ui/UsageGauge.h"

namespace {

TEST(HighDpiChild, ScaleFactorAndSizes)
{
    if (!uitest::IsChild(L"dpi144"))
        GTEST_SKIP() << "runs in the child of HighDpi";
    double horizontal = DpiScale(nullptr, 1);
    uitest::ReportSettingsRead();
    EXPECT_DOUBLE_EQ(1.5, horizontal);
    EXPECT_DOUBLE_EQ(1.5, DpiScale(nullptr, 0));
    uitest::StaticHost host(180, 150, L"10%");
    UsageGauge gauge;
    gauge.Attach(host.Control());
    EXPECT_EQ(84u, gauge.PenWidth());
    LOGFONTW font;
    GetObjectW(gauge.Font(), sizeof(font), &font);
    EXPECT_EQ(-192, font.lfHeight) << "96 points at 144 dots per inch";
    ImageList connection;
    ASSERT_EQ(1, connection.Create(0, static_cast<int>(200 * DpiScale(host.Control(), 1)),
                                   static_cast<int>(46 * DpiScale(host.Control(), 0)), 10, 10));
    EXPECT_EQ(300, connection.Width());
    EXPECT_EQ(69, connection.Height());
}

TEST(HighDpi, LogPixelsTakesEffectForTheNextProcess)
{
    if (uitest::IsChild(L"dpi144"))
        GTEST_SKIP();
    DWORD logPixels = 144;
    EXPECT_EQ(0, uitest::RunChildWithUserSetting(L"dpi144", L"HighDpiChild.*", L"Control Panel\\Desktop", L"LogPixels",
                                                 REG_DWORD, &logPixels, sizeof(logPixels)));
    EXPECT_DOUBLE_EQ(1.0, DpiScale(nullptr, 1)) << "this process stays at 96";
    uitest::StaticHost host(180, 150, L"10%");
    UsageGauge gauge;
    gauge.Attach(host.Control());
    EXPECT_EQ(56u, gauge.PenWidth());
}

}  // namespace
