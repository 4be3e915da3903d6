// Where a window goes in the work area of its monitor, however large it is.
#include "core/WindowFit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase
{
    const char* what;
    RECT window;
    RECT work;
    POINT origin;
};

TEST(FitWindowOrigin, KeepsTheTitleBarAndTheCloseBoxOnTheWorkArea)
{
    const RECT screen = {0, 0, 1280, 1024};
    const RECT belowBar = {0, 0, 1280, 994};  // a taskbar of 30 pixels at the bottom
    const RECT second = {1280, -200, 2560, 824};
    const FitCase cases[] = {
        {"fits: stays", {100, 80, 790, 400}, screen, {100, 80}},
        {"fits, out at the right: moved in", {1000, 80, 1690, 400}, screen, {590, 80}},
        {"fits, out at the top and left: moved in", {-50, -30, 640, 290}, screen, {0, 0}},
        {"fits, out at the bottom over the taskbar: moved up", {100, 900, 790, 1220}, belowBar, {100, 674}},
        // 200 % on 1280 x 1024: the centred window of 1501 pixels starts at -110, its close box at 1390.
        {"wider: close box at the right edge", {-110, 286, 1391, 738}, screen, {-221, 286}},
        {"taller: title bar at the top", {300, -60, 900, 1084}, belowBar, {300, 0}},
        {"wider and taller", {-110, -60, 1391, 1084}, belowBar, {-221, 0}},
        {"on a second monitor above the first", {1500, -400, 2000, -100}, second, {1500, -200}},
        {"exactly as large as the work area", {5, 5, 1285, 1029}, screen, {0, 0}},
    };
    for (const FitCase& c : cases) {
        POINT origin = FitWindowOrigin(c.window, c.work);
        EXPECT_EQ(c.origin.x, origin.x) << c.what;
        EXPECT_EQ(c.origin.y, origin.y) << c.what;
    }
}

}  // namespace
