// The user's story of a crash, on the real program: while it shows the modem, it fails; the
// "has stopped working" window follows, the user describes what happened and sends, and the
// report reaches the loopback report server; then the program ends. The pictures are kept under
// <build>\screenshots\story-crash-*.png.
#include <gtest/gtest.h>

#include "Story.h"
#include "connect/ProductWindow.h"
#include "crash/ProblemReportDialog.h"
#include "support/ScenarioFile.h"
#include "support/ReportServer.h"

#include <string>

using namespace storytest;
using testsupport::ControlText;
using testsupport::WaitUntil;

namespace {

// The problem report window of the process: its caption is the product name alone.
HWND WaitForProblemReport(DWORD processId, DWORD withinMs)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : testsupport::TopLevelWindowsOf(processId))
                if (IsWindowVisible(window) && testsupport::WindowText(window) == producttest::MESSAGE_CAPTION &&
                    GetDlgItem(window, IDC_REPORT_SEND))
                    found = window;
            return found != nullptr;
        },
        withinMs, 100);
    return found;
}

// A copy of the program in a folder of its own, so that its report files are written there.
std::wstring ProgramCopy(const std::wstring& name)
{
    std::wstring folder = testsupport::BuildDirPath() + L"\\crash-runs";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\" + name;
    testsupport::DeleteTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring exe = folder + L"\\Veromark4GUtility.exe";
    return CopyFileW(testsupport::ProductExePath().c_str(), exe.c_str(), FALSE) ? exe : std::wstring();
}

TEST(CrashStory, ACrashEndsInTheProblemReportAndTheReportReachesTheServer)
{
    unsigned short port = testsupport::ReportServerPort(L"normal");
    ASSERT_NE(0, port) << "the report server stand-in is not running (tools/test starts it)";
    KeptSettings settings;
    KeptSettings::SetText(L"ReportServer", L"http://127.0.0.1:" + std::to_wstring(port));
    testsupport::ScenarioFile scenario(L"story-crash");
    scenario.AddHomeNetworkModem();
    std::wstring exe = ProgramCopy(L"story");
    ASSERT_FALSE(exe.empty());

    testsupport::ChildProcess program;
    ASSERT_TRUE(program.Start(exe));
    HWND window = program.WaitForWindow(producttest::TITLE);
    ASSERT_NE(nullptr, window);
    HWND line = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (line = producttest::StatusLineOf(window)) != nullptr; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return testsupport::WindowText(line) == L"Disconnected, Home Network"; }, 5000));
    Screenshot(window, L"story-crash-1-before");

    // It fails: a thread of the program starts where there is no code.
    HANDLE fault = CreateRemoteThread(program.Handle(), nullptr, 0,
                                      reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<UINT_PTR>(0x10)), nullptr, 0,
                                      nullptr);
    ASSERT_NE(nullptr, fault);
    CloseHandle(fault);

    HWND report = WaitForProblemReport(program.Id(), 30000);
    ASSERT_NE(nullptr, report) << "no problem report window";
    EXPECT_EQ(L"Veromark 4G Utility has stopped working.", ControlText(report, IDC_REPORT_TITLE));
    EXPECT_EQ(L"Can you please describe what you were doing when the problem occurred?",
              ControlText(report, IDC_REPORT_DESCRIPTION_LABEL));
    EXPECT_EQ(L"Your E-mail address. It will be kept private. Only used to contact you for more details.",
              ControlText(report, IDC_REPORT_EMAIL_LABEL));
    EXPECT_EQ(L"Send Problem Report", ControlText(report, IDC_REPORT_SEND));
    EXPECT_EQ(L"Don't Send", ControlText(report, IDC_REPORT_DONT_SEND));
    Screenshot(nullptr, L"story-crash-2-has-stopped-working");

    std::wstring description = L"I looked at the Status tab " + std::to_wstring(GetTickCount());
    Type(report, IDC_REPORT_DESCRIPTION, description);
    Type(report, IDC_REPORT_EMAIL, L"anna@example.com");
    Screenshot(report, L"story-crash-3-described");
    Press(report, IDC_REPORT_SEND);
    EXPECT_TRUE(WaitUntil(
        [&] { return ControlText(report, IDC_REPORT_STATUS) == L"The problem report has been sent. Thank you!"; },
        30000))
        << testing::PrintToString(ControlText(report, IDC_REPORT_STATUS));
    Screenshot(report, L"story-crash-4-sent");

    testsupport::StoredReport stored = testsupport::WaitForReportWithField("x", testsupport::AnsiText(description),
                                                                           10000);
    ASSERT_FALSE(stored.folder.empty()) << "the server holds no such report";
    EXPECT_EQ("anna@example.com", stored.Field("e"));
    EXPECT_EQ("Veromark4GUtility_Debug.txt", stored.FileName("t"));
    EXPECT_EQ("Veromark4GUtility_Debug.dmp", stored.FileName("d"));
    EXPECT_EQ(0u, stored.File("t").find("Access Violation [0xC0000005] at 0x00000010"))
        << stored.File("t").substr(0, 120);

    // Closing the window ends the program with its exception.
    Press(report, IDC_REPORT_DONT_SEND);
    EXPECT_EQ(0xC0000005u, program.WaitForExit(30000));
}

}  // namespace
