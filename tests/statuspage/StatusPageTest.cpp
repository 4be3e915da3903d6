// The Status page: its texts as plain functions, and the page itself built from the product's own
// template and strings, fed by a host the test controls.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/StatusPage.h"
#include "support/AccessibleReading.h"
#include "support/Pixels.h"
#include "support/ProductResources.h"
#include "support/TestRegistry.h"
#include "support/TestWindows.h"
#include "support/WineApp.h"
#include "ui/SolidBrush.h"

#include <oleacc.h>

#include <string>
#include <vector>

namespace {

using testsupport::Resources;

const wchar_t* const CONNECTION_TEXT[] = {L"Disconnected", L"Connected", L"Connecting", L"Disconnected",
                                          L"Disconnecting"};
const wchar_t* const REGISTRATION_TEXT[] = {L"", L"", L"Searching", L"Home Network", L"Roaming", L"Roaming", L""};

TEST(StatusLine, EveryActivationRegistrationAndLockState)
{
    ASSERT_NE(nullptr, Resources().module);
    for (unsigned activation = 0; activation <= 4; ++activation)
        for (unsigned registration = 0; registration <= 6; ++registration)
            for (int locked = 0; locked <= 1; ++locked) {
                std::wstring expected = CONNECTION_TEXT[activation];
                if (*REGISTRATION_TEXT[registration])
                    expected += std::wstring(L", ") + REGISTRATION_TEXT[registration];
                if (locked)
                    expected += L", Locked";
                int changing = -1;
                WString line = ComposeStatusLine(Resources().strings, activation, registration, locked ? 6 : 1,
                                                 &changing);
                EXPECT_EQ(expected, std::wstring(line)) << activation << "/" << registration << "/" << locked;
                EXPECT_EQ(activation == 2 || activation == 4 ? 1 : 0, changing) << activation;
            }
}

TEST(StatusLine, ExamplesAndStatesOutsideTheKnownOnes)
{
    struct
    {
        unsigned activation, registration, ready;
        const wchar_t* line;
    } const cases[] = {
        {1, 3, 1, L"Connected, Home Network"},
        {3, 2, 6, L"Disconnected, Searching, Locked"},
        {2, 4, 1, L"Connecting, Roaming"},
        {4, 1, 7, L"Disconnecting, SIM blocked (PUK needed)"},  // blocked is not locked
        {3, 1, 2, L"Disconnected, No SIM"},
        {3, 2, 3, L"Disconnected, Searching, SIM not ready"},  // a bad SIM
        {3, 0, 4, L"Disconnected, SIM not ready"},             // the modem failed
        {3, 0, 5, L"Disconnected, SIM not ready"},             // no subscription activated
        {3, 0, 8, L"Disconnected, SIM not ready"},             // no eSIM profile
        {9, 9, 0, L"Disconnected"},  // unknown values (and a radio that is off): the fallbacks
        {3, 3, 9, L"Disconnected, Home Network"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.line, ComposeStatusLine(Resources().strings, c.activation, c.registration, c.ready, nullptr));
}

TEST(Amounts, MebibytesWithTheBelowOneCase)
{
    struct
    {
        ULONGLONG bytes;
        const wchar_t* text;
    } const cases[] = {
        {0, L"0 MB"},
        {1, L"< 1 MB"},
        {1048575, L"< 1 MB"},
        {1048576, L"1 MB"},
        {5000000000ULL, L"4768 MB"},
        {0xFFFFFFFFFFFFFFFFULL, L"17592186044415 MB"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, FormatAmount(Resources().strings, c.bytes)) << c.bytes;
}

TEST(GaugePercent, ShareOfTheLimit)
{
    struct
    {
        ULONGLONG download;
        DWORD type, limit, unit;
        int shown;
        const wchar_t* text;
    } const cases[] = {
        {2684354560ULL, 1, 5, 1, 1, L"50%"},   // half of 5 GB
        {5368709120ULL, 1, 5, 1, 1, L"100%"},  // exactly the limit
        {8053063680ULL, 2, 5, 1, 1, L"150%"},
        {53687091199ULL, 1, 5, 1, 1, L"999%"},         // one byte short of 1000 %
        {53687091200ULL, 1, 5, 1, 1, L"999%"},         // 1000 %: shown capped
        {0xFFFFFFFFFFFFFFFFULL, 1, 5, 1, 1, L"999%"},  // the largest count against 5 GB
        {0xFFFFFFFFFFFFFFFFULL, 1, 999999, 1, 1, L"999%"},
        {0, 1, 5, 1, 1, L"0%"},
        {1048576ULL * 99, 1, 100, 0, 1, L"99%"},  // megabyte unit, rounded down
        {1048576ULL * 100 - 1, 1, 100, 0, 1, L"99%"},
        {12345, 1, 0, 1, 1, L"0%"},        // a zero limit
        {2684354560ULL, 0, 5, 1, 0, L""},  // unlimited hides the gauge
    };
    for (const auto& c : cases) {
        WString text;
        EXPECT_EQ(c.shown, FormatGaugePercent(c.download, c.type, c.limit, c.unit, text)) << c.download;
        EXPECT_STREQ(c.text, text) << c.download;
    }
}

TEST(GaugePercent, ExactWhereverItFitsInSixtyFourBits)
{
    const ULONGLONG LARGEST = 0xFFFFFFFFFFFFFFFFULL;
    struct
    {
        ULONGLONG part, whole, percent;
    } const cases[] = {
        {LARGEST, 5368709120ULL, 343597383679ULL},  // the largest count against 5 GB
        {LARGEST, 100, LARGEST},                    // the largest result that fits
        {LARGEST, 99, LARGEST},                     // too large: the largest value
        {LARGEST - 1, LARGEST, 99},
        {LARGEST / 2, LARGEST, 49},
        {LARGEST, LARGEST, 100},
        {1, 3, 33},
        {2, 3, 66},
        {7, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.percent, SharePercent(c.part, c.whole)) << c.part << " / " << c.whole;
}

class FakeHost : public StatusPageHost
{
public:
    FakeHost() : resets(0) {}
    void ReadStatus(StatusReading& out) override
    {
        out.hasDevice = reading.hasDevice;
        out.providerName = reading.providerName;
        out.subscriberId = reading.subscriberId;
        out.activationState = reading.activationState;
        out.registerState = reading.registerState;
        out.readyState = reading.readyState;
        out.downloadBytes = reading.downloadBytes;
        out.uploadBytes = reading.uploadBytes;
        out.downloadKnown = reading.downloadKnown;
        out.uploadKnown = reading.uploadKnown;
        out.limitType = reading.limitType;
        out.limit = reading.limit;
        out.limitUnit = reading.limitUnit;
        out.serviceState = reading.serviceState;
    }
    void ResetCounters() override
    {
        ++resets;
        reading.downloadBytes = reading.uploadBytes = 0;
        reading.downloadKnown = reading.uploadKnown = 1;
    }
    SolidBrush* ThemedPageBrush() override { return pageBrush; }

    StatusReading reading;
    SolidBrush* pageBrush = nullptr;  // null: the classic look
    int resets;
};

class StatusPageWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, Resources().module);
        ASSERT_NE(nullptr, parent);
    }
    void TearDown() override
    {
        if (page.Window())
            DestroyWindow(page.Window());
    }
    void Create() { ASSERT_NE(nullptr, page.CreateModeless(Resources().module, IDD_STATUS_PAGE, 0, parent)); }
    std::wstring Text(int id) { return testsupport::ControlText(page.Window(), id); }
    bool Visible(int id) { return (GetWindowLongW(GetDlgItem(page.Window(), id), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(page.Window(), id)) != FALSE; }

    testsupport::HostWindow hostWindow;
    FakeHost host;
    StatusPage page{host, Resources().strings};
    HWND parent = hostWindow.Window();
};

TEST_F(StatusPageWindow, WithoutDeviceShowsTheNoDeviceStateOnly)
{
    host.reading.downloadBytes = 5 * 1048576;
    host.reading.limitType = 1;
    host.reading.limit = 5;
    Create();
    EXPECT_EQ(L"Carrier", Text(IDC_STATUS_CARRIER_LABEL));
    EXPECT_EQ(L"Status", Text(IDC_STATUS_LINE_LABEL));
    EXPECT_EQ(L"IMSI", Text(IDC_STATUS_IMSI_LABEL));
    EXPECT_EQ(L"Download", Text(IDC_STATUS_DOWNLOAD_LABEL));
    EXPECT_EQ(L"Upload", Text(IDC_STATUS_UPLOAD_LABEL));
    EXPECT_EQ(L"Reset Counters", Text(IDC_STATUS_RESET_COUNTERS));
    EXPECT_EQ(L"No device detected...", Text(IDC_STATUS_LINE));
    for (int id : {IDC_STATUS_CARRIER, IDC_STATUS_IMSI, IDC_STATUS_DOWNLOAD, IDC_STATUS_UPLOAD, IDC_STATUS_GAUGE,
                   IDC_STATUS_WARNING})
        EXPECT_EQ(L"", Text(id)) << id;
    EXPECT_FALSE(Visible(IDC_STATUS_GAUGE));
    EXPECT_FALSE(Enabled(IDC_STATUS_RESET_COUNTERS));
    EXPECT_EQ(0, page.Refresh());
}

TEST_F(StatusPageWindow, WithDeviceShowsValuesGaugeAndChangingState)
{
    host.reading.hasDevice = 1;
    host.reading.providerName = L"Veromark Mobile";
    host.reading.subscriberId = L"262011234567890";
    host.reading.activationState = 2;
    host.reading.registerState = 3;
    host.reading.readyState = 1;
    host.reading.downloadBytes = 2684354560ULL;
    host.reading.uploadBytes = 1000;
    host.reading.downloadKnown = 1;
    host.reading.uploadKnown = 1;
    host.reading.limitType = 1;
    host.reading.limit = 5;
    host.reading.limitUnit = 1;
    Create();
    EXPECT_EQ(L"Veromark Mobile", Text(IDC_STATUS_CARRIER));
    EXPECT_EQ(L"262011234567890", Text(IDC_STATUS_IMSI));
    EXPECT_EQ(L"Connecting, Home Network", Text(IDC_STATUS_LINE));
    EXPECT_EQ(L"2560 MB", Text(IDC_STATUS_DOWNLOAD));
    EXPECT_EQ(L"< 1 MB", Text(IDC_STATUS_UPLOAD));
    EXPECT_EQ(L"50%", Text(IDC_STATUS_GAUGE));
    EXPECT_TRUE(Visible(IDC_STATUS_GAUGE));
    EXPECT_TRUE(Enabled(IDC_STATUS_RESET_COUNTERS));
    EXPECT_EQ(1, page.Refresh());

    host.reading.activationState = 1;
    host.reading.limitType = 0;
    EXPECT_EQ(0, page.Refresh());
    EXPECT_EQ(L"Connected, Home Network", Text(IDC_STATUS_LINE));
    EXPECT_FALSE(Visible(IDC_STATUS_GAUGE));

    host.reading.activationState = 4;
    EXPECT_EQ(1, page.Refresh());
    EXPECT_EQ(L"Disconnecting, Home Network", Text(IDC_STATUS_LINE));

    // The service loses the device while its AT port still gave the counts: the figures the
    // warnings are about stay beside the no-device line.
    host.reading.hasDevice = 0;
    host.reading.limitType = 1;
    EXPECT_EQ(0, page.Refresh());
    EXPECT_EQ(L"No device detected...", Text(IDC_STATUS_LINE));
    EXPECT_EQ(L"", Text(IDC_STATUS_CARRIER));
    EXPECT_EQ(L"2560 MB", Text(IDC_STATUS_DOWNLOAD));
    EXPECT_EQ(L"50%", Text(IDC_STATUS_GAUGE));
    EXPECT_TRUE(Visible(IDC_STATUS_GAUGE));
    EXPECT_TRUE(Enabled(IDC_STATUS_RESET_COUNTERS));

    // It comes back: the link is enabled again, and that alone resets nothing.
    host.reading.hasDevice = 1;
    page.Refresh();
    EXPECT_TRUE(Enabled(IDC_STATUS_RESET_COUNTERS));
    EXPECT_EQ(L"2560 MB", Text(IDC_STATUS_DOWNLOAD));
    EXPECT_EQ(0, host.resets);
}

TEST_F(StatusPageWindow, CountsNotReadYetShowADashAndNoGaugeValue)
{
    host.reading.hasDevice = 1;
    host.reading.limitType = 1;
    host.reading.limit = 5;
    Create();
    EXPECT_EQ(L"\x2014", Text(IDC_STATUS_DOWNLOAD));
    EXPECT_EQ(L"\x2014", Text(IDC_STATUS_UPLOAD));
    EXPECT_EQ(L"\x2014", Text(IDC_STATUS_GAUGE));
    EXPECT_TRUE(Visible(IDC_STATUS_GAUGE));
    // Only the upload was read (a reply with one number): the download stays unknown.
    host.reading.uploadKnown = 1;
    host.reading.uploadBytes = 2 * 1048576;
    page.Refresh();
    EXPECT_EQ(L"\x2014", Text(IDC_STATUS_DOWNLOAD));
    EXPECT_EQ(L"2 MB", Text(IDC_STATUS_UPLOAD));
    EXPECT_EQ(L"\x2014", Text(IDC_STATUS_GAUGE));
    host.reading.downloadKnown = 1;
    page.Refresh();
    EXPECT_EQ(L"0 MB", Text(IDC_STATUS_DOWNLOAD));
    EXPECT_EQ(L"0%", Text(IDC_STATUS_GAUGE));
}

TEST_F(StatusPageWindow, UsageMessageRefreshesAndResetShowsZeroAtOnce)
{
    host.reading.hasDevice = 1;
    host.reading.activationState = 3;
    host.reading.downloadKnown = 1;
    host.reading.uploadKnown = 1;
    Create();
    EXPECT_EQ(L"0 MB", Text(IDC_STATUS_DOWNLOAD));
    host.reading.downloadBytes = 3 * 1048576;
    SendMessageW(page.Window(), MSG_USAGE_CHANGED, 0, 0);
    EXPECT_EQ(L"3 MB", Text(IDC_STATUS_DOWNLOAD));

    // A click on the link itself: the mouse reaches the control and its command the page.
    HWND link = GetDlgItem(page.Window(), IDC_STATUS_RESET_COUNTERS);
    RECT box;
    GetWindowRect(link, &box);
    EXPECT_EQ(HTCLIENT,
              SendMessageW(link, WM_NCHITTEST, 0, MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2)));
    // The pointer comes over the text, then the button goes down and up.
    ASSERT_TRUE(SetCursorPos(box.left + 3, (box.top + box.bottom) / 2));
    SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(3, (box.bottom - box.top) / 2));
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 2));
    EXPECT_EQ(0, host.resets) << "the press alone does nothing";
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 2));
    EXPECT_EQ(1, host.resets);
    EXPECT_EQ(L"0 MB", Text(IDC_STATUS_DOWNLOAD));
}

TEST_F(StatusPageWindow, LimitLevelSetsTheWarningLineWhichOutlivesRefreshes)
{
    host.reading.hasDevice = 1;
    Create();
    HWND page_ = page.Window();
    SendMessageW(page_, MSG_LIMIT_LEVEL, 1, 0);
    EXPECT_EQ(L"You've nearly reached your data limit!", Text(IDC_STATUS_WARNING));
    page.Refresh();
    EXPECT_EQ(L"You've nearly reached your data limit!", Text(IDC_STATUS_WARNING));
    SendMessageW(page_, MSG_LIMIT_LEVEL, 2, 0);
    EXPECT_EQ(L"You've reached your data limit!", Text(IDC_STATUS_WARNING));
    SendMessageW(page_, MSG_LIMIT_LEVEL, 7, 0);  // unknown level: nothing changes
    EXPECT_EQ(L"You've reached your data limit!", Text(IDC_STATUS_WARNING));
    SendMessageW(page_, MSG_LIMIT_LEVEL, 0, 0);
    EXPECT_EQ(L"", Text(IDC_STATUS_WARNING));
    EXPECT_EQ(nullptr, reinterpret_cast<HICON>(
                           SendDlgItemMessageW(page_, IDC_STATUS_WARNING_ICON, STM_GETIMAGE, IMAGE_ICON, 0)));
}

TEST_F(StatusPageWindow, WarningIconsComeWithTheirWarningAndAreKept)
{
    host.reading.hasDevice = 1;
    Create();
    HWND page_ = page.Window();
    auto shownIcon = [&] { return SendDlgItemMessageW(page_, IDC_STATUS_WARNING_ICON, STM_GETIMAGE, IMAGE_ICON, 0); };
    EXPECT_EQ(0, shownIcon()) << "no warning, no icon";
    SendMessageW(page_, MSG_LIMIT_LEVEL, 1, 0);
    LRESULT nearly = shownIcon();
    EXPECT_NE(0, nearly);
    SendMessageW(page_, MSG_LIMIT_LEVEL, 2, 0);
    LRESULT reached = shownIcon();
    EXPECT_NE(0, reached);
    EXPECT_NE(nearly, reached);
    // The same warning again shows the icon it showed before, not a new one.
    SendMessageW(page_, MSG_LIMIT_LEVEL, 1, 0);
    EXPECT_EQ(nearly, shownIcon());
    SendMessageW(page_, MSG_LIMIT_LEVEL, 0, 0);
    SendMessageW(page_, MSG_LIMIT_LEVEL, 2, 0);
    EXPECT_EQ(reached, shownIcon());
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(reached), &info)) << "a live icon";
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    EXPECT_EQ(16, bitmap.bmWidth) << "16 x 16 at 96 dots per inch";
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
}

// ---------------------------------------------------------------------------------------------
// The amount fields at the screen resolutions

const wchar_t CHILD_VARIABLE[] = L"VEROMARK_STATUSPAGE_CHILD";

DWORD ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<DWORD>(dpi);
}

// Runs the cases `filter` of this executable again in a process started at `dpi` dots per inch:
// Wine reads LogPixels when a process starts, so the setting is kept until the child ends (this
// folder has its lane to itself). The child's exit code (0: its cases passed), -1 when it did
// not run to its end.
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

// The extent of the control's text in the control's own font.
SIZE TextExtent(HWND control, const std::wstring& text)
{
    SIZE extent = {0, 0};
    HDC dc = GetDC(control);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return extent;
}

class AmountFields : public StatusPageWindow, public ::testing::WithParamInterface<DWORD>
{
};

TEST_P(AmountFields, ShowTheWholeFigureOfTheLargestCount)
{
    const DWORD dpi = GetParam();
    if (ScreenDpi() != dpi) {
        ASSERT_EQ(0u, GetEnvironmentVariableW(CHILD_VARIABLE, nullptr, 0))
            << "the child started at " << ScreenDpi() << " dpi";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        EXPECT_EQ(0, RunAtResolution(dpi, std::string(info->test_suite_name()) + "." + info->name()));
        return;
    }
    host.reading.hasDevice = 1;
    host.reading.downloadBytes = 0xFFFFFFFFFFFFFFFFULL;
    host.reading.uploadBytes = 0xFFFFFFFFFFFFFFFFULL;
    host.reading.downloadKnown = 1;
    host.reading.uploadKnown = 1;
    Create();
    RECT gauge;
    GetWindowRect(GetDlgItem(page.Window(), IDC_STATUS_GAUGE), &gauge);
    for (int id : {IDC_STATUS_DOWNLOAD, IDC_STATUS_UPLOAD}) {
        HWND field = GetDlgItem(page.Window(), id);
        std::wstring text = Text(id);
        ASSERT_EQ(L"17592186044415 MB", text);
        RECT client;
        GetClientRect(field, &client);
        EXPECT_LE(TextExtent(field, text).cx, client.right) << "field " << id << " at " << dpi << " dpi";
        RECT box;
        GetWindowRect(field, &box);
        EXPECT_LT(box.right, gauge.left) << "field " << id << " reaches the gauge at " << dpi << " dpi";
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, AmountFields, ::testing::Values(96u, 144u),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return std::to_string(info.param) + "dpi";
                         });

}  // namespace

namespace {

// What a screen reader reads of the gauge and the "Reset Counters" link (through WM_GETOBJECT, as
// AccessibleObjectFromWindow asks it), in each state of the counts, the limit and the device.
TEST_F(StatusPageWindow, ScreenReadersHearTheGaugeAsAProgressBarOfTheShareAndTheLinkAsALink)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    struct
    {
        int hasDevice, downloadKnown;
        DWORD limitType;
        bool hasValue;
        const wchar_t* value;
        bool shown, linkEnabled;
    } const cases[] = {
        {1, 1, 1, true, L"50%", true, true},     // the share of the limit
        {1, 0, 1, true, L"\x2014", true, true},  // a count not read yet: the dash, no figure
        {1, 1, 0, false, L"", false, true},      // unlimited: no gauge, no value
        {0, 0, 1, false, L"", false, false},     // no device and nothing read
        {0, 1, 2, true, L"50%", true, true},     // no device, the count read from the AT port
    };
    host.reading.downloadBytes = 2684354560ULL;
    host.reading.limit = 5;
    host.reading.limitUnit = 1;
    Create();
    for (const auto& c : cases) {
        host.reading.hasDevice = c.hasDevice;
        host.reading.downloadKnown = host.reading.uploadKnown = c.downloadKnown;
        host.reading.limitType = c.limitType;
        page.Refresh();
        testsupport::AccessibleReading gauge = testsupport::ReadAccessible(GetDlgItem(page.Window(), IDC_STATUS_GAUGE));
        EXPECT_EQ(S_OK, gauge.status);
        EXPECT_EQ(L"Data limit", gauge.name) << gauge;
        EXPECT_EQ(ROLE_SYSTEM_PROGRESSBAR, gauge.role) << gauge;
        EXPECT_EQ(c.hasValue, gauge.hasValue) << gauge;
        EXPECT_EQ(c.value, gauge.value) << gauge;
        EXPECT_EQ(!c.shown, (gauge.state & STATE_SYSTEM_INVISIBLE) != 0) << gauge;
        testsupport::AccessibleReading link = testsupport::ReadAccessible(
            GetDlgItem(page.Window(), IDC_STATUS_RESET_COUNTERS));
        EXPECT_EQ(L"Reset Counters", link.name) << link;
        EXPECT_EQ(ROLE_SYSTEM_LINK, link.role) << link;
        EXPECT_NE(0u, link.state & STATE_SYSTEM_LINKED) << link;
        EXPECT_EQ(!c.linkEnabled, (link.state & STATE_SYSTEM_UNAVAILABLE) != 0) << link;
    }
    CoUninitialize();
}

// Screen readers follow the gauge: a new share is a value change of its client object, the same
// share again none.
std::vector<HWND> valueChanges;
// A value change the test raises itself after the page's: the hook hears events in the order
// they were raised, so once it has heard this one it has heard the page's.
const LONG MARKER_CHILD = 0x5EED;
bool markerHeard = false;

void CALLBACK ValueChanged(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (event == EVENT_OBJECT_VALUECHANGE && object == OBJID_CLIENT && child == CHILDID_SELF)
        valueChanges.push_back(window);
    if (event == EVENT_OBJECT_VALUECHANGE && object == OBJID_CLIENT && child == MARKER_CHILD)
        markerHeard = true;
}

TEST_F(StatusPageWindow, ANewShareTellsScreenReadersOfTheNewValue)
{
    host.reading.hasDevice = 1;
    host.reading.downloadKnown = host.reading.uploadKnown = 1;
    host.reading.downloadBytes = 2684354560ULL;
    host.reading.limitType = 1;
    host.reading.limit = 5;
    Create();
    HWND gauge = GetDlgItem(page.Window(), IDC_STATUS_GAUGE);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, &ValueChanged,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(nullptr, hook);
    auto changesAfter = [&](ULONGLONG download) {
        valueChanges.clear();
        markerHeard = false;
        host.reading.downloadBytes = download;
        page.Refresh();
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, parent, OBJID_CLIENT, MARKER_CHILD);
        EXPECT_TRUE(testsupport::WaitUntil([] { return markerHeard; }, 5000));
        size_t count = 0;
        for (HWND window : valueChanges)
            count += window == gauge ? 1 : 0;
        return count;
    };
    EXPECT_EQ(1u, changesAfter(3221225472ULL));  // 60 %
    EXPECT_EQ(0u, changesAfter(3221225472ULL));
    EXPECT_EQ(1u, changesAfter(2684354560ULL));  // 50 %
    UnhookWinEvent(hook);
}

// The gauge sits on the page's own background: the page's grey in the classic look (no themed
// brush), the themed page's white otherwise. Each picture is kept.
TEST_F(StatusPageWindow, GaugeDrawsOnThePageBackgroundInTheClassicAndTheThemedLook)
{
    SolidBrush white;
    white.Create(RGB(255, 255, 255));
    struct
    {
        SolidBrush* brush;
        const wchar_t* picture;
    } const looks[] = {{nullptr, L"status-gauge-classic"}, {&white, L"status-gauge-themed"}};
    host.reading.hasDevice = 1;
    host.reading.downloadKnown = host.reading.uploadKnown = 1;
    host.reading.downloadBytes = 2684354560ULL;
    host.reading.limitType = 1;
    host.reading.limit = 5;
    for (const auto& look : looks) {
        host.pageBrush = look.brush;
        Create();
        ShowWindow(page.Window(), SW_SHOWNOACTIVATE);
        RedrawWindow(page.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_FALSE(testsupport::SaveSettledScreenshot(parent, look.picture).empty());
        // The page beside the gauge, left of it and above the warning line.
        COLORREF pageColor = testsupport::ClientPixel(page.Window(), 3, 3);
        HWND gauge = GetDlgItem(page.Window(), IDC_STATUS_GAUGE);
        RECT area;
        GetClientRect(gauge, &area);
        int white = 0, pageCorners = 0;
        for (int y = 0; y < area.bottom; y += 2)
            for (int x = 0; x < area.right; x += 2)
                white += testsupport::ClientPixel(gauge, x, y) == RGB(255, 255, 255) ? 1 : 0;
        for (POINT corner :
             {POINT{1, 1}, POINT{area.right - 2, 1}, POINT{1, area.bottom - 2}, POINT{area.right - 2, area.bottom - 2}})
            pageCorners += testsupport::ClientPixel(gauge, corner.x, corner.y) == pageColor ? 1 : 0;
        EXPECT_EQ(4, pageCorners) << testing::PrintToString(std::wstring(look.picture)) << " page 0x" << std::hex
                                  << pageColor;
        if (!look.brush) {
            EXPECT_NE(RGB(255, 255, 255), pageColor) << "the classic page is grey";
            EXPECT_EQ(0, white) << "no white box on the grey page";
        } else {
            EXPECT_EQ(RGB(255, 255, 255), pageColor);
            EXPECT_GT(white, 100);
        }
        DestroyWindow(page.Window());
    }
}

}  // namespace
