// The fault tables once, against the main window in this process: every row of the service's
// table (the window shows what the service says, connects again once the fault has gone), and
// modem faults that leave nothing usable on the line with a counter reset asked for during each
// (the reset waits for a modem that answers, and is not lost). tools/soak runs the whole of both
// tables, paired.
#include <gtest/gtest.h>

#include "app/MainDialog.h"
#include "core/SettingNames.h"
#include "faults/FaultRound.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

#include <string>

namespace {


std::string Joined(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& problem : problems)
        text += problem + "\n";
    return text;
}

class FaultTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.overridden);
        // The last good values the faults must leave alone.
        user.SetDword(L"DataLimitType", 1);
        user.SetDword(L"DataLimitResetDate", 5);
        user.SetDword(L"DataLimit", 5);
        user.SetDword(L"DataLimitUnit", 1);
        user.SetDword(L"DataLimitLastTick", 0);
        faults::WriteModem(scenario);
        ASSERT_TRUE(modem.Start(150000000, 2100000000));
        ASSERT_TRUE(modem.SetTransfer(100, 5000));
        product = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, product);
        dialog.SetClickClock(faults::NextClickTime);
        ASSERT_TRUE(dialog.CreateModeless(product, IDD_MAIN, 0, nullptr));
        ASSERT_NE(nullptr, dialog.Controller().SelectedDevice());
        dialog.Refresh();
        faults::Pump();
    }
    void TearDown() override
    {
        if (dialog.Window())
            dialog.Close(0);
        faults::Pump();
        if (product)
            FreeLibrary(product);
    }
    void CloseAndCheck()
    {
        EXPECT_EQ(1u, user.GetDword(L"DataLimitType"));
        EXPECT_EQ(5u, user.GetDword(L"DataLimitResetDate"));
        EXPECT_EQ(5u, user.GetDword(L"DataLimit"));
        EXPECT_EQ(1u, user.GetDword(L"DataLimitUnit"));
        EXPECT_EQ(0u, user.GetDword(L"DataLimitLastTick"));
        dialog.Close(0);
        faults::Pump();
        // Closed cleanly: nothing of the service kept.
        EXPECT_TRUE(testsupport::WaitUntil([] { return testsupport::StandInLiveObjects() == 0; }, 5000))
            << testsupport::StandInLiveObjects();
        EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
    }

    testsupport::RedirectedUserKey user{L"FaultTable"};
    testsupport::ScenarioFile scenario{L"faults"};
    testsupport::SimulatedModem modem;
    HMODULE product = nullptr;
    MainDialog dialog;
};

TEST_F(FaultTable, EveryServiceFaultShowsWhatTheServiceSaysAndTheModemConnectsAfter)
{
    faults::FaultRun run(dialog, scenario, modem);
    ASSERT_TRUE(run.Begin());
    run.RunServiceRows();
    EXPECT_TRUE(run.Problems().empty()) << Joined(run.Problems());
    CloseAndCheck();
}

TEST_F(FaultTable, ResetDuringAModemFaultWaitsForTheModemAndIsNotLost)
{
    faults::FaultRun run(dialog, scenario, modem);
    ASSERT_TRUE(run.Begin());
    // Of the table's rows with a reset, one of each kind of line: nothing at all, noise, no port,
    // and a modem that refuses the reset.
    std::vector<faults::ModemFault> rows;
    for (const faults::ModemFault& fault : faults::ModemFaults())
        if (fault.resetDuring && (wcscmp(fault.mode, L"silent") == 0 || wcscmp(fault.mode, L"garbage") == 0 ||
                                  wcscmp(fault.mode, L"busy") == 0 || wcscmp(fault.mode, L"refusereset") == 0))
            rows.push_back(fault);
    ASSERT_EQ(4u, rows.size());
    run.RunModemRows(rows);
    EXPECT_TRUE(run.Problems().empty()) << Joined(run.Problems());
    CloseAndCheck();
}

}  // namespace
