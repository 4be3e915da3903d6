// The usage gauge on a real static control: the ring on its four-times surface, the text it keeps
// for itself, the picture on screen, and no GDI object left behind by painting.
#include "ui/UsageGauge.h"

#include <gtest/gtest.h>
#include <math.h>
#include <functional>

#include "UiTestWindows.h"
#include "support/GdiObjectCount.h"
#include "support/Pixels.h"

namespace {

using testsupport::ClientPixel;
using testsupport::GdiObjectCount;
using testsupport::NearColor;

// The pixel of the four-times surface on the middle of the ring at `degrees` clockwise from
// twelve o'clock, for a gauge of width x height on screen.
COLORREF RingPixel(BitmapSurface& surface, unsigned penWidth, int width, int height, double degrees)
{
    int r0 = (4 * width / 2 < 4 * height / 2) ? 4 * width / 2 : 4 * height / 2;
    double radius = r0 - static_cast<int>(penWidth) / 2;
    double angle = degrees * 3.14159265358979 / 180.0;
    int x = static_cast<int>(lround(r0 + radius * sin(angle)));
    int y = static_cast<int>(lround(r0 - radius * cos(angle)));
    return GetPixel(surface.Dc(), x, y);
}

class UsageGaugeTest : public testing::Test
{
protected:
    UsageGaugeTest() : host(180, 150, L"0%") {}
    void SetUp() override { gauge.Attach(host.Control()); }

    uitest::StaticHost host;
    UsageGauge gauge;
};

TEST_F(UsageGaugeTest, KeepsTheControlTextForItself)
{
    HWND control = host.Control();
    EXPECT_TRUE(gauge.IsAttached());
    EXPECT_EQ(56u, gauge.PenWidth()) << "56 at 96 dots per inch";
    SetWindowTextW(control, L"42%");
    wchar_t text[16] = {};
    EXPECT_EQ(3, GetWindowTextW(control, text, 16));
    EXPECT_STREQ(L"42%", text);
    EXPECT_EQ(3, GetWindowTextLengthW(control));
    EXPECT_EQ(0, DefWindowProcW(control, WM_GETTEXTLENGTH, 0, 0)) << "the control's own text is empty";
    wchar_t small[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(2, SendMessageW(control, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(small)));
    EXPECT_STREQ(L"42", small);
    EXPECT_EQ(0, SendMessageW(control, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)));

    gauge.Detach();
    EXPECT_FALSE(gauge.IsAttached());
    EXPECT_EQ(0, GetWindowTextLengthW(control)) << "after detaching the control shows no text";
}

TEST_F(UsageGaugeTest, TextTakenAtAttach)
{
    uitest::StaticHost other(100, 100, L"73%");
    UsageGauge second;
    second.Attach(other.Control());
    wchar_t text[16] = {};
    GetWindowTextW(other.Control(), text, 16);
    EXPECT_STREQ(L"73%", text);
}

struct ArcCase
{
    const wchar_t* text;
    double blueUpTo;  // degrees clockwise from twelve o'clock that are blue
};

TEST_F(UsageGaugeTest, ColouredArcGrowsWithThePercentage)
{
    const ArcCase cases[] = {
        {L"0%", 0},
        {L"25%", 90},
        {L"50%", 180},
        {L"100%", 360},
        {L"150%", 360},
        {L"250%", 360},
        {L"abc", 0},
        {L"", 0},
        // Numbers past 32 and 64 bits still stop at the full ring.
        {L"999%", 360},
        {L"4294967295%", 360},
        {L"4294967296%", 360},
        {L"42949672960%", 360},
        {L"18446744073709551616%", 360},
    };
    const double probes[] = {8, 45, 82, 98, 135, 172, 188, 225, 270, 315, 352};
    for (const ArcCase& c : cases) {
        SetWindowTextW(host.Control(), c.text);
        BitmapSurface surface;
        ASSERT_EQ(1, gauge.Render(surface, 180, 150));
        EXPECT_EQ(720, surface.Width());
        EXPECT_EQ(600, surface.Height());
        for (double degrees : probes) {
            COLORREF expected = degrees < c.blueUpTo ? GAUGE_VALUE_COLOR : GAUGE_TRACK_COLOR;
            EXPECT_EQ(expected, RingPixel(surface, gauge.PenWidth(), 180, 150, degrees))
                << "text " << testing::PrintToString(std::wstring(c.text)) << " at " << degrees << " degrees";
        }
        // Outside the ring (inner area apart from the text, the corner, the space on the right): white.
        EXPECT_EQ(gauge.Background(), GetPixel(surface.Dc(), 300, 300 - 272 + 80)) << "inside the ring";
        EXPECT_EQ(gauge.Background(), GetPixel(surface.Dc(), 5, 5));
        EXPECT_EQ(gauge.Background(), GetPixel(surface.Dc(), 680, 300)) << "a wider control leaves space right";
    }
}

// Counts the pixels of the value colour inside the ring, where only the text can be.
int TextPixels(BitmapSurface& surface)
{
    int count = 0;
    for (int y = 150; y < 450; y += 2)
        for (int x = 150; x < 450; x += 2)
            if (GetPixel(surface.Dc(), x, y) == GAUGE_VALUE_COLOR)
                ++count;
    return count;
}

TEST_F(UsageGaugeTest, CentreShowsTheWindowText)
{
    SetWindowTextW(host.Control(), L"");
    BitmapSurface empty;
    ASSERT_EQ(1, gauge.Render(empty, 180, 150));
    EXPECT_EQ(0, TextPixels(empty));
    SetWindowTextW(host.Control(), L"7%");
    BitmapSurface shortText;
    ASSERT_EQ(1, gauge.Render(shortText, 180, 150));
    SetWindowTextW(host.Control(), L"100%");
    BitmapSurface longText;
    ASSERT_EQ(1, gauge.Render(longText, 180, 150));
    EXPECT_GT(TextPixels(shortText), 50);
    EXPECT_GT(TextPixels(longText), TextPixels(shortText)) << "more characters, more ink";
}

TEST_F(UsageGaugeTest, PaintsTheShrunkRingOnScreen)
{
    SetWindowTextW(host.Control(), L"25%");
    host.Repaint();
    // On screen the ring's middle is at radius (272 / 4) around (75, 75).
    COLORREF blue = ClientPixel(host.Control(), 75 + 48, 75 - 48);  // 45 degrees
    COLORREF grey = ClientPixel(host.Control(), 75 - 48, 75 + 48);  // 225 degrees
    COLORREF right = ClientPixel(host.Control(), 170, 75);
    EXPECT_TRUE(NearColor(blue, GAUGE_VALUE_COLOR, 24)) << std::hex << blue;
    EXPECT_TRUE(NearColor(grey, GAUGE_TRACK_COLOR, 24)) << std::hex << grey;
    EXPECT_TRUE(NearColor(right, gauge.Background(), 8)) << std::hex << right;
}

// How many GDI objects `times` repaints of the control leave behind.
int LeftBehind(HWND control, int times, const std::function<void()>& extra)
{
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    int before = GdiObjectCount();
    for (int i = 0; i < times; ++i) {
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        extra();
    }
    return GdiObjectCount() - before;
}

// A small gauge: each paint shrinks a surface of 16 times the control's pixels, which Wine's
// halftone stretch does in software (about 95 ms at 180 x 150).
TEST(UsageGaugePainting, ThousandRepaintsLeaveNoObjectBehind)
{
    uitest::StaticHost host(40, 40, L"64%");
    UsageGauge gauge;
    gauge.Attach(host.Control());
    EXPECT_EQ(0, LeftBehind(host.Control(), 1000, [] {}));
    // The same check catches a paint that forgets one brush each time.
    std::vector<HBRUSH> leaked;
    EXPECT_EQ(20, LeftBehind(host.Control(), 20, [&] { leaked.push_back(CreateSolidBrush(RGB(1, 2, 3))); }));
    for (HBRUSH brush : leaked)
        DeleteObject(brush);
}

TEST(GdiObjectCount, CountsLiveObjectsOfThisProcess)
{
    int start = GdiObjectCount();
    EXPECT_GE(start, 24) << "at least the stock objects";
    HBRUSH brushes[50];
    for (HBRUSH& brush : brushes)
        brush = CreateSolidBrush(RGB(10, 20, 30));
    EXPECT_EQ(start + 50, GdiObjectCount());
    for (HBRUSH brush : brushes)
        DeleteObject(brush);
    EXPECT_EQ(start, GdiObjectCount());
}

TEST(BitmapSurface, FillsAndReleases)
{
    // The first drawing in a process leaves the system's own lasting objects (its screen
    // context): count from after one surface has come and gone.
    {
        BitmapSurface warmUp;
        warmUp.Create(4, 4);
        warmUp.Fill(RGB(1, 2, 3), 0, 0, 0, 0);
    }
    int start = GdiObjectCount();
    {
        BitmapSurface surface;
        EXPECT_EQ(BitmapSurface::DC_BORROWED, surface.Kind());
        ASSERT_EQ(1, surface.Create(40, -30));
        EXPECT_EQ(30, surface.Height()) << "the absolute height";
        EXPECT_EQ(BitmapSurface::DC_CREATED, surface.Kind());
        EXPECT_EQ(1, surface.Fill(RGB(200, 10, 10), 0, 0, 0, 0));
        EXPECT_EQ(RGB(200, 10, 10), GetPixel(surface.Dc(), 39, 29));
        EXPECT_EQ(1, surface.Fill(RGB(0, 0, 0), 0, 0, 10, 10));
        EXPECT_EQ(RGB(0, 0, 0), GetPixel(surface.Dc(), 9, 9));
        EXPECT_EQ(RGB(200, 10, 10), GetPixel(surface.Dc(), 10, 10));
    }
    EXPECT_EQ(start, GdiObjectCount()) << "context and bitmap deleted";
}

TEST(BitmapSurface, WholeFillWithoutBitmapUsesTheWindowSize)
{
    uitest::StaticHost host(60, 40, L"");
    BitmapSurface surface;
    ASSERT_EQ(1, surface.AttachWindowDC(host.Control()));
    EXPECT_EQ(BitmapSurface::DC_WINDOW, surface.Kind());
    EXPECT_EQ(60, surface.Width());
    EXPECT_EQ(40, surface.Height());
    EXPECT_EQ(1, surface.Fill(RGB(0, 128, 0), 0, 0, 0, 0));
    EXPECT_TRUE(NearColor(GetPixel(surface.Dc(), 59, 39), RGB(0, 128, 0), 4));
    surface.Release();
    EXPECT_EQ(nullptr, surface.Dc());
}

TEST(DpiScale, NinetySixDotsPerInchByDefault)
{
    EXPECT_DOUBLE_EQ(1.0, DpiScale(nullptr, 1));
    EXPECT_DOUBLE_EQ(1.0, DpiScale(nullptr, 0));
}

}  // namespace
