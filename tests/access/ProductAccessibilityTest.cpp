// The running program as a screen reader reads it from another process: the connection button,
// the signal picture, the usage gauge and the links, with AccessibleObjectFromWindow, in each
// state the stand-in and the simulated modem can put the program in.
#include <gtest/gtest.h>

#include <oleacc.h>

#include "connect/ProductWindow.h"
#include "stories/Story.h"
#include "support/AccessibleReading.h"
#include "support/ScenarioFile.h"
#include "support/SimulatedModem.h"
#include "support/WineApp.h"

#include <string>
#include <vector>

using testsupport::AccessibleReading;
using testsupport::ReadAccessible;
using testsupport::ScenarioFile;
using namespace producttest;

namespace {

const wchar_t MODEM[] = L"Modem1";
const unsigned long long MIB = 1048576ULL;

class ComThread
{
public:
    ComThread() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComThread() { CoUninitialize(); }
};

// What the reader should hear of a control.
struct Heard
{
    const wchar_t* name;
    LONG role;
    bool unavailable;
};

::testing::AssertionResult Hears(HWND control, const Heard& expected, DWORD withinMs = 8000)
{
    AccessibleReading reading;
    bool same = testsupport::WaitUntil(
        [&] {
            reading = ReadAccessible(control);
            return reading.status == S_OK && reading.name == expected.name && reading.role == expected.role &&
                   ((reading.state & STATE_SYSTEM_UNAVAILABLE) != 0) == expected.unavailable;
        },
        withinMs);
    if (same)
        return ::testing::AssertionSuccess();
    std::string name;
    for (const wchar_t* c = expected.name; *c; ++c)
        name += *c < 0x7F ? static_cast<char>(*c) : '?';
    return ::testing::AssertionFailure() << "heard " << reading << ", not \"" << name << "\" role 0x" << std::hex
                                         << expected.role << (expected.unavailable ? " unavailable" : "");
}

// The events the program raises for its controls' client objects, as a screen reader hooks them.
struct RaisedEvent
{
    DWORD event;
    HWND window;
};
std::vector<RaisedEvent> raised;

void CALLBACK Raised(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (object == OBJID_CLIENT && child == CHILDID_SELF)
        raised.push_back({event, window});
}

bool WasRaised(DWORD event, HWND window)
{
    return testsupport::WaitUntil(
        [&] {
            for (const RaisedEvent& e : raised)
                if (e.event == event && e.window == window)
                    return true;
            return false;
        },
        3000);
}

// The program reads the modem again now, as at its timer.
void RefreshNow(HWND window) { PostMessageW(window, WM_TIMER, 1, 0); }

TEST(ProductAccessibility, ConnectionButtonAndSignalPictureInEveryState)
{
    ComThread com;
    storytest::KeptSettings settings;
    ScenarioFile scenario(L"product-access");
    scenario.AddHomeNetworkModem();
    scenario.Set(MODEM, L"ConnectDelayMs", L"never");
    scenario.Set(MODEM, L"DisconnectDelayMs", L"never");
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    HWND button = GetDlgItem(program.Window(), IDC_CONNECTION_BUTTON);
    HWND signal = GetDlgItem(program.Window(), IDC_SIGNAL_PICTURE);

    // The picture's level is min(5, floor(S x 6 / 14)) of the service's strength S.
    struct
    {
        long strength;
        const wchar_t* name;
    } const levels[] = {
        {0, L"Signal strength 0 of 5"},  {3, L"Signal strength 1 of 5"},  {5, L"Signal strength 2 of 5"},
        {7, L"Signal strength 3 of 5"},  {10, L"Signal strength 4 of 5"}, {12, L"Signal strength 5 of 5"},
        {31, L"Signal strength 5 of 5"}, {22, L"Signal strength 5 of 5"},
    };
    for (const auto& level : levels) {
        scenario.Set(MODEM, L"Signal", level.strength);
        RefreshNow(program.Window());
        EXPECT_TRUE(Hears(signal, {level.name, ROLE_SYSTEM_GRAPHIC, false})) << level.strength;
    }

    // The button is named by what a click does now; while that is nothing, it is unavailable.
    struct
    {
        const wchar_t* key;
        long value;
        Heard button;
    } const states[] = {
        {L"ActivationState", 3, {L"Connect", ROLE_SYSTEM_PUSHBUTTON, false}},
        {L"ActivationState", 1, {L"Disconnect", ROLE_SYSTEM_PUSHBUTTON, false}},
        {L"ActivationState", 4, {L"Disconnecting\x2026", ROLE_SYSTEM_PUSHBUTTON, true}},
        {L"ActivationState", 2, {L"Connecting\x2026", ROLE_SYSTEM_PUSHBUTTON, true}},
        {L"ActivationState", 3, {L"Connect", ROLE_SYSTEM_PUSHBUTTON, false}},
        {L"ReadyState", 3, {L"Connect", ROLE_SYSTEM_PUSHBUTTON, true}},  // a bad SIM: no connect offered
        {L"ReadyState", 1, {L"Connect", ROLE_SYSTEM_PUSHBUTTON, false}},
    };
    // Screen readers are told of each change: a new name, or the same name now (un)available.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, &Raised,
                                         program.Id(), 0, WINEVENT_OUTOFCONTEXT);
    EXPECT_NE(nullptr, hook);
    Heard before = {L"Connect", ROLE_SYSTEM_PUSHBUTTON, false};
    for (const auto& state : states) {
        raised.clear();
        scenario.Set(MODEM, state.key, state.value);
        RefreshNow(program.Window());
        EXPECT_TRUE(Hears(button, state.button))
            << testing::PrintToString(std::wstring(state.key)) << "=" << state.value;
        if (wcscmp(before.name, state.button.name) != 0) {
            EXPECT_TRUE(WasRaised(EVENT_OBJECT_NAMECHANGE, button)) << state.value;
        } else if (before.unavailable != state.button.unavailable) {
            EXPECT_TRUE(WasRaised(EVENT_OBJECT_STATECHANGE, button)) << state.value;
        }
        before = state.button;
    }
    if (hook)
        UnhookWinEvent(hook);

    // The modem pulled out.
    scenario.Remove(MODEM);
    ASSERT_TRUE(program.Shows(L"No device detected...", 5000)) << testing::PrintToString(program.Line());
    EXPECT_TRUE(Hears(button, {L"Connect", ROLE_SYSTEM_PUSHBUTTON, true}));
    EXPECT_TRUE(Hears(signal, {L"No modem", ROLE_SYSTEM_GRAPHIC, false}));
    storytest::Screenshot(program.Window(), L"access-no-modem");
}

TEST(ProductAccessibility, GaugeIsAProgressBarOfTheShareAndTheLinksAreLinks)
{
    ComThread com;
    storytest::KeptSettings settings;
    storytest::KeptSettings::SetNumber(L"DataLimitType", 1);
    storytest::KeptSettings::SetNumber(L"DataLimit", 5);
    storytest::KeptSettings::SetNumber(L"DataLimitUnit", 1);
    ScenarioFile scenario(L"product-access-gauge");
    scenario.AddHomeNetworkModem();
    testsupport::SimulatedModem modem;
    // 42 % of 5 GB downloaded.
    ASSERT_TRUE(modem.Start(3 * MIB, 2160 * MIB));
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    HWND page = program.StatusPage();
    HWND gauge = GetDlgItem(page, IDC_STATUS_GAUGE);
    AccessibleReading reading;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            reading = ReadAccessible(gauge);
            return reading.value == L"42%";
        },
        10000))
        << reading;
    EXPECT_EQ(L"Data limit", reading.name);
    EXPECT_EQ(ROLE_SYSTEM_PROGRESSBAR, reading.role);
    EXPECT_EQ(0u, reading.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) << reading;

    struct
    {
        HWND control;
        const wchar_t* name;
    } const links[] = {
        {GetDlgItem(page, IDC_STATUS_RESET_COUNTERS), L"Reset Counters"},
        {GetDlgItem(program.Window(), IDC_VENDOR_LINK), L"www.veromark.example"},
    };
    for (const auto& link : links) {
        reading = ReadAccessible(link.control);
        EXPECT_EQ(link.name, reading.name) << reading;
        EXPECT_EQ(ROLE_SYSTEM_LINK, reading.role) << reading;
        EXPECT_NE(0u, reading.state & STATE_SYSTEM_LINKED) << reading;
        EXPECT_EQ(0u, reading.state & STATE_SYSTEM_UNAVAILABLE) << reading;
    }
}

}  // namespace
