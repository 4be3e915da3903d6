// The whole problem report with the real program: it is made to fail from outside, shows the
// "has stopped working" window, and Send delivers the debug report and a minidump that the
// minidump reader opens to the loopback report server.
#include <gtest/gtest.h>
#include <string>

#include "CrashRun.h"
#include "crash/ProblemReportDialog.h"
#include "support/CompiledResources.h"
#include "support/Pixels.h"
#include "support/ReportServer.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

namespace {

using namespace crashtest;
using namespace testsupport;

const wchar_t SETTINGS_KEY[] = L"Software\\VeromarkNetwork\\Corvina";

// The program's ReportServer setting for the length of a test, as it was afterwards.
class ReportServerSetting
{
public:
    explicit ReportServerSetting(const std::wstring& value) : setting(HKEY_CURRENT_USER, SETTINGS_KEY, L"ReportServer")
    {
        setting.SetText(value);
    }

private:
    ChangedValue setting;
};

// A copy of the program in `folder`, started and then crashed from outside: a new thread of it
// starts where there is no code. False when it did not come up.
bool StartAndCrashCopy(ChildProcess& product, const std::wstring& folder, const std::wstring& environment = L"")
{
    std::wstring exe = folder + L"\\Veromark4GUtility.exe";
    if (!CopyFileW(ProductExePath().c_str(), exe.c_str(), FALSE))
        return false;
    if (!environment.empty())
        SetEnvironmentVariableW(environment.substr(0, environment.find(L'=')).c_str(),
                                environment.substr(environment.find(L'=') + 1).c_str());
    bool started = product.Start(exe);
    if (!environment.empty())
        SetEnvironmentVariableW(environment.substr(0, environment.find(L'=')).c_str(), nullptr);
    if (!started)
        return false;
    HWND main = WaitForProcessWindow(
        product.Id(), [](HWND w) { return WindowText(w).find(L"Veromark 4G Utility [") == 0; }, 20000);
    if (!main)
        return false;
    HANDLE fault = CreateRemoteThread(product.Handle(), nullptr, 0,
                                      reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<UINT_PTR>(0x10)), nullptr, 0,
                                      nullptr);
    if (!fault)
        return false;
    CloseHandle(fault);
    return true;
}

// Types the description and presses Send; the status line once the sending has ended.
std::wstring SendWithDescription(HWND dialog, const std::wstring& description)
{
    SendMessageW(GetDlgItem(dialog, IDC_REPORT_DESCRIPTION), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(description.c_str()));
    // Pressed and handled before this returns: the status line then says "Sending…" or why not.
    // (Posted, the press could come after a line the window shows of itself once the machine's
    // identifier is known, which a look before it would take for the end of the sending.)
    SendMessageW(GetDlgItem(dialog, IDC_REPORT_SEND), BM_CLICK, 0, 0);
    // Sending ends with the Send button back (after a failure) or with "has been sent"; the bound
    // is above the request's own time-outs (connect 15 s, then send or receive 30 s).
    std::wstring status;
    WaitUntil(
        [&] {
            status = ControlText(dialog, IDC_REPORT_STATUS);
            bool sending = status.find(L"Sending the problem report") != std::wstring::npos;
            return status.find(L"has been sent") != std::wstring::npos ||
                   (!sending && IsWindowEnabled(GetDlgItem(dialog, IDC_REPORT_SEND)));
        },
        90000);
    return status;
}

// Over HTTPS on a port of its own (not 443) the window's request is made over TLS: the server
// there speaks TLS only, with a certificate nobody vouches for. The program starts a handshake,
// refuses the certificate and says so, and the description never travels; a request that lost
// its secure flag would reach the server as plain HTTP (a handshake that is no TLS) instead.
TEST(ProductProblemReport, OverHttpsOnAnotherPortTheReportIsSentOnlyOverTls)
{
    unsigned short port = ReportServerPort(L"tls");
    ASSERT_NE(0, port) << "the report server stand-in is not running (tools/test starts it)";
    ASSERT_NE(443, port);
    ReportServerSetting setting(L"https://127.0.0.1:" + std::to_wstring(port));
    std::wstring attempts = BuildDirPath() + L"\\sim\\report\\tls-attempts";
    size_t before = ReadFileBytes(attempts).size();
    std::wstring folder = FreshRunFolder(L"product-report-https");
    ChildProcess product;
    ASSERT_TRUE(StartAndCrashCopy(product, folder));
    HWND dialog = WaitForProblemReportWindow(product.Id(), 30000);
    ASSERT_NE(nullptr, dialog) << "no problem report window";

    std::wstring token = L"only over TLS " + std::to_wstring(GetTickCount());
    std::wstring status = SendWithDescription(dialog, token);
    EXPECT_NE(std::wstring::npos, status.find(L"certificate is not trusted")) << status;
    std::string seen = ReadFileBytes(attempts).substr(before);
    EXPECT_NE(std::string::npos, seen.find("attempt\n")) << "the request did not go to the TLS port";
    EXPECT_EQ(std::string::npos, seen.find("HTTP_REQUEST")) << "plain HTTP reached the TLS port:\n" << seen;
    EXPECT_TRUE(WaitForReportWithField("x", AnsiText(token), 500).folder.empty()) << "the description was stored";

    PostMessageW(GetDlgItem(dialog, IDC_REPORT_DONT_SEND), BM_CLICK, 0, 0);
    EXPECT_NE(static_cast<DWORD>(STILL_ACTIVE), product.WaitForExit(20000)) << "the program did not end";
}

// Without the setting the report goes to the maker's server over HTTPS. Through a proxy (the
// stand-in's, named for the program alone by its environment) the program asks for a tunnel to
// that server's port 443, which the proxy writes down and refuses: nothing leaves the machine.
TEST(ProductProblemReport, WithoutTheSettingTheReportGoesToTheMakersServer)
{
    unsigned short proxyPort = ReportServerPort(L"proxy");
    ASSERT_NE(0, proxyPort) << "the report server stand-in is not running (tools/test starts it)";
    ChangedValue setting(HKEY_CURRENT_USER, SETTINGS_KEY, L"ReportServer");
    ASSERT_TRUE(setting.Delete());
    std::wstring connects = BuildDirPath() + L"\\sim\\report\\proxy-connects";
    size_t before = ReadFileBytes(connects).size();
    std::wstring folder = FreshRunFolder(L"product-report-default");
    ChildProcess product;
    ASSERT_TRUE(StartAndCrashCopy(product, folder, L"http_proxy=http://127.0.0.1:" + std::to_wstring(proxyPort)));
    HWND dialog = WaitForProblemReportWindow(product.Id(), 30000);
    ASSERT_NE(nullptr, dialog) << "no problem report window";

    DWORD started = GetTickCount();
    std::wstring status = SendWithDescription(dialog, L"to the default server");
    EXPECT_EQ(std::wstring::npos, status.find(L"has been sent")) << status;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_REPORT_SEND)))
        << "still sending after " << GetTickCount() - started << " ms: " << testsupport::AnsiText(status);
    std::string asked = ReadFileBytes(connects).substr(before);
    EXPECT_EQ("reports.veromark.example:443\n", asked.substr(0, asked.find('\n') + 1)) << asked;

    PostMessageW(GetDlgItem(dialog, IDC_REPORT_DONT_SEND), BM_CLICK, 0, 0);
    EXPECT_NE(static_cast<DWORD>(STILL_ACTIVE), product.WaitForExit(60000)) << "the program did not end";
}

// An empty setting turns the window off: the crash is left to the system's handling, which here
// (no debugger set up in the prefix) ends the program with its exception.
TEST(ProductProblemReport, AnEmptySettingShowsNoWindowAndLeavesTheCrashToTheSystem)
{
    ReportServerSetting setting(L"");
    std::wstring folder = FreshRunFolder(L"product-report-off");
    ChildProcess product;
    ASSERT_TRUE(StartAndCrashCopy(product, folder));
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (HWND w : TopLevelWindowsOf(product.Id()))
                if (IsWindowVisible(w) && WindowText(w) == L"Veromark 4G Utility")
                    dialog = w;
            return dialog != nullptr || WaitForSingleObject(product.Handle(), 0) == WAIT_OBJECT_0;
        },
        30000, 10))
        << "the program neither ended nor showed a window";
    EXPECT_EQ(nullptr, dialog) << "a problem report window with the report server turned off";
    EXPECT_EQ(0xC0000005u, product.WaitForExit(20000));
    if (dialog)
        PostMessageW(GetDlgItem(dialog, IDC_REPORT_DONT_SEND), BM_CLICK, 0, 0);
}

TEST(ProductProblemReport, ACrashShowsTheWindowAndSendDeliversBothFiles)
{
    unsigned short port = ReportServerPort(L"normal");
    ASSERT_NE(0, port) << "the report server stand-in is not running (tools/test starts it)";
    ReportServerSetting setting(L"http://127.0.0.1:" + std::to_wstring(port));
    std::wstring folder = FreshRunFolder(L"product-report");
    std::wstring exe = folder + L"\\Veromark4GUtility.exe";
    ASSERT_TRUE(CopyFileW(ProductExePath().c_str(), exe.c_str(), FALSE));

    ChildProcess product;
    ASSERT_TRUE(product.Start(exe));
    HWND main = WaitForProcessWindow(
        product.Id(), [](HWND w) { return WindowText(w).find(L"Veromark 4G Utility [") == 0; }, 20000);
    ASSERT_NE(nullptr, main) << "the main window did not come up";

    // From outside: a new thread of the program starts where there is no code.
    HANDLE fault = CreateRemoteThread(product.Handle(), nullptr, 0,
                                      reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<UINT_PTR>(0x10)), nullptr, 0,
                                      nullptr);
    ASSERT_NE(nullptr, fault);
    CloseHandle(fault);

    HWND dialog = WaitForProblemReportWindow(product.Id(), 30000);
    ASSERT_NE(nullptr, dialog) << "no problem report window";
    EXPECT_EQ(L"Veromark 4G Utility has stopped working.", ControlText(dialog, IDC_REPORT_TITLE));
    std::wstring textPath = folder + L"\\Veromark4GUtility_Debug.txt";
    std::wstring dumpPath = folder + L"\\Veromark4GUtility_Debug.dmp";
    ASSERT_TRUE(FileExists(textPath));
    ASSERT_TRUE(FileExists(dumpPath));

    std::wstring token = L"crashed from outside " + std::to_wstring(GetTickCount());
    SendMessageW(GetDlgItem(dialog, IDC_REPORT_DESCRIPTION), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(token.c_str()));
    SendMessageW(GetDlgItem(dialog, IDC_REPORT_EMAIL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"tester@example.com"));
    // Both link controls (the message and the file list) are there; the picture once they are drawn.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return FindWindowExW(dialog, FindWindowExW(dialog, nullptr, L"SysLink", nullptr), L"SysLink", nullptr) !=
                   nullptr;
        },
        5000));
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    SettledPicture(dialog);
    SaveScreenshot(dialog, L"product_problem_report");
    PostMessageW(GetDlgItem(dialog, IDC_REPORT_SEND), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil(
        [&] { return ControlText(dialog, IDC_REPORT_STATUS).find(L"has been sent") != std::wstring::npos; }, 30000))
        << ControlText(dialog, IDC_REPORT_STATUS);

    StoredReport report = WaitForReportWithField("x", AnsiText(token), 10000);
    ASSERT_FALSE(report.folder.empty()) << "the server holds no such report";
    EXPECT_EQ("r", report.Field("a"));
    EXPECT_EQ("Veromark4GUtility", report.Field("p"));
    EXPECT_EQ(AnsiText(testsupport::ProductVersionText()), report.Field("v"));
    EXPECT_EQ(19u, report.Field("g").size()) << report.Field("g");
    EXPECT_EQ("tester@example.com", report.Field("e"));
    EXPECT_EQ("Veromark4GUtility_Debug.dmp", report.FileName("d"));
    EXPECT_EQ("Veromark4GUtility_Debug.txt", report.FileName("t"));
    std::string text = ReadFileBytes(textPath);
    EXPECT_EQ(text, report.File("t"));
    EXPECT_EQ(0u, text.find("Access Violation [0xC0000005] at 0x00000010")) << text.substr(0, 120);
    EXPECT_EQ(ReadFileBytes(dumpPath), report.File("d"));

    // The dump as the server received it opens in the minidump reader.
    std::wstring received = folder + L"\\received.dmp";
    WriteWholeFile(received, report.File("d"));
    std::string reader = ReadDumpWithDebugger(received);
    EXPECT_TRUE(Contains(reader, "starting on minidump")) << reader;
    EXPECT_TRUE(Contains(reader, "page fault on execute access to 0x00000010")) << reader;

    PostMessageW(GetDlgItem(dialog, IDC_REPORT_DONT_SEND), BM_CLICK, 0, 0);
    EXPECT_NE(static_cast<DWORD>(STILL_ACTIVE), product.WaitForExit(20000)) << "the program did not end";
}

}  // namespace
