// Visual styles through the run-time bound theme library: the prefix's Light theme, a system
// without the library, and classic drawing (themes switched off, in a child process because the
// theme state is read at process start).
#include "ui/VisualStyles.h"

#include <gtest/gtest.h>

#include "UiTestWindows.h"
#include "support/Pixels.h"
#include "ui/SolidBrush.h"

namespace {

const wchar_t THEME_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

TEST(VisualStyles, LightThemeIsActiveByDefault)
{
    if (uitest::IsChild(L"classic"))
        GTEST_SKIP();
    VisualStyles styles;
    ASSERT_EQ(1, styles.Load(nullptr, nullptr));
    EXPECT_EQ(1, styles.IsActive());
    EXPECT_EQ(nullptr, styles.Theme()) << "no class, no theme";
    EXPECT_EQ(RGB(255, 255, 255), styles.ListViewFillColor()) << "Light lists are white";

    uitest::StaticHost host(120, 40, L"");
    VisualStyles button;
    ASSERT_EQ(1, button.Load(host.Control(), L"BUTTON"));
    EXPECT_NE(nullptr, button.Theme());
    // A themed push button drawn into a memory surface changes its pixels.
    {
        testsupport::DibSurface surface(80, 30);
        surface.Fill(RGB(0, 0, 0));
        RECT area = {0, 0, 80, 30};
        EXPECT_EQ(1, button.DrawBackground(surface.Dc(), 1, 1, &area));  // BP_PUSHBUTTON, PBS_NORMAL
        EXPECT_NE(RGB(0, 0, 0), surface.At(40, 15));
    }
    EXPECT_EQ(1, button.EnableDialogTexture(6));
    button.Unload();
    EXPECT_EQ(nullptr, button.Theme());
    EXPECT_EQ(0, button.IsActive()) << "unloaded";
}

TEST(VisualStyles, WithoutTheLibraryEverythingDegrades)
{
    VisualStyles styles;
    EXPECT_EQ(0, styles.Load(nullptr, nullptr, L"no_such_uxtheme.dll"));
    EXPECT_EQ(0, styles.IsActive());
    EXPECT_EQ(0, styles.HasWindowTheme());
    RECT area = {0, 0, 10, 10};
    EXPECT_EQ(0, styles.DrawBackground(nullptr, 1, 1, &area));
    EXPECT_EQ(0, styles.EnableDialogTexture(6));
    EXPECT_EQ(0, styles.IsBackgroundPartiallyTransparent(1, 1));
    SolidBrush pageBrush;
    ASSERT_NE(nullptr, pageBrush.Create(styles.ListViewFillColor()));
    EXPECT_EQ(RGB(255, 255, 255), pageBrush.Color()) << "the page brush is white";
}

TEST(SolidBrush, AnswersStaticColourRequests)
{
    SolidBrush brush;
    HBRUSH made = brush.Create(RGB(12, 34, 56));
    ASSERT_NE(nullptr, made);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(made, brush.ForStatic(dc));
    EXPECT_EQ(RGB(12, 34, 56), GetBkColor(dc));
    DeleteDC(dc);
    LOGBRUSH description;
    ASSERT_EQ(static_cast<int>(sizeof(description)), GetObjectW(made, sizeof(description), &description));
    EXPECT_EQ(RGB(12, 34, 56), description.lbColor);
    brush.Delete();
    EXPECT_EQ(nullptr, brush.Get());
    EXPECT_EQ(0u, GetObjectType(made)) << "deleted";
}

// Runs in the child started with ThemeActive "0".
TEST(ClassicChild, ThemesSwitchedOff)
{
    if (!uitest::IsChild(L"classic"))
        GTEST_SKIP() << "runs in the child of ClassicDrawing";
    VisualStyles styles;
    int loaded = styles.Load(nullptr, nullptr);
    uitest::ReportSettingsRead();
    ASSERT_EQ(1, loaded) << "the library is there";
    EXPECT_EQ(0, styles.IsActive());
    EXPECT_EQ(RGB(255, 255, 255), styles.ListViewFillColor()) << "white fallback";
    uitest::StaticHost host(120, 40, L"");
    VisualStyles button;
    EXPECT_EQ(0, button.Load(host.Control(), L"BUTTON")) << "no theme to open";
}

TEST(VisualStyles, ClassicDrawing)
{
    if (uitest::IsChild(L"classic"))
        GTEST_SKIP();
    const wchar_t off[] = L"0";
    EXPECT_EQ(0, uitest::RunChildWithUserSetting(L"classic", L"ClassicChild.*", THEME_KEY, L"ThemeActive", REG_SZ, off,
                                                 sizeof(off)));
    VisualStyles styles;
    ASSERT_EQ(1, styles.Load(nullptr, nullptr));
    EXPECT_EQ(1, styles.IsActive()) << "this process keeps its theme";
}

}  // namespace
