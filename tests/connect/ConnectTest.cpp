// The connection button's action against the Mobile Broadband stand-in: the profile choice, the
// states in which it does nothing, the locked SIM, disconnecting, profile saving, and the
// once-per-second guard of the main window.
#include <gtest/gtest.h>

#include "ConnectModem.h"
#include "app/MainDialog.h"
#include "app/ModemController.h"
#include "core/SettingsStore.h"
#include "mbn/MbnPin.h"
#include "mbn/MbnProfiles.h"
#include "support/ScenarioFile.h"
#include "support/TestWindows.h"
#include "support/WineApp.h"

#include <string>
#include <vector>

using testsupport::MinimalProfile;
using testsupport::ScenarioFile;

namespace {

using namespace connecttest;

void WriteModem(const ScenarioFile& scenario) { connecttest::WriteModem(scenario, 100, L"never", L"never"); }

class FixedPin : public PinPrompt
{
public:
    FixedPin(const wchar_t* text, int confirm) : text(text), confirm(confirm), asked(0) {}
    int AskPin(WString& pin) override
    {
        ++asked;
        pin = text;
        return confirm;
    }
    void SetPinLimits(ULONG attemptsLeft, ULONG, ULONG) override { shownAttempts = attemptsLeft; }
    UnblockOutcome UnblockSim(const wchar_t* interfaceId) override
    {
        ++unblocks;
        unblockedInterface = interfaceId;
        if (unblockOutcome == UNBLOCK_DONE && scenario)
            scenario->Set(MODEM, L"ReadyState", 1);
        return unblockOutcome;
    }
    void ShowBusy(int busy) override
    {
        busyDepth += busy ? 1 : -1;
        if (busy)
            ++busySpells;
    }
    const wchar_t* text;
    int confirm;
    int asked;
    ULONG shownAttempts = 0;
    int unblocks = 0;
    std::wstring unblockedInterface;
    UnblockOutcome unblockOutcome = UNBLOCK_CANCELLED;
    ScenarioFile* scenario = nullptr;  // where a successful unblock makes the SIM ready
    int busyDepth = 0;
    int busySpells = 0;
};

class ConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        WriteModem(scenario);
        // Settings of this test only, not the program's own key.
        swprintf(keyPath, 128, L"Software\\VeromarkNetwork\\ConnectTest-%lu-%lu", GetCurrentProcessId(),
                 GetTickCount());
        settings.Open(HKEY_CURRENT_USER, keyPath);
    }
    void TearDown() override
    {
        controller.Manager().Clear();
        RegDeleteKeyW(HKEY_CURRENT_USER, keyPath);
        CoUninitialize();
    }
    void Select()
    {
        controller.SelectDevice();
        ASSERT_NE(nullptr, controller.SelectedDevice());
    }
    std::wstring LastConnect() { return scenario.Get(MODEM, L"LastConnectProfile"); }
    long State() { return scenario.GetInt(MODEM, L"ActivationState", -1); }

    ScenarioFile scenario{L"connect"};
    wchar_t keyPath[128] = {};
    SettingsStore settings;
    ModemController controller;
};

// The profiles the service lists and the connection's state, and the profile the button asks
// for: the modem's fixed provisioned one wins, else the one named after the SIM.
TEST_F(ConnectTest, TheModemsOwnProfileIsAskedFor)
{
    const std::wstring FIXED = L"!!##VZJYHzfifHlxibmmdhbcNvuqfszPbutwcaqXppkddy##YUQBTPVGEBYTSAPOGICU";
    const struct
    {
        const char* name;
        std::vector<std::wstring> profiles;
        long activationState;
        std::wstring asked;
    } cases[] = {
        {"the fixed provisioned profile wins over the SIM's", {IccidProfileName(), FIXED}, 3, FIXED},
        {"without the fixed one the SIM's profile", {L"My Profile", IccidProfileName()}, 3, IccidProfileName()},
        {"a state the service does not tell counts as disconnected", {IccidProfileName()}, 0, IccidProfileName()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scenario.RemoveProfiles();
        int file = 0;
        for (const std::wstring& name : c.profiles) {
            wchar_t fileName[16];
            swprintf(fileName, 16, L"%03d.xml", ++file);
            scenario.AddProfile(fileName, MinimalProfile(L"<Name>" + name + L"</Name>", IMSI));
        }
        scenario.Set(MODEM, L"ActivationState", c.activationState);
        scenario.Set(MODEM, L"LastConnectProfile", L"");
        Select();
        controller.ForgetConnectionState();
        EXPECT_EQ(TOGGLE_CONNECT_REQUESTED, controller.ToggleConnection(settings, nullptr));
        EXPECT_EQ(c.asked, LastConnect());
        EXPECT_EQ(2, State()) << "activating";
    }
}

TEST_F(ConnectTest, TheUsersOwnProfileWithUseProfileAndAFailureForAnUnknownName)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    scenario.AddProfile(L"002.xml", MinimalProfile(L"<Name>Work &amp; Home</Name>", IMSI));
    settings.Write(SETTING_USE_PROFILE, 1);
    settings.Write(SETTING_PROFILE, L"Somebody Else's");
    Select();
    EXPECT_EQ(TOGGLE_CONNECT_FAILED, controller.ToggleConnection(settings, nullptr));
    EXPECT_EQ(CONNECT_FAILURE_OWN_PROFILE_MISSING, controller.LastConnectFailure().reason);
    EXPECT_STREQ(L"Somebody Else's", controller.LastConnectFailure().profileName);
    EXPECT_EQ(L"", LastConnect());
    EXPECT_EQ(3, State());

    settings.Write(SETTING_PROFILE, L"Work & Home");
    EXPECT_EQ(TOGGLE_CONNECT_REQUESTED, controller.ToggleConnection(settings, nullptr));
    EXPECT_EQ(L"Work & Home", LastConnect());
}

TEST_F(ConnectTest, WhileActivatingOrDeactivatingTheButtonDoesNothing)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    for (long state : {2L, 4L}) {
        SCOPED_TRACE(state);
        scenario.Set(MODEM, L"ActivationState", state);
        Select();
        controller.ForgetConnectionState();
        EXPECT_EQ(TOGGLE_NOTHING, controller.ToggleConnection(settings, nullptr));
        EXPECT_EQ(state, State());
        EXPECT_EQ(L"", LastConnect());
    }
}

// Each way a connect cannot even be asked for, with the reason and the service's answer it leaves.
TEST_F(ConnectTest, AConnectThatCannotBeAskedForSaysWhy)
{
    struct Case
    {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
        bool withProfile;
        ConnectFailureReason reason;
        HRESULT status;
    };
    const Case cases[] = {
        {MODEM, L"Imsi", IMSI, false, CONNECT_FAILURE_MODEM_PROFILE_MISSING, S_OK},
        {L"Service", L"Unavailable", L"MbnConnectionProfileManager", true, CONNECT_FAILURE_NO_PROFILES, S_OK},
        {L"Service", L"Unavailable", L"MbnConnectionManager", true, CONNECT_FAILURE_NO_SERVICE, S_OK},
        {MODEM, L"Fail.IMbnConnection.Connect", L"E_ACCESSDENIED", true, CONNECT_FAILURE_REFUSED, E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key) + L"=" + c.value));
        ScenarioFile own(L"connect-failure");
        WriteModem(own);
        own.Set(c.section, c.key, c.value);
        if (c.withProfile)
            own.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
        Select();
        controller.ForgetConnectionState();
        EXPECT_EQ(TOGGLE_CONNECT_FAILED, controller.ToggleConnection(settings, nullptr));
        EXPECT_EQ(c.reason, controller.LastConnectFailure().reason);
        EXPECT_EQ(c.status, controller.LastConnectFailure().status);
        EXPECT_EQ(L"", own.Get(MODEM, L"LastConnectProfile"));
        EXPECT_EQ(3, own.GetInt(MODEM, L"ActivationState", -1));
    }
}

// The connection sink's messages to a window: the network refusing this program's request comes
// back as a failed completion; a state changed from outside asks for a refresh.
TEST_F(ConnectTest, TheSinkPostsTheCompletionAndOutsideStateChanges)
{
    const UINT STATE_MESSAGE = WM_APP + 7;
    const UINT COMPLETE_MESSAGE = WM_APP + 8;
    testsupport::MessageWindow window;
    HWND target = window.Window();
    ASSERT_NE(nullptr, target);
    // The thread's other messages are dispatched while it waits, but never the sink's: a message
    // dispatched to the window would be gone before the wait looks for it.
    std::vector<MSG> arrived;
    auto pump = [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == target && (msg.message == STATE_MESSAGE || msg.message == COMPLETE_MESSAGE))
                arrived.push_back(msg);
            else {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    };
    auto waitFor = [&](UINT message, MSG& got) {
        DWORD start = GetTickCount();
        for (;;) {
            pump();
            for (auto it = arrived.begin(); it != arrived.end(); ++it)
                if (it->message == message) {
                    got = *it;
                    arrived.erase(it);
                    return true;
                }
            if (GetTickCount() - start >= 5000)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    };
    auto drain = [&] {
        pump();
        arrived.clear();
    };
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    scenario.Set(MODEM, L"ConnectDelayMs", 200);
    scenario.Set(MODEM, L"ConnectOutcome", L"refuse");
    scenario.Set(MODEM, L"ConnectFailStatus", L"0x800704C9");  // HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED)
    controller.Manager().SetConnectionEventTarget(ConnectionEventTarget{target, STATE_MESSAGE, COMPLETE_MESSAGE});
    controller.Manager().SubscribeConnectionEvents();
    ASSERT_TRUE(controller.Manager().IsSubscribed());
    Select();

    ASSERT_EQ(TOGGLE_CONNECT_REQUESTED, controller.ToggleConnection(settings, nullptr));
    MSG completion;
    ASSERT_TRUE(waitFor(COMPLETE_MESSAGE, completion));
    EXPECT_EQ(3, State());  // the state is back before the completion is told
    // Somebody else's request is not this program's failure.
    EXPECT_EQ(0, controller.TakeConnectCompletion(static_cast<ULONG>(completion.wParam) + 1, E_FAIL));
    EXPECT_EQ(1, controller.TakeConnectCompletion(static_cast<ULONG>(completion.wParam),
                                                  static_cast<HRESULT>(completion.lParam)));
    EXPECT_EQ(CONNECT_FAILURE_NOT_CONNECTED, controller.LastConnectFailure().reason);
    EXPECT_EQ(static_cast<HRESULT>(0x800704C9), controller.LastConnectFailure().status);
    EXPECT_STREQ(IccidProfileName().c_str(), controller.LastConnectFailure().profileName);
    // Answered once only.
    EXPECT_EQ(0, controller.TakeConnectCompletion(static_cast<ULONG>(completion.wParam),
                                                  static_cast<HRESULT>(completion.lParam)));

    // Another program connects: the file changes from outside, the sink asks for a refresh. What
    // the refused connect itself still told goes first: once the stand-in's watch has looked at
    // the file after a write here, everything it had to tell is posted.
    scenario.Set(L"Service", L"Note", L"refused connect told");
    ASSERT_TRUE(scenario.WaitForTheWatch(5000));
    drain();
    scenario.Set(MODEM, L"ActivationState", 1);
    MSG change;
    EXPECT_TRUE(waitFor(STATE_MESSAGE, change));
    drain();
    scenario.Set(MODEM, L"ActivationState", 3);
    EXPECT_TRUE(waitFor(STATE_MESSAGE, change));

    controller.Manager().UnsubscribeConnectionEvents();
}

TEST_F(ConnectTest, AnActivatedConnectionIsDisconnected)
{
    scenario.Set(MODEM, L"ActivationState", 1);
    Select();
    EXPECT_EQ(TOGGLE_DISCONNECT_REQUESTED, controller.ToggleConnection(settings, nullptr));
    EXPECT_EQ(4, State());
    EXPECT_EQ(4u, controller.GetConnectionState());  // asked again right after the request
}

TEST_F(ConnectTest, NoDeviceOrNoConnectionObjectDoesNothing)
{
    scenario.Set(MODEM, L"Manufacturer", L"Another Vendor");
    controller.SelectDevice();
    EXPECT_EQ(nullptr, controller.SelectedDevice());
    EXPECT_EQ(TOGGLE_NOTHING, controller.ToggleConnection(settings, nullptr));
    EXPECT_EQ(0, controller.SaveProfile(L"P", BuildProfileXml(L"P", L"a", L"", L"", L"NONE", IMSI)));

    scenario.Set(MODEM, L"Manufacturer", L"qualcomm incorporated");
    scenario.Set(MODEM, L"Missing", L"IMbnConnection");
    Select();
    EXPECT_EQ(TOGGLE_NOTHING, controller.ToggleConnection(settings, nullptr));
}

TEST_F(ConnectTest, ALockedSimNeedsItsPinBeforeConnecting)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    scenario.Set(MODEM, L"ReadyState", 6);
    Select();

    // No prompt, or a cancelled one: nothing.
    EXPECT_EQ(TOGGLE_NOTHING, controller.ToggleConnection(settings, nullptr));
    FixedPin cancelled(L"1234", 0);
    EXPECT_EQ(TOGGLE_NOTHING, controller.ToggleConnection(settings, &cancelled));
    EXPECT_EQ(1, cancelled.asked);
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));

    // A wrong PIN: rejected, no connect.
    FixedPin wrong(L"9999", 1);
    EXPECT_EQ(TOGGLE_PIN_REJECTED, controller.ToggleConnection(settings, &wrong));
    EXPECT_EQ(L"Enter 9999 failed", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(L"", LastConnect());
    EXPECT_EQ(3, State());

    // The right one: entered, then connected.
    FixedPin right(L"1234", 1);
    EXPECT_EQ(TOGGLE_CONNECT_REQUESTED, controller.ToggleConnection(settings, &right));
    EXPECT_EQ(L"Enter 1234 ok", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(IccidProfileName(), LastConnect());
}

TEST_F(ConnectTest, APinThatTheServiceNeverAnswersEndsTheSequenceAfterTheControllersBound)
{
    EXPECT_EQ(PIN_COMPLETION_TIMEOUT_MS, controller.PinTimeout());  // the program's 10 s
    EXPECT_EQ(10000u, PIN_COMPLETION_TIMEOUT_MS);
    const DWORD BOUND_MS = 800;
    controller.SetPinTimeout(BOUND_MS);
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    scenario.Set(MODEM, L"ReadyState", 6);
    scenario.Set(MODEM, L"PinDelayMs", L"never");
    Select();
    FixedPin right(L"1234", 1);
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(TOGGLE_PIN_NO_ANSWER, controller.ToggleConnection(settings, &right)) << "not a wrong PIN";
    ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, BOUND_MS - 100);
    EXPECT_LT(waited, BOUND_MS + 5000);
    EXPECT_EQ(L"Enter 1234 pending", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(L"", LastConnect());
    // Each wait for the SIM showed the window busy, and every spell ended.
    EXPECT_GE(right.busySpells, 1);
    EXPECT_EQ(0, right.busyDepth);
}

TEST_F(ConnectTest, ABlockedSimIsUnblockedWithItsPukBeforeConnectingAndNeverAskedForItsPin)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    scenario.Set(MODEM, L"ReadyState", 7);
    Select();
    FixedPin cancelled(L"1234", 1);
    EXPECT_EQ(TOGGLE_NOTHING, controller.ToggleConnection(settings, &cancelled));
    EXPECT_EQ(1, cancelled.unblocks);
    EXPECT_EQ(0, cancelled.asked);
    EXPECT_EQ(L"", LastConnect());

    FixedPin unblocked(L"1234", 1);
    unblocked.unblockOutcome = UNBLOCK_DONE;
    unblocked.scenario = &scenario;
    EXPECT_EQ(TOGGLE_CONNECT_REQUESTED, controller.ToggleConnection(settings, &unblocked));
    EXPECT_EQ(1, unblocked.unblocks);
    EXPECT_EQ(0, unblocked.asked);
    EXPECT_EQ(std::wstring(controller.SelectedDevice()->interfaceId), unblocked.unblockedInterface);
    EXPECT_EQ(IccidProfileName(), LastConnect());
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));
}

TEST_F(ConnectTest, ASimThatCannotConnectIsNotAskedToAndNoPinIsSpent)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    for (int readyState : {2, 3, 4, 5, 8}) {
        scenario.Set(MODEM, L"ReadyState", readyState);
        Select();
        FixedPin prompt(L"1234", 1);
        EXPECT_EQ(TOGGLE_SIM_UNUSABLE, controller.ToggleConnection(settings, &prompt)) << readyState;
        EXPECT_EQ(0, prompt.asked) << readyState;
        EXPECT_EQ(0, prompt.unblocks) << readyState;
        EXPECT_EQ(L"", LastConnect()) << readyState;
        EXPECT_EQ(3, State()) << readyState;
    }
}

// The main window keeps refreshing while the PIN dialog is open; every refresh rebuilds the
// device records.
class RefreshingPin : public PinPrompt
{
public:
    RefreshingPin(ModemController& controller, ScenarioFile& scenario, const wchar_t* manufacturer)
        : controller(controller), scenario(scenario), manufacturer(manufacturer)
    {
    }
    int AskPin(WString& pin) override
    {
        scenario.Set(MODEM, L"Manufacturer", manufacturer);
        controller.SelectDevice();
        pin = L"1234";
        return 1;
    }
    ModemController& controller;
    ScenarioFile& scenario;
    const wchar_t* manufacturer;
};

TEST_F(ConnectTest, ARefreshWhileThePinIsAskedIsSurvived)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    scenario.Set(MODEM, L"ReadyState", 6);
    Select();

    // The modem is still there after the refresh: its new record is used.
    RefreshingPin kept(controller, scenario, L"QUALCOMM INCORPORATED");
    EXPECT_EQ(TOGGLE_CONNECT_REQUESTED, controller.ToggleConnection(settings, &kept));
    EXPECT_EQ(L"Enter 1234 ok", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(IccidProfileName(), LastConnect());

    // The modem went away meanwhile: nothing more is sent.
    scenario.Set(MODEM, L"ActivationState", 3);
    scenario.Set(MODEM, L"LastPinRequest", L"");
    scenario.Set(MODEM, L"LastConnectProfile", L"");
    controller.ForgetConnectionState();
    RefreshingPin gone(controller, scenario, L"Another Vendor");
    EXPECT_EQ(TOGGLE_NOTHING, controller.ToggleConnection(settings, &gone));
    EXPECT_EQ(nullptr, controller.SelectedDevice());
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(L"", LastConnect());
}

// The refresh during the prompt leaves another modem of the same maker selected: the PIN was
// asked for the first one, so neither gets it and nothing connects.
class SwitchingPin : public PinPrompt
{
public:
    SwitchingPin(ModemController& controller, ScenarioFile& scenario) : controller(controller), scenario(scenario) {}
    int AskPin(WString& pin) override
    {
        scenario.Set(MODEM, L"Manufacturer", L"Another Vendor");
        scenario.Set(L"Modem2", L"Manufacturer", L"QUALCOMM INCORPORATED");
        controller.SelectDevice();
        pin = L"1234";
        return 1;
    }
    ModemController& controller;
    ScenarioFile& scenario;
};

TEST_F(ConnectTest, APromptThatEndsWithAnotherModemSelectedEndsTheSequence)
{
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    scenario.Set(MODEM, L"ReadyState", 6);
    scenario.Set(L"Modem2", L"Manufacturer", L"Somebody");
    scenario.Set(L"Modem2", L"ReadyState", 6);
    scenario.Set(L"Modem2", L"IccId", ICCID);
    scenario.Set(L"Modem2", L"ActivationState", 3);
    Select();
    SwitchingPin switching(controller, scenario);
    EXPECT_EQ(TOGGLE_NOTHING, controller.ToggleConnection(settings, &switching));
    ASSERT_NE(nullptr, controller.SelectedDevice());
    EXPECT_STREQ(L"{Modem2}", controller.SelectedDevice()->interfaceId);
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(L"", scenario.Get(L"Modem2", L"LastPinRequest"));
    EXPECT_EQ(L"", scenario.Get(L"Modem2", L"LastConnectProfile"));
    EXPECT_EQ(L"", LastConnect());
}

TEST_F(ConnectTest, SavingCreatesOnceAndThenUpdates)
{
    Select();
    const wchar_t name[] = L"R&D <Lab>";
    ASSERT_EQ(1, controller.SaveProfile(name, BuildProfileXml(name, L"first", L"", L"", L"NONE", IMSI)));
    ASSERT_EQ(1, controller.SaveProfile(name, BuildProfileXml(name, L"second", L"u", L"p", L"PAP", IMSI)));
    EXPECT_EQ(1, scenario.ProfileCount());
    MbnProfileEntry* entry = controller.SelectedDevice()->profiles.FindProfile(name);
    ASSERT_NE(nullptr, entry);
    controller.SelectedDevice()->profiles.ListProfiles();
    entry = controller.SelectedDevice()->profiles.FindProfile(name);
    ASSERT_NE(nullptr, entry);
    EXPECT_NE(nullptr, wcsstr(entry->xml, L"<AccessString>second</AccessString>"));
}

TEST(ConnectionClick, AtMostOncePerSecond)
{
    struct
    {
        ULONGLONG now;
        int accepted;
        ULONGLONG lastAfter;
    } const steps[] = {
        {500, 0, 0},                                        // within a second of the start value 0
        {1001, 1, 1001}, {1500, 0, 1001}, {2001, 0, 1001},  // exactly 1000 ms later
        {2002, 1, 2002},                                    // 1001 ms later
        {2002, 0, 2002},
    };
    ULONGLONG last = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(step.accepted, AcceptConnectionClick(step.now, &last)) << step.now;
        EXPECT_EQ(step.lastAfter, last) << step.now;
    }
}

// PIN operations on their own.
class PinTest : public ConnectTest
{
protected:
    MbnDevice& Device() { return *controller.SelectedDevice(); }
};

TEST_F(PinTest, EnableWithTheRightPinThenTheModeReadsEnabled)
{
    scenario.Set(MODEM, L"PinMode", 2);
    Select();
    EXPECT_EQ(2u, GetPinMode(Device()));
    EXPECT_EQ(1, PinOperation(Device(), PIN_OPERATION_ENABLE, L"1234"));
    EXPECT_EQ(1u, GetPinMode(Device()));
    EXPECT_EQ(1, PinOperation(Device(), PIN_OPERATION_DISABLE, L"1234"));
    EXPECT_EQ(2u, GetPinMode(Device()));
    EXPECT_EQ(0, PinOperation(Device(), 3, L"1234"));  // not a kind
}

TEST_F(PinTest, AWrongPinFailsAfterTheCompletion)
{
    scenario.Set(MODEM, L"PinDelayMs", 300);
    Select();
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(0, PinOperation(Device(), PIN_OPERATION_ENABLE, L"4321"));
    EXPECT_GE(GetTickCount64() - start, 250u);  // it waited for the service's answer
    EXPECT_EQ(L"Enable 4321 failed", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(2u, GetPinMode(Device()));
}

TEST_F(PinTest, ARequestRefusedAtOnceFailsWithoutWaiting)
{
    scenario.Set(MODEM, L"PinDelayMs", L"never");
    Select();
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(0, PinOperation(Device(), PIN_OPERATION_ENTER, L"12"));  // too short
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));
}

TEST_F(PinTest, WithoutAnInterfaceTheModeCountsAsEnabled)
{
    scenario.Set(MODEM, L"PinMode", 2);
    Select();
    scenario.Set(MODEM, L"InterfaceId", L"{gone}");
    EXPECT_EQ(1u, GetPinMode(Device()));
    EXPECT_EQ(0, PinOperation(Device(), PIN_OPERATION_ENABLE, L"1234"));
}

TEST_F(PinTest, NoCompletionInTimeFailsAfterTheWaitAndALateOneTouchesNothing)
{
    // A short bound instead of the program's 10 s: the completion comes well after it, even when
    // a busy machine stretches the wait.
    const DWORD BOUND_MS = 1000;
    scenario.Set(MODEM, L"PinDelayMs", 3000);
    Select();
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(0, PinOperation(Device(), PIN_OPERATION_ENABLE, L"1234", BOUND_MS));
    ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, BOUND_MS - 100);
    EXPECT_LT(waited, 3000u);
    EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
    // The service completes later, successfully; the operation has already said 0 and its sink
    // is gone, so the completion reaches nobody.
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return scenario.Get(MODEM, L"LastPinRequest") == L"Enable 1234 ok"; }, 5000));
    EXPECT_EQ(1u, GetPinMode(Device()));
    // The next operation gets its own answer.
    scenario.Set(MODEM, L"PinDelayMs", 50);
    EXPECT_EQ(1, PinOperation(Device(), PIN_OPERATION_DISABLE, L"1234"));
}

TEST_F(PinTest, TheStateQueryAndEachAnswerTellTheAttemptsLeftAndThePukAfterTheLast)
{
    scenario.Set(MODEM, L"ReadyState", 6);
    scenario.Set(MODEM, L"PinDelayMs", 50);
    Select();
    std::wstring id(Device().interfaceId);
    MBN_PIN_INFO info = {};
    ASSERT_EQ(1, QueryPinState(id.c_str(), &info, 5000, PIN_WAIT_PLAIN));
    EXPECT_EQ(MBN_PIN_STATE_ENTER, info.pinState);
    EXPECT_EQ(3u, info.attemptsRemaining);
    ULONG minimum = 0, maximum = 0;
    GetPinLengths(id.c_str(), MBN_PIN_TYPE_PIN1, &minimum, &maximum);
    EXPECT_EQ(4u, minimum);
    EXPECT_EQ(8u, maximum);
    // Each wrong PIN's answer carries what is left; the third asks for the PUK.
    const struct
    {
        MBN_PIN_STATE state;
        ULONG attempts;
    } answers[] = {{MBN_PIN_STATE_ENTER, 2}, {MBN_PIN_STATE_ENTER, 1}, {MBN_PIN_STATE_UNBLOCK, 10}};
    for (const auto& expected : answers) {
        PinResult result = RunPinOperation(id.c_str(), PIN_OPERATION_ENTER, MBN_PIN_TYPE_PIN1, L"9999", nullptr, 5000,
                                           PIN_WAIT_PLAIN);
        EXPECT_EQ(PIN_OUTCOME_FAILED, result.outcome);
        ASSERT_EQ(1, result.answer.hasInfo);
        EXPECT_EQ(expected.state, result.answer.info.pinState);
        EXPECT_EQ(expected.attempts, result.answer.info.attemptsRemaining);
    }
    ASSERT_EQ(1, QueryPinState(id.c_str(), &info, 5000, PIN_WAIT_PLAIN));
    EXPECT_EQ(MBN_PIN_STATE_UNBLOCK, info.pinState);
    // The PUK with a new PIN makes the SIM ready; the new PIN is the SIM's.
    PinResult unblocked = RunPinOperation(id.c_str(), PIN_OPERATION_UNBLOCK, info.pinType, L"12345678", L"2468", 5000,
                                          PIN_WAIT_PLAIN);
    EXPECT_EQ(PIN_OUTCOME_DONE, unblocked.outcome);
    EXPECT_EQ(L"2468", scenario.Get(MODEM, L"Pin"));
    EXPECT_EQ(1, scenario.GetInt(MODEM, L"ReadyState", -1));
}

TEST_F(PinTest, ASilentSimIsNoAnswerNotAWrongPin)
{
    scenario.Set(MODEM, L"PinDelayMs", L"never");
    Select();
    std::wstring id(Device().interfaceId);
    PinResult result = RunPinOperation(id.c_str(), PIN_OPERATION_ENABLE, MBN_PIN_TYPE_PIN1, L"1234", nullptr, 300,
                                       PIN_WAIT_PLAIN);
    EXPECT_EQ(PIN_OUTCOME_NO_ANSWER, result.outcome);
    MBN_PIN_INFO info = {};
    EXPECT_EQ(0, QueryPinState(id.c_str(), &info, 300, PIN_WAIT_PLAIN));
    // Refused at once is a failure, not silence.
    EXPECT_EQ(PIN_OUTCOME_FAILED,
              RunPinOperation(id.c_str(), PIN_OPERATION_ENTER, MBN_PIN_TYPE_PIN1, L"12ab", nullptr, 300, PIN_WAIT_PLAIN)
                  .outcome);
    EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
}

}  // namespace
