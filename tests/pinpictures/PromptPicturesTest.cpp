// The PIN prompt with attempts left and at its last attempt, and the prompt of a blocked SIM, at
// 96 and 144 dots per inch: every control lies inside the window, none overlaps another, every
// text fits its control, and a picture of each is saved under build/screenshots/.
#include "pindialogs/PromptFixture.h"

#include "app/PinDialog.h"
#include "app/UnblockDialog.h"
#include "support/Pixels.h"
#include "support/TestRegistry.h"

#include <algorithm>

namespace prompttest {
namespace {

const wchar_t CHILD_VARIABLE[] = L"VEROMARK_PROMPT_PICTURES_CHILD";

DWORD ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<DWORD>(dpi);
}

// Runs the case `filter` of this executable again in a process started at `dpi` dots per inch:
// Wine reads LogPixels when a process starts, so the setting is kept until the child ends (this
// folder has its lane to itself). The child's exit code (0: its cases passed), -1 when it did not
// run to its end.
int RunAtResolution(DWORD dpi, const std::string& filter)
{
    testsupport::ChangedValue logPixels(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
    if (!logPixels.SetDword(dpi))
        return -1;
    SetEnvironmentVariableW(CHILD_VARIABLE, L"1");
    testsupport::ChildProcess child;
    bool started = child.Start(testsupport::TestExePath(),
                               L"--gtest_filter=" + std::wstring(filter.begin(), filter.end()));
    SetEnvironmentVariableW(CHILD_VARIABLE, nullptr);
    if (!started)
        return -1;
    DWORD code = child.WaitForExit(60000);
    return code == STILL_ACTIVE ? -1 : static_cast<int>(code);
}

RECT ScreenRect(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

std::vector<HWND> VisibleControls(HWND prompt)
{
    std::vector<HWND> controls;
    for (HWND child = GetWindow(prompt, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child))
            controls.push_back(child);
    return controls;
}

// The size the control's text needs in its own font, laid out as the control lays it out: on one
// line for buttons and one-line statics, wrapped at the control's width for the others.
SIZE NeededSize(HWND control, const std::wstring& text, bool oneLine, int width)
{
    RECT rect = {0, 0, width, 0};
    HDC dc = GetDC(control);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_NOPREFIX | (oneLine ? DT_SINGLELINE : DT_WORDBREAK));
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    SIZE size = {rect.right - rect.left, rect.bottom - rect.top};
    return size;
}

// What is wrong with the prompt's layout as it is on screen: controls outside the client area or
// over each other, texts that do not fit. Empty when nothing is.
std::vector<std::string> LayoutFaults(HWND prompt)
{
    std::vector<std::string> faults;
    RECT client;
    GetClientRect(prompt, &client);
    MapWindowPoints(prompt, nullptr, reinterpret_cast<POINT*>(&client), 2);
    std::vector<HWND> controls = VisibleControls(prompt);
    for (size_t i = 0; i < controls.size(); ++i) {
        HWND control = controls[i];
        std::string name = "control " + std::to_string(GetDlgCtrlID(control));
        RECT box = ScreenRect(control);
        if (box.left < client.left || box.top < client.top || box.right > client.right || box.bottom > client.bottom)
            faults.push_back(name + " reaches out of the window");
        for (size_t j = i + 1; j < controls.size(); ++j) {
            RECT other = ScreenRect(controls[j]), both;
            if (IntersectRect(&both, &box, &other))
                faults.push_back(name + " overlaps control " + std::to_string(GetDlgCtrlID(controls[j])));
        }
        std::wstring className = testsupport::ClassName(control);
        std::wstring text = testsupport::WindowText(control);
        if (text.empty() || className == L"Edit")
            continue;
        LONG style = GetWindowLongW(control, GWL_STYLE);
        bool button = className == L"Button";
        bool oneLine = button || (style & SS_CENTERIMAGE) != 0;
        RECT inside;
        GetClientRect(control, &inside);
        // A push button draws its text inside its frame and focus mark.
        int margin = button ? 2 * (GetSystemMetrics(SM_CXEDGE) + 2) : 0;
        int width = inside.right - margin;
        SIZE needed = NeededSize(control, text, oneLine, width);
        if (needed.cx > width || needed.cy > inside.bottom)
            faults.push_back(name + " cuts its text: it needs " + std::to_string(needed.cx) + " x " +
                             std::to_string(needed.cy) + " px, has " + std::to_string(width) + " x " +
                             std::to_string(inside.bottom));
    }
    return faults;
}

// Whether the screen shows the prompt as drawn: something of each visible control stands out
// from the window's background, and two pictures in a row are the same.
bool ShownOnScreen(HWND prompt, testsupport::Picture& last)
{
    RECT window = ScreenRect(prompt);
    testsupport::Picture now = testsupport::CaptureScreen(window);
    bool stable = now == last && now.width > 0;
    last = now;
    if (!stable)
        return false;
    RECT client;
    GetClientRect(prompt, &client);
    POINT corner = {client.left + 1, client.bottom - 2};
    ClientToScreen(prompt, &corner);
    COLORREF background = now.At(corner.x - window.left, corner.y - window.top);
    for (HWND control : VisibleControls(prompt)) {
        RECT box = ScreenRect(control);
        bool drawn = false;
        for (int y = box.top; y < box.bottom && !drawn; ++y)
            for (int x = box.left; x < box.right && !drawn; ++x)
                drawn = now.At(x - window.left, y - window.top) != background;
        if (!drawn)
            return false;
    }
    return true;
}

struct Seen
{
    std::vector<std::string> faults;
    bool shown = false;
    std::wstring saved;
};

// Lays out and saves the prompt as `name`-<dpi>dpi once the screen shows it.
Seen LookAt(HWND prompt, const std::string& name)
{
    Seen seen;
    seen.faults = LayoutFaults(prompt);
    RedrawWindow(prompt, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testsupport::Picture last;
    seen.shown = testsupport::WaitUntil([&] { return ShownOnScreen(prompt, last); }, 5000, 50);
    std::string file = name + "-" + std::to_string(ScreenDpi()) + "dpi";
    seen.saved = testsupport::SaveScreenshot(prompt, std::wstring(file.begin(), file.end()));
    return seen;
}

void ExpectGood(const Seen& seen, const char* name)
{
    SCOPED_TRACE(name);
    for (const auto& fault : seen.faults)
        ADD_FAILURE() << fault << " at " << ScreenDpi() << " dpi";
    EXPECT_TRUE(seen.shown) << "the screen did not show the prompt";
    EXPECT_FALSE(seen.saved.empty());
}

class PromptPictures : public PromptTest, public ::testing::WithParamInterface<DWORD>
{
protected:
    // True when this process is the one to look at the prompts; otherwise the case has run in a
    // child at the resolution asked for.
    bool AtResolution()
    {
        const DWORD dpi = GetParam();
        if (ScreenDpi() == dpi)
            return true;
        EXPECT_EQ(0u, GetEnvironmentVariableW(CHILD_VARIABLE, nullptr, 0))
            << "the child started at " << ScreenDpi() << " dpi";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        EXPECT_EQ(0, RunAtResolution(dpi, std::string(info->test_suite_name()) + "." + info->name()));
        return false;
    }
};

TEST_P(PromptPictures, PinPromptWithAttemptsLeftAndAtTheLast)
{
    if (!AtResolution())
        return;
    PinDialog dialog(strings);
    const struct
    {
        ULONG attempts;
        const char* name;
    } cases[] = {{2, "pin-dialog-2-attempts"}, {1, "pin-dialog-last-attempt"}};
    for (const auto& c : cases) {
        dialog.SetAttemptsLeft(c.attempts);
        Seen seen;
        EXPECT_EQ(0, Run(
                         IDC_PIN_EDIT, [&](HWND owner) { return dialog.Ask(ProductImage(), owner); },
                         [&](HWND prompt) {
                             Enter(prompt, IDC_PIN_EDIT, Input::TYPED, L"1234");
                             seen = LookAt(prompt, c.name);
                             Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "cancel");
                         }));
        ExpectGood(seen, c.name);
    }
}

TEST_P(PromptPictures, UnblockPromptAndItsLastAttemptWithPinsThatDiffer)
{
    if (!AtResolution())
        return;
    UnblockDialog dialog(strings);
    const struct
    {
        ULONG attempts;
        const wchar_t* confirmation;
        const char* name;
    } cases[] = {{10, L"2468", "unblock-dialog"}, {1, L"2486", "unblock-dialog-last-attempt"}};
    for (const auto& c : cases) {
        dialog.SetAttemptsLeft(c.attempts);
        Seen seen;
        bool differShown = false;
        EXPECT_EQ(0, Run(
                         IDC_UNBLOCK_PUK, [&](HWND owner) { return dialog.Ask(ProductImage(), owner); },
                         [&](HWND prompt) {
                             Enter(prompt, IDC_UNBLOCK_PUK, Input::TYPED, L"12345678");
                             Enter(prompt, IDC_UNBLOCK_NEW_PIN, Input::TYPED, L"2468");
                             Enter(prompt, IDC_UNBLOCK_CONFIRM, Input::TYPED, c.confirmation);
                             differShown = Shown(prompt, IDC_UNBLOCK_MISMATCH);
                             seen = LookAt(prompt, c.name);
                             Finish(prompt, IDC_UNBLOCK_OK, IDC_UNBLOCK_CANCEL, "cancel");
                         }));
        ExpectGood(seen, c.name);
        EXPECT_EQ(c.attempts == 1, differShown);
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PromptPictures, ::testing::Values(96u, 144u),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return std::to_string(info.param) + "dpi";
                         });

}  // namespace
}  // namespace prompttest
