// The user's stories with the modem, run end to end on the real program from outside as a user
// would, with a screenshot of each step under <build>\screenshots\story-*.png: the first start
// without a modem, plugging it in, connecting and disconnecting, and a modem without its SIM.
#include <gtest/gtest.h>

#include "connect/ConnectModem.h"
#include "connect/ProductWindow.h"
#include "support/Pixels.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <string>

using testsupport::ScenarioFile;
using testsupport::WaitUntil;
using namespace producttest;
using namespace connecttest;

namespace {

void Screenshot(const RunningProgram& program, const wchar_t* name)
{
    EXPECT_FALSE(testsupport::SaveSettledScreenshot(program.Window(), name).empty())
        << testing::PrintToString(std::wstring(name));
}

TEST(UserStory, FirstStartWithoutAModemThenPlugItInConnectAndDisconnect)
{
    ScenarioFile scenario(L"story");
    scenario.Set(L"Service", L"Note", L"no modem yet");
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"No device detected..."));
    Screenshot(program, L"story-1-first-start-without-modem");

    // The modem is plugged in: it shows within about a second.
    WriteModem(scenario, 100, L"2000", L"1000");
    scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    ASSERT_TRUE(program.Shows(L"Disconnected, Home Network", 2500)) << testing::PrintToString(program.Line());
    EXPECT_EQ(L"Veromark Mobile", testsupport::ControlText(program.StatusPage(), IDC_STATUS_CARRIER));
    EXPECT_EQ(IMSI, testsupport::ControlText(program.StatusPage(), IDC_STATUS_IMSI));
    Screenshot(program, L"story-2-modem-plugged-in");

    program.ClickConnection();
    ASSERT_TRUE(program.Shows(L"Connecting, Home Network", 3000)) << testing::PrintToString(program.Line());
    Screenshot(program, L"story-3-connecting");
    ASSERT_TRUE(program.Shows(L"Connected, Home Network", 5000)) << testing::PrintToString(program.Line());
    EXPECT_EQ(IccidProfileName(), scenario.Get(MODEM, L"ConnectedProfile"));
    Screenshot(program, L"story-4-connected");

    // Time that must pass in the program: the button takes no second click within a second.
    WaitUntil([] { return false; }, 1100);
    program.ClickConnection();
    ASSERT_TRUE(program.Shows(L"Disconnected, Home Network", 5000)) << testing::PrintToString(program.Line());
    EXPECT_EQ(3, scenario.GetInt(MODEM, L"ActivationState", -1));
    Screenshot(program, L"story-5-disconnected");

    // Pulled out again: the window says so at once.
    scenario.Remove(MODEM);
    ASSERT_TRUE(program.Shows(L"No device detected...", 1500)) << testing::PrintToString(program.Line());
}

TEST(UserStory, AModemWithoutItsSimSaysSoAndAConnectSaysWhyItFailed)
{
    ScenarioFile scenario(L"story-no-sim");
    WriteModem(scenario, 100, L"300", L"300");
    scenario.Set(MODEM, L"ReadyState", 2);
    scenario.Set(MODEM, L"RegisterState", 0);
    scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, No SIM"));
    Screenshot(program, L"story-6-no-sim");

    // The button offers no connect; a click says that the SIM is the reason, not the network,
    // and asks the service for nothing.
    program.ClickConnection();
    std::wstring lineMeanwhile;
    std::wstring text = program.AnswerMessage(lineMeanwhile, L"story-7-no-sim-connect-refused");
    EXPECT_EQ(L"Can't connect. The SIM can't be used (No SIM)...", text);
    EXPECT_EQ(L"Disconnected, No SIM", lineMeanwhile);
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastConnectProfile"));
}

}  // namespace
