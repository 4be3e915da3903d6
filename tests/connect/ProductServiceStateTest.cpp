// The running program with the Mobile Broadband service stopped or missing: the Status page says
// so in plain words, and shows the modem again once the service is back.
#include <gtest/gtest.h>

#include "ProductWindow.h"
#include "support/Pixels.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <string>

using testsupport::ScenarioFile;
using namespace producttest;

namespace {

TEST(ProductServiceState, TheStatusPageTellsAStoppedOrMissingServiceFromNoModem)
{
    struct
    {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
        const wchar_t* line;
    } const cases[] = {
        {L"Service", L"Stopped", L"MbnInterfaceManager,MbnConnectionManager,MbnConnectionProfileManager",
         L"The Mobile Broadband service is not running."},
        {L"Fail", L"*", L"0x800706BA", L"The Mobile Broadband service is not running."},
        {L"Service", L"Unavailable", L"MbnInterfaceManager,MbnConnectionManager,MbnConnectionProfileManager",
         L"This Windows has no Mobile Broadband service."},
    };
    ScenarioFile scenario(L"product-service-state");
    scenario.AddHomeNetworkModem();
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    int picture = 0;
    for (const auto& c : cases) {
        scenario.Set(c.section, c.key, c.value);
        PostMessageW(program.Window(), WM_TIMER, 1, 0);
        EXPECT_TRUE(program.Shows(c.line, 5000)) << testing::PrintToString(program.Line());
        if (picture++ == 0) {
            EXPECT_FALSE(testsupport::SaveSettledScreenshot(program.Window(), L"service-stopped").empty());
        }
        // The service is back: the modem shows again.
        scenario.Set(c.section, c.key, L"");
        PostMessageW(program.Window(), WM_TIMER, 1, 0);
        EXPECT_TRUE(program.Shows(L"Disconnected, Home Network", 5000)) << testing::PrintToString(program.Line());
    }
    // No modem in a running service stays what it was.
    scenario.Remove(L"Modem1");
    EXPECT_TRUE(program.Shows(L"No device detected...", 5000)) << testing::PrintToString(program.Line());
}

}  // namespace
