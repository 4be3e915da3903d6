// The main window's signal and connection pictures: which picture each modem state selects, what
// the running program shows at 96 and 144 dots per inch with and without the stand-in's modem
// (compared with the program's own icon resources, and saved as screenshots), and that a thousand
// refreshes leave no GDI object behind.
#include "ScreenResolution.h"
#include "app/MainDialog.h"
#include "app/MainPictures.h"
#include "mbn/MbnApi.h"
#include "support/GdiObjectCount.h"
#include "support/Pixels.h"
#include "support/ProductResources.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testsupport::CaptureScreen;
using testsupport::ChildProcess;
using testsupport::DibSurface;
using testsupport::Picture;
using testsupport::ScenarioFile;

// ---------------------------------------------------------------------------------------------
// Picture choice

struct SignalCase
{
    ULONG strength;
    int item;
};

TEST(PictureChoice, SignalLevelFollowsTheStrength)
{
    const SignalCase cases[] = {
        {0, 0},
        {2, 0},
        {3, 1},
        {11, 4},
        {12, 5},
        {31, 5},
        // Readings outside 0-31 still show the top level, never a wrapped-around weak one.
        {99, 5},
        {0xFFFFFFFFu, 5},
    };
    for (const SignalCase& c : cases)
        EXPECT_EQ(SignalPictureItem(1, c.strength), c.item) << "S = " << c.strength;
}

struct ConnectionCase
{
    ULONG state;
    int item;
};

TEST(PictureChoice, ConnectionItemFollowsTheActivationState)
{
    const ConnectionCase cases[] = {
        {MBN_ACTIVATION_STATE_NONE, 2},         {MBN_ACTIVATION_STATE_ACTIVATED, 1},
        {MBN_ACTIVATION_STATE_ACTIVATING, 2},   {MBN_ACTIVATION_STATE_DEACTIVATED, 0},
        {MBN_ACTIVATION_STATE_DEACTIVATING, 3}, {77, 2},
    };
    for (const ConnectionCase& c : cases)
        EXPECT_EQ(ConnectionPictureItem(1, c.state), c.item) << "state " << c.state;
}

TEST(PictureChoice, WithoutDeviceTheNoDevicePicturesAreShown)
{
    for (ULONG strength : {0u, 12u, 31u})
        EXPECT_EQ(SignalPictureItem(0, strength), 6);
    for (ULONG state : {0u, 1u, 3u, 4u})
        EXPECT_EQ(ConnectionPictureItem(0, state), 2);
}

// ---------------------------------------------------------------------------------------------
// Helpers for the running program

const char* const NO_MODEM = "[Service]\r\n";

std::string ModemScenario(int signal, int activationState)
{
    char ini[512];
    std::snprintf(ini, sizeof(ini),
                  "[Service]\r\n\r\n[Modem1]\r\nInterfaceId={6F1D3A52-9C0B-4E55-8A31-0D6C2B7E4F10}\r\n"
                  "Manufacturer=QUALCOMM INCORPORATED\r\nModel=EC25\r\nProvider=Veromark Mobile\r\n"
                  "RegisterState=3\r\nReadyState=1\r\nSignal=%d\r\nIccId=89490200001234567890\r\n"
                  "Imsi=262011234567890\r\nPinMode=2\r\nActivationState=%d\r\n",
                  signal, activationState);
    return ini;
}

// Icon group `iconId` of `module` as it looks at width x height over `background`.
Picture RenderIcon(HMODULE module, int iconId, int width, int height, COLORREF background)
{
    DibSurface surface(width, height);
    surface.Fill(background);
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, width, height, 0));
    if (icon) {
        DrawIconEx(surface.Dc(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }
    return surface.Read();
}

double MeanDifference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                            static_cast<int>((b.pixels[i] >> shift) & 0xFF));
    }
    return sum / (a.pixels.size() * 3.0);
}

// The icon group among `candidates` that the control's picture on screen resembles most.
int ClosestIcon(HMODULE module, HWND control, const std::vector<int>& candidates, COLORREF background)
{
    RECT rect;
    GetWindowRect(control, &rect);
    Picture shown = CaptureScreen(rect);
    int best = -1;
    double bestDifference = 1e9;
    for (int icon : candidates) {
        double difference = MeanDifference(shown, RenderIcon(module, icon, shown.width, shown.height, background));
        if (difference < bestDifference) {
            bestDifference = difference;
            best = icon;
        }
    }
    return best;
}

SIZE SizeOf(HWND control)
{
    RECT rect;
    GetWindowRect(control, &rect);
    SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
    return size;
}

const std::vector<int> SIGNAL_ICONS = {IDI_SIGNAL_0, IDI_SIGNAL_1, IDI_SIGNAL_2, IDI_SIGNAL_3,
                                       IDI_SIGNAL_4, IDI_SIGNAL_5, IDI_NO_DEVICE};
const std::vector<int> CONNECTION_ICONS = {IDI_BUTTON_CONNECT, IDI_BUTTON_DISCONNECT, IDI_BUTTON_UNAVAILABLE,
                                           IDI_BUTTON_DISCONNECTING};

struct ShownCase
{
    const char* name;  // screenshot name
    DWORD dpi;
    bool modem;
    int signal;  // scenario values with a modem
    int activationState;
    int signalIcon;  // icon groups expected on screen
    int connectionIcon;
};

// Starts the program at `dpi` and gives its window, in front and idle; null when none came. The
// resolution is read when a process starts: the setting is put back as soon as the window exists.
HWND StartAtResolution(ChildProcess& program, DWORD dpi)
{
    HWND window = nullptr;
    {
        ScreenResolution resolution(dpi);
        if (program.StartProduct())
            window = program.WaitForWindow(L"");
    }
    if (window) {
        WaitForInputIdle(program.Handle(), 5000);
        SetForegroundWindow(window);
    }
    return window;
}

// A picture of the screen holds only what is on the screen (the rest reads black, which passes
// for the red disconnect picture): the window must lie wholly on it.
::testing::AssertionResult WhollyOnTheScreen(HWND window)
{
    RECT placed;
    GetWindowRect(window, &placed);
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT shown;
    if (IntersectRect(&shown, &placed, &screen) && EqualRect(&shown, &placed))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window at " << placed.left << "," << placed.top << "-" << placed.right
                                         << "," << placed.bottom << " on a screen of " << screen.right << " x "
                                         << screen.bottom;
}

class MainWindowPictures : public ::testing::TestWithParam<ShownCase>
{
};

TEST_P(MainWindowPictures, ShowTheStateAtTheScreenResolution)
{
    const ShownCase& c = GetParam();
    HMODULE product = testsupport::ProductModule();
    ASSERT_NE(product, nullptr);
    ScenarioFile scenario(L"mainpictures");
    scenario.Write(c.modem ? ModemScenario(c.signal, c.activationState) : std::string(NO_MODEM));

    ChildProcess program;
    HWND window = StartAtResolution(program, c.dpi);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(testsupport::WindowText(window).rfind(L"Veromark 4G Utility", 0), 0u);

    HWND signal = GetDlgItem(window, IDC_SIGNAL_PICTURE);
    HWND button = GetDlgItem(window, IDC_CONNECTION_BUTTON);
    ASSERT_NE(signal, nullptr);
    ASSERT_NE(button, nullptr);

    // The icon statics take the size of their pictures: the logical sizes scaled to the resolution.
    const double scale = c.dpi / 96.0;
    const int signalSide = static_cast<int>(192 * scale);
    const SIZE buttonSize = {static_cast<int>(200 * scale), static_cast<int>(46 * scale)};
    ASSERT_TRUE(testsupport::WaitUntil([&] { return SizeOf(signal).cx == signalSide; }, 5000))
        << "signal picture " << SizeOf(signal).cx << " wide";
    EXPECT_EQ(SizeOf(signal).cy, signalSide);
    EXPECT_EQ(SizeOf(button).cx, buttonSize.cx);
    EXPECT_EQ(SizeOf(button).cy, buttonSize.cy);
    ASSERT_TRUE(WhollyOnTheScreen(window));

    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The program paints in its own time: until it has, the screen may still hold the window of
    // the case before at the same place.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    testsupport::WaitUntil(
        [&] {
            return ClosestIcon(product, signal, SIGNAL_ICONS, face) == c.signalIcon &&
                   ClosestIcon(product, button, CONNECTION_ICONS, face) == c.connectionIcon;
        },
        5000);
    const std::string name(c.name);
    EXPECT_FALSE(testsupport::SaveScreenshot(window, std::wstring(name.begin(), name.end())).empty());

    EXPECT_EQ(ClosestIcon(product, signal, SIGNAL_ICONS, face), c.signalIcon);
    EXPECT_EQ(ClosestIcon(product, button, CONNECTION_ICONS, face), c.connectionIcon);

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_NE(program.WaitForExit(10000), static_cast<DWORD>(STILL_ACTIVE));
}

// Without a modem: the no-device signal and the unavailable button. With the stand-in's modem at
// strength 22, disconnected: the top level and the connect button.
const ShownCase SHOWN_CASES[] = {
    {"main-96dpi-no-modem", 96, false, 0, 0, IDI_NO_DEVICE, IDI_BUTTON_UNAVAILABLE},
    {"main-144dpi-no-modem", 144, false, 0, 0, IDI_NO_DEVICE, IDI_BUTTON_UNAVAILABLE},
    {"main-96dpi-modem", 96, true, 22, MBN_ACTIVATION_STATE_DEACTIVATED, IDI_SIGNAL_5, IDI_BUTTON_CONNECT},
    {"main-144dpi-modem", 144, true, 22, MBN_ACTIVATION_STATE_DEACTIVATED, IDI_SIGNAL_5, IDI_BUTTON_CONNECT},
    {"main-96dpi-modem-connected-weak", 96, true, 3, MBN_ACTIVATION_STATE_ACTIVATED, IDI_SIGNAL_1,
     IDI_BUTTON_DISCONNECT},
};

INSTANTIATE_TEST_SUITE_P(States, MainWindowPictures, ::testing::ValuesIn(SHOWN_CASES),
                         [](const ::testing::TestParamInfo<ShownCase>& info) { return std::to_string(info.index); });

// ---------------------------------------------------------------------------------------------
// The two pictures apart

// The last row of `pixels` with anything on it but `background`; -1 when it is empty.
int LastDrawnRow(const Picture& picture, COLORREF background)
{
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) != background)
                return y;
    return -1;
}

class PicturesApart : public ::testing::TestWithParam<DWORD>
{
};

// At every resolution each signal picture (every level and the no-device one) ends above the
// connection button, so neither ever covers the other; the screen shows the button whole.
TEST_P(PicturesApart, TheSignalPictureEndsAboveTheConnectionButton)
{
    const DWORD dpi = GetParam();
    HMODULE product = testsupport::ProductModule();
    ASSERT_NE(product, nullptr);
    ScenarioFile scenario(L"mainpictures");
    scenario.Write(ModemScenario(22, MBN_ACTIVATION_STATE_DEACTIVATED));

    ChildProcess program;
    HWND window = StartAtResolution(program, dpi);
    ASSERT_NE(window, nullptr);
    HWND signal = GetDlgItem(window, IDC_SIGNAL_PICTURE);
    HWND button = GetDlgItem(window, IDC_CONNECTION_BUTTON);
    ASSERT_NE(signal, nullptr);
    ASSERT_NE(button, nullptr);
    const int signalSide = static_cast<int>(192 * (dpi / 96.0));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return SizeOf(signal).cx == signalSide; }, 5000));
    ASSERT_TRUE(WhollyOnTheScreen(window));

    RECT signalRect;
    RECT buttonRect;
    GetWindowRect(signal, &signalRect);
    GetWindowRect(button, &buttonRect);
    // Two backgrounds, so that no colour of a picture passes for the background.
    for (COLORREF background : {RGB(255, 0, 255), RGB(0, 255, 0)})
        for (int icon : SIGNAL_ICONS) {
            int last = LastDrawnRow(RenderIcon(product, icon, signalSide, signalSide, background), background);
            ASSERT_GE(last, 0) << icon;
            EXPECT_LT(signalRect.top + last, buttonRect.top)
                << "icon " << icon << " at " << dpi << " dpi ends at row " << last << ", "
                << signalRect.top + last - buttonRect.top + 1 << " px into the button";
        }

    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    testsupport::WaitUntil([&] { return ClosestIcon(product, button, CONNECTION_ICONS, face) == IDI_BUTTON_CONNECT; },
                           5000);
    std::string name = "pictures-apart-" + std::to_string(dpi) + "dpi";
    EXPECT_FALSE(testsupport::SaveScreenshot(window, std::wstring(name.begin(), name.end())).empty());
    // On screen the button shows its own picture, and not one pixel of the full bars' green.
    EXPECT_EQ(ClosestIcon(product, button, CONNECTION_ICONS, face), IDI_BUTTON_CONNECT);
    Picture shown = CaptureScreen(buttonRect);
    int green = 0;
    for (COLORREF value : shown.pixels)
        green += testsupport::NearColor(value, RGB(0x2E, 0x9E, 0x44), 24) ? 1 : 0;
    EXPECT_EQ(0, green) << "pixels of the signal bars inside the button at " << dpi << " dpi";

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_NE(program.WaitForExit(10000), static_cast<DWORD>(STILL_ACTIVE));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PicturesApart, ::testing::Values(96u, 120u, 144u),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return std::to_string(info.param) + "dpi";
                         });

// ---------------------------------------------------------------------------------------------
// GDI objects over many refreshes

TEST(RefreshGdiObjects, AThousandRefreshesLeaveTheCountFlat)
{
    HMODULE product = testsupport::ProductModule();
    ASSERT_NE(product, nullptr);
    ScenarioFile scenario(L"mainpictures");
    scenario.Write(ModemScenario(22, MBN_ACTIVATION_STATE_DEACTIVATED));

    MainDialog dialog;
    ASSERT_NE(dialog.CreateModeless(reinterpret_cast<HINSTANCE>(product), IDD_MAIN, 0, nullptr), nullptr);
    ASSERT_NE(dialog.Controller().SelectedDevice(), nullptr) << "the stand-in's modem is not selected";

    dialog.Refresh();
    const int afterFirst = testsupport::GdiObjectCount();
    HWND signal = GetDlgItem(dialog.Window(), IDC_SIGNAL_PICTURE);
    HWND button = GetDlgItem(dialog.Window(), IDC_CONNECTION_BUTTON);
    const LPARAM signalIcon = SendMessageW(signal, STM_GETIMAGE, IMAGE_ICON, 0);
    const LPARAM buttonIcon = SendMessageW(button, STM_GETIMAGE, IMAGE_ICON, 0);
    ASSERT_NE(signalIcon, 0);
    ASSERT_NE(buttonIcon, 0);
    int sameIcons = 1;
    for (int i = 1; i < 1000; ++i) {
        dialog.Refresh();
        // Nothing changed on screen, so nothing new was made: the controls keep their icons.
        sameIcons &= SendMessageW(signal, STM_GETIMAGE, IMAGE_ICON, 0) == signalIcon &&
                     SendMessageW(button, STM_GETIMAGE, IMAGE_ICON, 0) == buttonIcon;
    }
    const int afterThousand = testsupport::GdiObjectCount();
    std::printf("GDI objects after the first refresh: %d, after 1000 refreshes: %d\n", afterFirst, afterThousand);
    std::printf("same icon shown over the refreshes: %s\n", sameIcons ? "yes" : "no");
    EXPECT_EQ(afterThousand, afterFirst);
    EXPECT_TRUE(sameIcons) << "a refresh that changes nothing on screen made a new icon";

    // The same with the pictures changing on every refresh: once each picture has been shown,
    // showing them again makes nothing new.
    auto showEach = [&](int rounds) {
        for (int i = 0; i < rounds; ++i)
            dialog.ShowPictures(i % 2, static_cast<ULONG>(i % 32), static_cast<ULONG>(i % 5));
    };
    showEach(160);
    const int everyPictureShown = testsupport::GdiObjectCount();
    showEach(1000);
    EXPECT_EQ(testsupport::GdiObjectCount(), everyPictureShown);

    dialog.Close(0);
}

}  // namespace
