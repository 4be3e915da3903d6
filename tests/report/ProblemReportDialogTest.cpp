// The problem report window through real windows of this process: it runs on a thread of its own
// (as after a crash) while the test reads and clicks it, and sends to the loopback report server.
#include "crash/ProblemReportDialog.h"
#include "resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/ReportServer.h"
#include "support/WineApp.h"
#include "sysinfo/MachineIdentifier.h"

using namespace testsupport;

namespace {

const wchar_t CAPTION[] = L"Report Test Program";
const char DUMP_CONTENT[] = "MDMP\x93\xA7 a small dump";
const char TEXT_CONTENT[] = "Access Violation [0xC0000005] at 0x00401000 in Thread 12.\r\n";


std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className)
{
    std::vector<HWND> found;
    for (HWND child : ChildWindowsOf(parent))
        if (ClassName(child) == className)
            found.push_back(child);
    return found;
}

// A WMI that never answers: the network address source of the window's machine identifier.
// Its threads stay blocked until the process ends.
int WmiNeverAnswers(WString&, void*)
{
    Sleep(INFINITE);
    return 0;
}

int NoAdapter(WString&, void*) { return 0; }

std::wstring LinkUrl(HWND link, int index)
{
    LITEM item = {};
    item.mask = LIF_ITEMINDEX | LIF_URL;
    item.iLink = index;
    if (!SendMessageW(link, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return L"<none>";
    return item.szUrl;
}

class ReportWindow : public testing::Test
{
protected:
    struct Run
    {
        ProblemReportSettings settings;
        std::wstring server;
        WString dump, text, email, description;
        int result = -1;
    };

    void SetUp() override
    {
        std::wstring base = TempFolder() + L"veromark_report_" + std::to_wstring(GetCurrentProcessId());
        dumpPath = base + L"_Debug.dmp";
        textPath = base + L"_Debug.txt";
        WriteWholeFile(dumpPath, std::string(DUMP_CONTENT, sizeof(DUMP_CONTENT) - 1));
        WriteWholeFile(textPath, TEXT_CONTENT);
        token = L"report-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    }
    void TearDown() override
    {
        if (thread) {
            if (dialog && IsWindow(dialog))
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            WaitForSingleObject(thread, 20000);
            CloseHandle(thread);
        }
        DeleteFileW(dumpPath.c_str());
        DeleteFileW(textPath.c_str());
    }

    static DWORD WINAPI RunDialog(void* context)
    {
        Run* run = static_cast<Run*>(context);
        run->result = ShowProblemReport(run->settings, run->dump, run->text, run->email, run->description);
        return 0;
    }

    // Opens the window for a server of the stand-in's `mode`; `openedMs` is the time the window
    // took to appear.
    HWND Open(const wchar_t* mode, DWORD receiveMs = 5000, bool withDump = true,
              MachineIdentifier::AdapterAddressSource adapterSource = nullptr)
    {
        unsigned short port = ReportServerPort(mode);
        EXPECT_NE(0, port) << "the report server stand-in is not running (tools/test starts it)";
        run.server = L"http://127.0.0.1:" + std::to_wstring(port);
        run.settings = ProblemReportSettings{run.server.c_str(),
                                             L"/services/vimble/report.php",
                                             L"ReportTest",
                                             L"",
                                             IDI_APPLICATION_ICON,
                                             {3000, 5000, receiveMs},
                                             nullptr,
                                             nullptr,
                                             adapterSource,
                                             nullptr};
        run.dump.Assign(withDump ? dumpPath.c_str() : L"");
        run.text.Assign(textPath.c_str());
        run.description.Reserve(REPORT_DESCRIPTION_ROOM);
        DWORD started = GetTickCount();
        thread = CreateThread(nullptr, 0, RunDialog, &run, 0, nullptr);
        WaitUntil(
            [&] {
                for (HWND w : TopLevelWindowsOf(GetCurrentProcessId()))
                    if (WindowText(w) == CAPTION && IsWindowVisible(w) && ChildrenOfClass(w, L"SysLink").size() == 2)
                        dialog = w;
                return dialog != nullptr;
            },
            10000);
        openedMs = GetTickCount() - started;
        return dialog;
    }
    void Type(int id, const std::wstring& text)
    {
        SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Click(int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
    std::wstring Status() { return ControlText(dialog, IDC_REPORT_STATUS); }
    bool WaitForStatus(const wchar_t* part, DWORD timeoutMs)
    {
        return WaitUntil([&] { return Status().find(part) != std::wstring::npos; }, timeoutMs);
    }
    // The dialog's result once it has closed; -2 when it did not close in time.
    int Closed(DWORD timeoutMs = 10000)
    {
        if (WaitForSingleObject(thread, timeoutMs) != WAIT_OBJECT_0)
            return -2;
        CloseHandle(thread);
        thread = nullptr;
        return run.result;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

    std::wstring dumpPath, textPath, token;
    Run run;
    HANDLE thread = nullptr;
    HWND dialog = nullptr;
    DWORD openedMs = 0;
};

TEST_F(ReportWindow, ShowsTheProgramItsSiteAndTheFilesAsLinks)
{
    ASSERT_NE(nullptr, Open(L"normal"));
    EXPECT_EQ(L"Report Test Program has stopped working.", ControlText(dialog, IDC_REPORT_TITLE));
    std::vector<HWND> links = ChildrenOfClass(dialog, L"SysLink");
    ASSERT_EQ(2u, links.size());
    EXPECT_EQ(L"HTTP://www.maker.example/downloads", LinkUrl(links[0], 0));
    std::wstring message = WindowText(links[0]);
    EXPECT_NE(std::wstring::npos,
              message.find(L"Please tell Test Maker about this problem.\n\nYou can check the website <a href="))
        << message;
    EXPECT_NE(std::wstring::npos, message.find(L"www.maker.example/downloads")) << message;
    size_t shown = message.find(L"\">") + 2;
    EXPECT_EQ(L"www.maker.example/downloads</a>", message.substr(shown, message.find(L"</a>") + 4 - shown))
        << "the visible text has no http://: " << message;
    EXPECT_EQ(textPath, LinkUrl(links[1], 0));
    EXPECT_EQ(dumpPath, LinkUrl(links[1], 1));
    std::wstring files = WindowText(links[1]);
    EXPECT_NE(std::wstring::npos, files.find(L"The files ")) << files;
    EXPECT_NE(std::wstring::npos, files.find(FileNamePart(textPath.c_str()))) << files;
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_REPORT_MESSAGE))) << "plain-text fallback hidden";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_REPORT_FILE_LIST)));

    EXPECT_EQ(L"Can you please describe what you were doing when the problem occurred?",
              ControlText(dialog, IDC_REPORT_DESCRIPTION_LABEL));
    EXPECT_EQ(L"Your E-mail address. It will be kept private. Only used to contact you for more details.",
              ControlText(dialog, IDC_REPORT_EMAIL_LABEL));
    EXPECT_EQ(L"Send Problem Report", ControlText(dialog, IDC_REPORT_SEND));
    EXPECT_EQ(L"Don't Send", ControlText(dialog, IDC_REPORT_DONT_SEND));
    EXPECT_EQ(2046, SendDlgItemMessageW(dialog, IDC_REPORT_DESCRIPTION, EM_GETLIMITTEXT, 0, 0));
    EXPECT_EQ(258, SendDlgItemMessageW(dialog, IDC_REPORT_EMAIL, EM_GETLIMITTEXT, 0, 0));
    wchar_t cue[32] = {};
    SendDlgItemMessageW(dialog, IDC_REPORT_EMAIL, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 32);
    EXPECT_STREQ(L" optional", cue);
    EXPECT_NE(nullptr, reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)));
    EXPECT_NE(nullptr, reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, IDC_REPORT_ICON, STM_GETICON, 0, 0)));
    // Before anything is sent the window says what goes besides the files and the typed texts.
    WString machine;
    MachineIdentifier().GetText(machine, MACHINE_ID_PROGRAM_PROBLEM_REPORT);
    EXPECT_EQ(std::wstring(L"Also sent: the program name and version (ReportTest 3.2) and the computer identifier ") +
                  machine.Text() + L".",
              Status());

    Type(IDC_REPORT_DESCRIPTION, L"I clicked Connect twice");
    Type(IDC_REPORT_EMAIL, L"user@example.com");
    EXPECT_FALSE(SaveScreenshot(dialog, L"problem_report_before_send").empty());
    Click(IDC_REPORT_DONT_SEND);
    EXPECT_EQ(0, Closed());
}

TEST_F(ReportWindow, SendReachesTheServerWithEveryFieldAndBothFiles)
{
    unsigned before = LastReportNumber();
    ASSERT_NE(nullptr, Open(L"normal"));
    Type(IDC_REPORT_DESCRIPTION, token + L": Gr\u00fc\u00dfe \"quoted\"");
    Type(IDC_REPORT_EMAIL, L"  user@example.com ");
    Click(IDC_REPORT_SEND);
    ASSERT_TRUE(WaitForStatus(L"has been sent", 15000)) << Status();
    EXPECT_FALSE(Enabled(IDC_REPORT_SEND));
    EXPECT_EQ(L"Close", ControlText(dialog, IDC_REPORT_DONT_SEND));

    StoredReport report = WaitForReportWithField("x", AnsiText(token + L": Gr\u00fc\u00dfe \"quoted\""), 5000);
    ASSERT_FALSE(report.folder.empty()) << "no report since number " << before;
    EXPECT_EQ("r", report.Field("a"));
    EXPECT_EQ("ReportTest", report.Field("p"));
    EXPECT_EQ("", report.Field("s"));
    EXPECT_EQ("3.2", report.Field("v"));
    WString machine;
    MachineIdentifier().GetText(machine, MACHINE_ID_PROGRAM_PROBLEM_REPORT);
    EXPECT_EQ(AnsiText(machine.Text()), report.Field("g"));
    EXPECT_EQ("user@example.com", report.Field("e"));
    EXPECT_EQ(std::string(DUMP_CONTENT, sizeof(DUMP_CONTENT) - 1), report.File("d"));
    EXPECT_EQ(TEXT_CONTENT, report.File("t"));
    EXPECT_EQ(AnsiText(FileNamePart(dumpPath.c_str())), report.FileName("d"));
    EXPECT_EQ(AnsiText(FileNamePart(textPath.c_str())), report.FileName("t"));
    EXPECT_NE(std::string::npos, report.Record().find("order = a p s v g e x d t")) << report.Record();

    Click(IDC_REPORT_DONT_SEND);
    EXPECT_EQ(1, Closed());
    EXPECT_STREQ(L"user@example.com", run.email.Text());
}

// What the user types goes to the server as typed, also in characters the ANSI code page lacks.
TEST_F(ReportWindow, ADescriptionBeyondTheAnsiCodePageArrivesIntact)
{
    ASSERT_NE(nullptr, Open(L"normal"));
    std::wstring typed = token + L": \u00fc \u65e5\u672c";
    Type(IDC_REPORT_DESCRIPTION, typed);
    Click(IDC_REPORT_SEND);
    ASSERT_TRUE(WaitForStatus(L"has been sent", 15000)) << Status();
    StoredReport report = WaitForReportWithField("x", Utf8Text(typed), 5000);
    ASSERT_FALSE(report.folder.empty()) << "no report with the description in UTF-8";
    EXPECT_EQ("utf-8", report.FieldCharset("x"));
    EXPECT_EQ(Utf8Text(typed), report.FieldText("x"));
    EXPECT_EQ("", report.FieldCharset("p")) << "a field the code page holds goes as it always went";
    EXPECT_EQ("ReportTest", report.Field("p"));
}

// A WMI that never answers holds up neither the window nor the report: the window is there
// within a second, and the identifier it names and sends is made without WMI, as when WMI fails.
TEST_F(ReportWindow, OpensWithinASecondWhileWmiNeverAnswers)
{
    ASSERT_NE(nullptr, Open(L"normal", 5000, true, &WmiNeverAnswers));
    EXPECT_LT(openedMs, 1000u);
    MachineIdentifier withoutWmi;
    withoutWmi.SetAdapterAddressSource(&NoAdapter, nullptr);
    WString machine;
    withoutWmi.GetText(machine, MACHINE_ID_PROGRAM_PROBLEM_REPORT);
    std::wstring named = std::wstring(L"the computer identifier ") + machine.Text() + L".";
    ASSERT_TRUE(WaitForStatus(named.c_str(), MachineIdentifierJob::WAIT_LIMIT_MS)) << Status();

    Type(IDC_REPORT_DESCRIPTION, token);
    Click(IDC_REPORT_SEND);
    ASSERT_TRUE(WaitForStatus(L"has been sent", 15000)) << Status();
    StoredReport report = WaitForReportWithField("x", AnsiText(token), 5000);
    ASSERT_FALSE(report.folder.empty());
    EXPECT_EQ(AnsiText(machine.Text()), report.Field("g"));
}

TEST_F(ReportWindow, DontSendAndClosingSendNothing)
{
    const int closers[] = {IDC_REPORT_DONT_SEND, IDCANCEL};
    for (int closer : closers) {
        dialog = nullptr;
        ASSERT_NE(nullptr, Open(L"normal"));
        std::wstring mine = token + L"-" + std::to_wstring(closer);
        Type(IDC_REPORT_DESCRIPTION, mine);
        if (closer == IDCANCEL)
            SendMessageW(dialog, WM_CLOSE, 0, 0);
        else
            Click(closer);
        EXPECT_EQ(0, Closed()) << closer;
        EXPECT_TRUE(WaitForReportWithField("x", AnsiText(mine), 1500).folder.empty()) << closer;
    }
}

TEST_F(ReportWindow, EmailIsOptionalAndChecked)
{
    ASSERT_NE(nullptr, Open(L"normal"));
    Type(IDC_REPORT_DESCRIPTION, token);
    Type(IDC_REPORT_EMAIL, L"not an address");
    Click(IDC_REPORT_SEND);
    EXPECT_NE(std::wstring::npos, Status().find(L"Please enter an e-mail address")) << Status();
    EXPECT_TRUE(Enabled(IDC_REPORT_SEND));
    EXPECT_TRUE(WaitForReportWithField("x", AnsiText(token), 1000).folder.empty()) << "nothing sent";

    Type(IDC_REPORT_EMAIL, L"");
    Click(IDC_REPORT_SEND);
    ASSERT_TRUE(WaitForStatus(L"has been sent", 15000)) << Status();
    StoredReport report = WaitForReportWithField("x", AnsiText(token), 5000);
    ASSERT_FALSE(report.folder.empty());
    EXPECT_TRUE(report.HasField("e"));
    EXPECT_EQ("", report.Field("e")) << "an empty address sends no address";
}

TEST_F(ReportWindow, WithoutADumpOnlyTheTextFileIsNamed)
{
    ASSERT_NE(nullptr, Open(L"normal", 5000, false));
    std::vector<HWND> links = ChildrenOfClass(dialog, L"SysLink");
    ASSERT_EQ(2u, links.size());
    std::wstring files = WindowText(links[1]);
    EXPECT_NE(std::wstring::npos, files.find(L"The file ")) << files;
    EXPECT_NE(std::wstring::npos, files.find(L"It does not contain any personal information.")) << files;
    EXPECT_EQ(textPath, LinkUrl(links[1], 0));
    EXPECT_EQ(L"<none>", LinkUrl(links[1], 1));

    Type(IDC_REPORT_DESCRIPTION, token);
    Click(IDC_REPORT_SEND);
    ASSERT_TRUE(WaitForStatus(L"has been sent", 15000)) << Status();
    StoredReport report = WaitForReportWithField("x", AnsiText(token), 5000);
    ASSERT_FALSE(report.folder.empty());
    EXPECT_TRUE(report.HasFile("d")) << "the dump's part header still travels";
    EXPECT_EQ("", report.FileName("d"));
    EXPECT_EQ("", report.File("d"));
}

// Server down, an error status and a server too slow: each says why within the time-outs, the
// files stay, and the user may try again.
TEST_F(ReportWindow, FailedSendsSayWhyAndKeepTheFiles)
{
    const struct
    {
        const wchar_t* mode;
        const wchar_t* says;
    } cases[] = {
        {L"down", L"the report server cannot be reached"},
        {L"error", L"the report server answered with an error (HTTP 500)"},
        {L"slow", L"the report server did not answer in time"},
    };
    for (const auto& c : cases) {
        dialog = nullptr;
        ASSERT_NE(nullptr, Open(c.mode, 2000)) << c.mode;
        Type(IDC_REPORT_DESCRIPTION, token);
        Click(IDC_REPORT_SEND);
        ASSERT_TRUE(WaitForStatus(c.says, 15000)) << c.mode << ": " << Status();
        EXPECT_NE(std::wstring::npos, Status().find(L"The files stay in " + TempFolder())) << Status();
        EXPECT_TRUE(Enabled(IDC_REPORT_SEND)) << "another try is possible";
        EXPECT_EQ(L"Don't Send", ControlText(dialog, IDC_REPORT_DONT_SEND));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dumpPath.c_str()));
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(textPath.c_str()));
        if (std::wstring(c.mode) == L"down") {
            EXPECT_FALSE(SaveScreenshot(dialog, L"problem_report_send_failed").empty());
        }
        Click(IDC_REPORT_DONT_SEND);
        EXPECT_EQ(0, Closed()) << c.mode;
    }
}

TEST_F(ReportWindow, CancelWhileSendingAnswersAtOnce)
{
    const DWORD receiveMs = 30000;
    ASSERT_NE(nullptr, Open(L"silent", receiveMs));
    Type(IDC_REPORT_DESCRIPTION, token);
    Click(IDC_REPORT_SEND);
    ASSERT_TRUE(WaitForStatus(L"Sending the problem report", 5000)) << Status();
    EXPECT_FALSE(Enabled(IDC_REPORT_SEND)) << "sending";
    EXPECT_EQ(L"Cancel", ControlText(dialog, IDC_REPORT_DONT_SEND));
    // The server has the whole request and holds the connection without an answer: the window
    // waits for the answer when the user cancels.
    ASSERT_FALSE(WaitForReportWithField("x", AnsiText(token), 15000).folder.empty());
    EXPECT_FALSE(Enabled(IDC_REPORT_SEND)) << "still waiting for the answer";
    // The click's own handling says so, without waiting for the request's time-out.
    DWORD started = GetTickCount();
    Click(IDC_REPORT_DONT_SEND);
    EXPECT_NE(std::wstring::npos, Status().find(L"sending was cancelled")) << Status();
    EXPECT_LT(GetTickCount() - started, receiveMs / 3);
    EXPECT_TRUE(Enabled(IDC_REPORT_SEND));
    // The abandoned request would end only with the receive time-out: the window closes well
    // before it.
    Click(IDC_REPORT_DONT_SEND);
    EXPECT_EQ(0, Closed(receiveMs / 3)) << "the window waits for the abandoned request";
}

// A click on a file name opens that file with its program: here the "text file" is a command
// script that leaves a marker when it runs.
TEST_F(ReportWindow, AClickOnAFileNameOpensTheFile)
{
    textPath = TempFolder() + L"veromark_report_" + std::to_wstring(GetCurrentProcessId()) + L"_Debug.cmd";
    MarkerScript opener(textPath);
    ASSERT_TRUE(opener.Written());
    ASSERT_NE(nullptr, Open(L"normal"));
    HWND files = ChildrenOfClass(dialog, L"SysLink")[1];
    RECT client;
    GetClientRect(files, &client);
    // The first link starts after "The files ": a point well inside its long name.
    LPARAM at = MAKELPARAM(90, 6);
    SendMessageW(files, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(files, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(opener.MarkerAppears()) << "the file was not opened";
    Click(IDC_REPORT_DONT_SEND);
    EXPECT_EQ(0, Closed());
}

TEST(ProblemReport, NoServerShowsNothingAndGivesOne)
{
    ProblemReportSettings settings = {L"",
                                      L"/services/vimble/report.php",
                                      L"ReportTest",
                                      L"",
                                      IDI_APPLICATION_ICON,
                                      DEFAULT_REPORT_TIMEOUTS,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
    DWORD started = GetTickCount();
    EXPECT_EQ(1, SendProblemReport(settings, L"C:\\x_Debug.dmp", L"C:\\x_Debug.txt"));
    EXPECT_LT(GetTickCount() - started, 1000u);
    for (HWND w : TopLevelWindowsOf(GetCurrentProcessId()))
        EXPECT_NE(std::wstring(CAPTION), WindowText(w));
}

}  // namespace
