// The form upload through real WinINet to the loopback report server, whose own MIME parser
// says what arrived.
#include "crash/FormUploader.h"
#include "crash/ProblemReport.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <stdio.h>
#include <string>
#include <utility>
#include <vector>

#include "support/ReportServer.h"
#include "support/WineApp.h"

using namespace testsupport;

namespace {

const wchar_t SERVICE_PATH[] = L"/services/vimble/report.php";

std::wstring TempFile(const wchar_t* name, const std::string& content)
{
    std::wstring path = TempFolder() + L"veromark_upload_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
    WriteWholeFile(path, content);
    return path;
}

// The request line of a request sent through a proxy names the whole address.
bool ProxiedRequest(const std::string& request)
{
    std::string line = request.substr(0, request.find('\n'));
    return line.find("POST http://reports.veromark.invalid") == 0 &&
           line.find("/services/vimble/report.php HTTP/1.1") != std::string::npos;
}

// The report a normal server answered with "OK <number>".
StoredReport AnsweredReport(const WString& response)
{
    const wchar_t* text = response.Text();
    unsigned number = wcsncmp(text, L"OK ", 3) == 0 ? wcstoul(text + 3, nullptr, 10) : 0;
    EXPECT_NE(0u, number) << "answer: " << text;
    return ReportNumber(number);
}

DWORD WINAPI PostOnThread(void* context)
{
    auto* pair = static_cast<std::pair<FormUploader*, FormPostRequest*>*>(context);
    return static_cast<DWORD>(pair->first->Post(*pair->second));
}

// This test program again, running `filter` with Wine's `channels` traced into `output` (which
// appears when it has ended); the child finds VEROMARK_TRACED_CHILD in its environment.
bool StartTracedChild(const wchar_t* channels, const std::wstring& output, const wchar_t* filter)
{
    std::wstring script = SourceDirPath() + L"\\tests\\support\\traced-wine";
    std::wstring command = L"\"" + script + L"\" " + channels + L" \"" + UnixPath(output) + L"\" \"" + TestExePath() +
                           L"\" --gtest_filter=" + filter;
    SetEnvironmentVariableW(L"VEROMARK_TRACED_CHILD", L"1");
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process);
    SetEnvironmentVariableW(L"VEROMARK_TRACED_CHILD", nullptr);
    if (!started)
        return false;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    return true;
}

// One line of Wine's trace: "<thread>:trace:<channel>:<function> <text>".
struct TraceLine
{
    std::string thread;
    std::string function;
    std::string text;
};

std::vector<TraceLine> TraceOf(const std::string& output, const char* channel)
{
    std::vector<TraceLine> lines;
    std::istringstream in(output);
    std::string line;
    const std::string mark = std::string(":trace:") + channel + ":";
    while (std::getline(in, line)) {
        size_t at = line.find(mark);
        if (at == std::string::npos)
            continue;
        size_t name = at + mark.size();
        size_t space = line.find(' ', name);
        TraceLine traced = {line.substr(0, at), line.substr(name, space - name),
                            space == std::string::npos ? std::string() : line.substr(space + 1)};
        lines.push_back(traced);
    }
    return lines;
}

// The value after `label` on the child's own lines ("upload thread 0123").
std::string Named(const std::string& output, const std::string& label)
{
    size_t at = output.find(label + " ");
    return at == std::string::npos ? std::string() : output.substr(at + label.size() + 1, 4);
}

class FormUpload : public testing::Test
{
protected:
    void SetUp() override
    {
        normalPort = ReportServerPort(L"normal");
        ASSERT_NE(0, normalPort) << "the report server stand-in is not running (tools/test starts it)";
    }
    void TearDown() override
    {
        for (const auto& path : files)
            DeleteFileW(path.c_str());
    }
    std::wstring File(const wchar_t* name, const std::string& content)
    {
        files.push_back(TempFile(name, content));
        return files.back();
    }
    FormPostRequest Request(unsigned short port)
    {
        FormPostRequest request = DefaultFormPostRequest(L"127.0.0.1", SERVICE_PATH);
        request.port = port;
        request.response = &response;
        request.status = &status;
        request.failure = &failure;
        request.connectTimeout = 5000;
        request.sendTimeout = 5000;
        request.receiveTimeout = 5000;
        return request;
    }
    StoredReport Answered() { return AnsweredReport(response); }

    unsigned short normalPort = 0;
    WString response;
    DWORD status = 0;
    DWORD failure = 0;
    std::vector<std::wstring> files;
};

TEST_F(FormUpload, OneFieldIsExactlyTheDelimiterDispositionValueAndClosing)
{
    FormUploader uploader;
    ASSERT_EQ(1, uploader.AddPart(L"a", L"r", FORM_PART_FIELD));
    ASSERT_EQ(1, uploader.Post(Request(normalPort)));
    EXPECT_EQ(200u, status);
    EXPECT_EQ(0u, uploader.PartCount()) << "parts are discarded after the request";
    StoredReport report = Answered();
    ASSERT_FALSE(report.folder.empty());
    EXPECT_EQ("-------------------------------1234567890123\r\n"
              "Content-Disposition: form-data; name=\"a\"\r\n"
              "\r\n"
              "r\r\n"
              "-------------------------------1234567890123--\r\n",
              report.Body());
    std::string request = report.Request();
    EXPECT_NE(std::string::npos,
              request.find("Content-Type: multipart/form-data; boundary=-----------------------------1234567890123"))
        << request;
    EXPECT_EQ(0u, request.find("POST /services/vimble/report.php HTTP/1.1")) << request;
}

TEST_F(FormUpload, ProblemReportFormArrivesIntactThroughARealParser)
{
    // Values that would break a careless form: quotes, line breaks, text of the ANSI code page
    // beyond ASCII, the boundary itself; a binary file that holds the boundary at a line start.
    const std::wstring boundaryLine = L"\r\n-------------------------------1234567890123\r\n";
    const struct
    {
        const wchar_t* name;
        std::wstring value;
    } fields[] = {
        {L"a", L"r"},
        {L"p", L"Veromark4GUtility"},
        {L"s", L""},
        {L"v", L"1.2.3.4"},
        {L"g", L"5C10-3F0A-1234-ED02"},
        {L"e", L"user@example.com"},
        {L"x", L"He said \"crash\"\r\nthen: Gr\u00fc\u00dfe, caf\u00e9" + boundaryLine +
                   L"Content-Disposition: form-data; name=\"evil\"\r\n\r\nx"},
    };
    std::string dump("MDMP\x93\xA7\0\0", 8);
    for (int i = 0; i < 256; ++i)
        dump.push_back(static_cast<char>(i));
    dump += "\r\n-------------------------------1234567890123--\r\n\r\rtail\n";
    std::string text = "Access Violation [0xC0000005] at 0x00401000 in Thread 12.\r\n";
    std::wstring dumpPath = File(L"Report_Debug.dmp", dump);
    std::wstring textPath = File(L"Report_Debug.txt", text);

    FormUploader uploader;
    for (const auto& field : fields)
        ASSERT_EQ(1, uploader.AddPart(field.name, field.value.c_str(), FORM_PART_FIELD));
    ASSERT_EQ(1, uploader.AddFile(L"d", dumpPath.c_str()));
    ASSERT_EQ(1, uploader.AddFile(L"t", textPath.c_str()));
    ASSERT_EQ(1, uploader.Post(Request(normalPort)));
    EXPECT_STRNE(FORM_BOUNDARY, uploader.Boundary()) << "a part holds the usual boundary: another is chosen";

    StoredReport report = Answered();
    ASSERT_FALSE(report.folder.empty());
    for (const auto& field : fields) {
        std::string name = AnsiText(field.name);
        EXPECT_EQ(AnsiText(field.value), report.Field(name.c_str())) << name;
    }
    EXPECT_FALSE(report.HasField("evil"));
    EXPECT_EQ(dump, report.File("d"));
    EXPECT_EQ(text, report.File("t"));
    EXPECT_EQ(AnsiText(FileNamePart(dumpPath.c_str())), report.FileName("d"));
    EXPECT_EQ(AnsiText(FileNamePart(textPath.c_str())), report.FileName("t"));
    EXPECT_EQ("application/octet-stream", report.FileType("d"));
    EXPECT_EQ("application/octet-stream", report.FileType("t"));
    std::string record = report.Record();
    EXPECT_NE(std::string::npos, record.find("order = a p s v g e x d t")) << record;
}

TEST_F(FormUpload, EmptyMissingAndUnnamedFiles)
{
    std::wstring empty = File(L"empty.txt", "");
    FormUploader uploader;
    ASSERT_EQ(1, uploader.AddPart(L"a", L"r", FORM_PART_FIELD));
    EXPECT_EQ(1, uploader.AddFile(L"t", empty.c_str()));
    EXPECT_EQ(0, uploader.AddFile(L"d", L""));
    // A name that cannot be a real file, with a quote and a line break: stays one header.
    EXPECT_EQ(0, uploader.AddFile(L"m", L"C:\\missing\\we\"ird\r\nX-Injected: 1.dmp"));
    ASSERT_EQ(1, uploader.Post(Request(normalPort)));
    EXPECT_STREQ(FORM_BOUNDARY, uploader.Boundary());
    StoredReport report = Answered();
    ASSERT_FALSE(report.folder.empty());
    EXPECT_TRUE(report.HasFile("t"));
    EXPECT_EQ("", report.File("t"));
    EXPECT_TRUE(report.HasFile("d"));
    EXPECT_EQ("", report.FileName("d"));
    EXPECT_EQ("", report.File("d"));
    EXPECT_EQ("we%22ird%0D%0AX-Injected: 1.dmp", report.FileName("m"));
    EXPECT_EQ("application/octet-stream", report.FileType("m"));

    const std::string emptyFile = "name=\"t\"; filename=\"" + AnsiText(FileNamePart(empty.c_str())) +
                                  "\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n--";
    EXPECT_NE(std::string::npos, report.Body().find(emptyFile)) << "header, no data, line end";
}

// A field goes in the ANSI code page when that holds its text, byte for byte as it always went;
// text it cannot hold goes in UTF-8 and says so in its part header, and the server's parser
// decodes it with that.
TEST_F(FormUpload, FieldsTheAnsiCodePageCannotHoldTravelInUtf8)
{
    ASSERT_EQ(1252u, GetACP()) << "the rows are written for the Western European ANSI code page";
    const std::string delimiter = "-------------------------------1234567890123\r\n";
    const struct
    {
        const char* name;
        const wchar_t* value;
        std::string part;  // after the delimiter line
        bool utf8;
    } rows[] = {
        {"p", L"plain", "Content-Disposition: form-data; name=\"p\"\r\n\r\nplain\r\n", false},
        {"s", L"Gr\u00fc\u00dfe",
         "Content-Disposition: form-data; name=\"s\"\r\n\r\nGr\xfc\xdf"
         "e\r\n",
         false},
        {"x", L"\u00fc \u65e5\u672c",
         "Content-Disposition: form-data; name=\"x\"\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
         "\xc3\xbc \xe6\x97\xa5\xe6\x9c\xac\r\n",
         true},
        // Windows-1252 would send a look-alike "a" for it.
        {"e", L"\u0101",
         "Content-Disposition: form-data; name=\"e\"\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n"
         "\xc4\x81\r\n",
         true},
    };
    FormUploader uploader;
    for (const auto& row : rows) {
        std::wstring name(row.name, row.name + strlen(row.name));
        ASSERT_EQ(1, uploader.AddPart(name.c_str(), row.value, FORM_PART_FIELD));
    }
    ASSERT_EQ(1, uploader.Post(Request(normalPort))) << "failure " << failure;
    StoredReport report = Answered();
    ASSERT_FALSE(report.folder.empty());
    std::string body = report.Body();
    for (const auto& row : rows) {
        EXPECT_NE(std::string::npos, body.find(delimiter + row.part)) << row.name << " in\n" << body;
        if (row.utf8) {
            EXPECT_EQ("utf-8", report.FieldCharset(row.name)) << row.name;
            EXPECT_EQ(Utf8Text(row.value), report.FieldText(row.name)) << row.name;
        } else {
            EXPECT_EQ("", report.FieldCharset(row.name)) << row.name;
            EXPECT_EQ(AnsiText(row.value), report.Field(row.name)) << row.name;
        }
    }
}

TEST_F(FormUpload, UserNameWithEmptyPasswordSendsBasicAuthorisation)
{
    FormUploader uploader;
    ASSERT_EQ(1, uploader.AddPart(L"a", L"r", FORM_PART_FIELD));
    FormPostRequest request = Request(normalPort);
    request.user = L"reporter";
    request.password = L"";
    ASSERT_EQ(1, uploader.Post(request));
    // Base64 of "reporter:".
    std::string headers = Answered().Request();
    EXPECT_NE(std::string::npos, headers.find("Authorization: Basic cmVwb3J0ZXI6")) << headers;
}

TEST_F(FormUpload, ProxyGivenOrConfiguredCarriesTheRequest)
{
    // The stand-in plays the proxy: the request names the whole address of a host that does not
    // resolve, so only a proxy can have delivered it.
    std::wstring proxy = L"127.0.0.1:" + std::to_wstring(normalPort);
    {
        FormUploader uploader;
        uploader.AddPart(L"a", L"r", FORM_PART_FIELD);
        FormPostRequest request = Request(80);
        request.host = L"reports.veromark.invalid";
        request.proxy = proxy.c_str();
        ASSERT_EQ(1, uploader.Post(request)) << "failure " << failure;
        EXPECT_EQ(200u, status);
        std::string headers = Answered().Request();
        EXPECT_TRUE(ProxiedRequest(headers)) << headers;
    }
    {
        // No proxy given: the system's settings. Wine's WinINet takes the Unix environment's
        // http_proxy, which a process gets from the Windows environment it starts with.
        SetEnvironmentVariableW(L"http_proxy", (L"http://" + proxy).c_str());
        SetEnvironmentVariableW(L"VEROMARK_PROXY_CHILD", L"1");
        unsigned before = LastReportNumber();
        ChildProcess child;
        bool started = child.Start(TestExePath(), L"--gtest_filter=ConfiguredProxy.*");
        SetEnvironmentVariableW(L"http_proxy", nullptr);
        SetEnvironmentVariableW(L"VEROMARK_PROXY_CHILD", nullptr);
        ASSERT_TRUE(started);
        EXPECT_EQ(0u, child.WaitForExit(30000)) << "the configured proxy did not carry the request";
        bool proxied = false;
        for (unsigned number = LastReportNumber(); number > before && !proxied; --number)
            proxied = ProxiedRequest(ReportNumber(number).Request());
        EXPECT_TRUE(proxied) << "no report came through the proxy";
    }
}

// A proxy that asks for credentials: the system's credential dialog comes up once, and after the
// user confirms, the whole form goes again with them.
TEST_F(FormUpload, ProxyCredentialsAreAskedOnceAndTheFormGoesAgain)
{
    std::wstring proxy = L"127.0.0.1:" + std::to_wstring(ReportServerPort(L"proxy"));
    std::wstring mine = L"proxied-" + std::to_wstring(GetCurrentProcessId());
    FormUploader uploader;
    uploader.AddPart(L"a", L"r", FORM_PART_FIELD);
    uploader.AddPart(L"x", mine.c_str(), FORM_PART_FIELD);
    FormPostRequest request = Request(80);
    request.host = L"reports.veromark.invalid";
    request.proxy = proxy.c_str();
    // The window the credential dialog belongs to (the problem report window in the program).
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    request.owner = owner;
    std::pair<FormUploader*, FormPostRequest*> context(&uploader, &request);
    HANDLE thread = CreateThread(nullptr, 0, PostOnThread, &context, 0, nullptr);

    int dialogs = 0;
    HWND asked = nullptr;
    WaitUntil(
        [&] {
            for (HWND w : TopLevelWindowsOf(GetCurrentProcessId()))
                if (ClassName(w) == L"#32770" && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == owner)
                    asked = w;
            return asked != nullptr || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        },
        15000);
    ASSERT_NE(nullptr, asked) << "no credential dialog; status " << status << " failure " << failure;
    ++dialogs;
    std::vector<HWND> edits;
    for (HWND child : ChildWindowsOf(asked))
        if (ClassName(child) == L"Edit")
            edits.push_back(child);
    ASSERT_GE(edits.size(), 2u);
    SendMessageW(edits[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"reporter"));
    SendMessageW(edits[1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"proxy-secret"));
    SendMessageW(asked, WM_COMMAND, IDOK, 0);

    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 20000));
    DWORD result = 0;
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    EXPECT_EQ(1u, result) << "failure " << failure;
    for (HWND w : TopLevelWindowsOf(GetCurrentProcessId()))
        dialogs += (ClassName(w) == L"#32770" && IsWindowVisible(w)) ? 1 : 0;
    EXPECT_EQ(1, dialogs) << "asked once";

    // Every request that reached the proxy carried the whole form: the one before the
    // credentials and the one after.
    std::vector<StoredReport> attempts;
    for (unsigned number = LastReportNumber(); number > 0 && attempts.size() < 2; --number) {
        StoredReport report = ReportNumber(number);
        if (!report.folder.empty() && report.Field("x") == AnsiText(mine))
            attempts.push_back(report);
    }
    ASSERT_EQ(2u, attempts.size());
    for (const StoredReport& attempt : attempts)
        EXPECT_EQ("r", attempt.Field("a"));
    // Windows' WinINet adds the credentials the user gave to the repeated request; Wine's does
    // so only for a request sent in one call, so there the proxy refuses the repeat as well.
    // Which WinINet this is decides the path, and each path is held to what it promises.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    const bool carried = attempts[0].Request().find("Proxy-Authorization: Basic") != std::string::npos;
    std::printf("proxy credentials under %s: the repeat %s, status %lu\n", wine ? "Wine" : "Windows",
                carried ? "carried them" : "went without them", static_cast<unsigned long>(status));
    if (!wine) {
        EXPECT_TRUE(carried) << attempts[0].Request();
        EXPECT_EQ(200u, status);
    } else {
        EXPECT_FALSE(carried) << attempts[0].Request();
        EXPECT_EQ(407u, status);
        EXPECT_NE(std::string::npos, attempts[0].Record().find("(proxy refused port)"));
    }
    DestroyWindow(owner);
}

// Runs in the child process started above, with http_proxy in its environment.
TEST(ConfiguredProxy, CarriesTheRequest)
{
    if (Environment(L"VEROMARK_PROXY_CHILD").empty())
        GTEST_SKIP() << "runs as the child of ProxyGivenOrConfiguredCarriesTheRequest";
    FormUploader uploader;
    uploader.AddPart(L"a", L"r", FORM_PART_FIELD);
    WString response;
    DWORD failure = 0;
    FormPostRequest request = DefaultFormPostRequest(L"reports.veromark.invalid", SERVICE_PATH);
    request.response = &response;
    request.failure = &failure;
    ASSERT_EQ(1, uploader.Post(request)) << "failure " << failure;
    std::string headers = AnsweredReport(response).Request();
    EXPECT_TRUE(ProxiedRequest(headers)) << headers;
}

// What each kind of server trouble gives, and how long it takes at most.
TEST_F(FormUpload, ServerTroubleEndsWithinTheTimeOuts)
{
    const struct
    {
        const wchar_t* mode;
        int result;
        DWORD failure;
    } cases[] = {
        {L"error", 1, 0},
        {L"down", 0, ERROR_INTERNET_CANNOT_CONNECT},
        {L"slow", 0, ERROR_INTERNET_TIMEOUT},
        {L"silent", 0, ERROR_INTERNET_TIMEOUT},
    };
    for (const auto& c : cases) {
        unsigned short port = ReportServerPort(c.mode);
        ASSERT_NE(0, port) << c.mode;
        FormUploader uploader;
        uploader.AddPart(L"a", L"r", FORM_PART_FIELD);
        FormPostRequest request = Request(port);
        request.receiveTimeout = 2000;
        DWORD started = GetTickCount();
        EXPECT_EQ(c.result, uploader.Post(request)) << c.mode;
        DWORD took = GetTickCount() - started;
        EXPECT_EQ(c.failure, failure) << c.mode;
        EXPECT_LT(took, 12000u) << c.mode;
        if (c.result) {
            EXPECT_EQ(500u, status) << "an error status still reads the answer";
            EXPECT_NE(0u, response.Length()) << "the error answer's body is read";
        }
    }
}

// Windows ends the waiting call when its handles are closed; Wine's WinINet finishes it only at
// the receive time-out. Either way the request reports that it was cancelled, within that time.
TEST_F(FormUpload, CancelEndsARequestThatWaitsForAnAnswer)
{
    std::wstring mine = L"waits-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    FormUploader uploader;
    uploader.AddPart(L"a", L"r", FORM_PART_FIELD);
    uploader.AddPart(L"x", mine.c_str(), FORM_PART_FIELD);
    FormPostRequest request = Request(ReportServerPort(L"silent"));
    request.receiveTimeout = 4000;
    std::pair<FormUploader*, FormPostRequest*> context(&uploader, &request);
    HANDLE thread = CreateThread(nullptr, 0, PostOnThread, &context, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    // The server has the whole form and holds the request: the call waits for the answer.
    EXPECT_FALSE(WaitForReportWithField("x", AnsiText(mine), 10000).folder.empty());
    uploader.Cancel();
    DWORD waited = WaitForSingleObject(thread, 20000);
    DWORD result = 99;
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    ASSERT_EQ(WAIT_OBJECT_0, waited);
    EXPECT_EQ(0u, result);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED), failure);
}

// A cancel while the server holds the request only asks: the thread that posts closes the
// connection and the session and unloads WinINet; the cancelling thread closes at most the
// request a call waits on, which is how WinINet ends such a call. No handle is closed twice or
// used once closed. Wine's own trace of the child below says which thread did what.
TEST_F(FormUpload, CancelOnlyAsksAndThePostingThreadClosesAndUnloads)
{
    // In the build tree, which the Unix side reaches by the same path.
    std::wstring folder = BuildDirPath() + L"\\artefacts";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring output = folder + L"\\cancel-trace-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(output.c_str());
    ASSERT_TRUE(StartTracedChild(L"+wininet", output, L"TracedCancel.*"));
    ASSERT_TRUE(WaitUntil([&] { return GetFileAttributesW(output.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000))
        << "the traced child did not end";
    std::string text = ReadWholeFile(output);
    DeleteFileW(output.c_str());
    ASSERT_NE(std::string::npos, text.find("[  PASSED  ] 1 test")) << text.substr(0, 4000);
    EXPECT_NE(std::string::npos, text.find("\nexit 0")) << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    std::string poster = Named(text, "posting thread");
    std::string canceller = Named(text, "cancelling thread");
    ASSERT_EQ(4u, poster.size());
    ASSERT_EQ(4u, canceller.size());

    std::vector<TraceLine> trace = TraceOf(text, "wininet");
    std::string session, connection, request;
    std::map<std::string, std::vector<std::string>> closedBy;  // handle: threads
    size_t unloaded = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        const TraceLine& line = trace[i];
        if (line.function == "InternetConnectW" && line.text[0] == '(')
            session = line.text.substr(1, line.text.find(',') - 1);
        else if (line.function == "InternetConnectW" && line.text.find("returning ") == 0)
            connection = line.text.substr(10);
        else if (line.function == "HttpOpenRequestW" && line.text.find("returning ") == 0)
            request = line.text.substr(10);
        else if (line.function == "InternetCloseHandle")
            closedBy[line.text].push_back(line.thread);
        else if (line.function == "DllMain" && line.text.find(",0,") != std::string::npos)
            unloaded = i;
        EXPECT_EQ(std::string::npos, line.text.find("-> 00000000"))
            << "a closed handle used: " << line.function << " " << line.text << " on thread " << line.thread;
    }
    ASSERT_FALSE(request.empty()) << text.substr(0, 4000);
    const struct
    {
        std::string handle;
        const char* what;
    } owned[] = {{session, "session"}, {connection, "connection"}};
    for (const auto& handle : owned) {
        ASSERT_EQ(1u, closedBy[handle.handle].size()) << handle.what << " " << handle.handle;
        EXPECT_EQ(poster, closedBy[handle.handle][0]) << handle.what << " closed by the posting thread";
    }
    EXPECT_EQ(1u, closedBy[request].size()) << "the request, once";
    EXPECT_EQ(3u, closedBy.size()) << "nothing else closed";
    ASSERT_NE(0u, unloaded) << "WinINet was not unloaded";
    EXPECT_EQ(poster, trace[unloaded].thread) << "unloaded by the posting thread";
    EXPECT_EQ(trace.size() - 1, unloaded) << "WinINet called after its unloading: " << trace.back().function;
}

// Runs in the child started above, under Wine's trace.
TEST(TracedCancel, WhileTheServerHoldsTheRequest)
{
    if (Environment(L"VEROMARK_TRACED_CHILD").empty())
        GTEST_SKIP() << "runs as the child of CancelOnlyAsksAndThePostingThreadClosesAndUnloads";
    std::wstring mine = L"held-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    FormUploader uploader;
    uploader.AddPart(L"a", L"r", FORM_PART_FIELD);
    uploader.AddPart(L"x", mine.c_str(), FORM_PART_FIELD);
    DWORD failure = 0;
    FormPostRequest request = DefaultFormPostRequest(L"127.0.0.1", SERVICE_PATH);
    request.port = ReportServerPort(L"silent");
    request.failure = &failure;
    request.receiveTimeout = 3000;
    std::pair<FormUploader*, FormPostRequest*> context(&uploader, &request);
    DWORD posting = 0;
    HANDLE thread = CreateThread(nullptr, 0, PostOnThread, &context, 0, &posting);
    ASSERT_NE(nullptr, thread);
    printf("posting thread %04lx\ncancelling thread %04lx\n", posting, GetCurrentThreadId());
    fflush(stdout);
    // The server has the whole form and holds the request: the posting thread waits for its answer.
    ASSERT_FALSE(WaitForReportWithField("x", AnsiText(mine), 10000).folder.empty());
    DWORD started = GetTickCount();
    uploader.Cancel();
    EXPECT_LT(GetTickCount() - started, 1000u) << "a cancel only asks";
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 20000));
    DWORD result = 99;
    GetExitCodeThread(thread, &result);
    CloseHandle(thread);
    EXPECT_EQ(0u, result);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED), failure);
    EXPECT_EQ(nullptr, GetModuleHandleW(L"wininet.dll")) << "WinINet stays loaded";
}

// A server reached over TLS whose certificate nobody vouches for gets a handshake and nothing
// else: the form, with its e-mail address, never travels.
TEST_F(FormUpload, TlsServerWithAnUntrustedCertificateGetsNothing)
{
    unsigned short port = ReportServerPort(L"tls");
    ASSERT_NE(0, port);
    std::wstring attempts = BuildDirPath() + L"\\sim\\report\\tls-attempts";
    size_t before = ReadWholeFile(attempts).size();
    std::wstring mine = L"tls-" + std::to_wstring(GetCurrentProcessId());
    FormUploader uploader;
    uploader.AddPart(L"a", L"r", FORM_PART_FIELD);
    uploader.AddPart(L"e", L"user@example.com", FORM_PART_FIELD);
    uploader.AddPart(L"x", mine.c_str(), FORM_PART_FIELD);
    FormPostRequest request = Request(port);
    request.secure = 1;
    EXPECT_EQ(0, uploader.Post(request));
    ReportUploadResult outcome = ClassifyUpload(0, status, failure);
    EXPECT_EQ(REPORT_UNTRUSTED, outcome.outcome) << "failure " << failure;
    EXPECT_GT(ReadWholeFile(attempts).size(), before) << "the connection went to the TLS port";
    EXPECT_TRUE(WaitForReportWithField("x", AnsiText(mine), 500).folder.empty());
}

// An upload rate sends a file in pieces with pauses between them; what arrives is the same.
TEST_F(FormUpload, UploadRateSpreadsTheFileOverTime)
{
    std::string content;
    for (int i = 0; i < 3 * 65536; ++i)
        content.push_back(static_cast<char>((i * 7) & 0xFF));
    std::wstring path = File(L"rate.bin", content);
    FormUploader uploader;
    uploader.AddPart(L"a", L"r", FORM_PART_FIELD);
    ASSERT_EQ(1, uploader.AddFile(L"d", path.c_str()));
    FormPostRequest request = Request(normalPort);
    request.uploadRate = 128;  // KiB/s: each 64 KiB piece takes at least 64 x (1000 / 128) = 448 ms
    DWORD started = GetTickCount();
    ASSERT_EQ(1, uploader.Post(request)) << "failure " << failure;
    EXPECT_GE(GetTickCount() - started, 3u * 448u);
    EXPECT_EQ(content, Answered().File("d"));
}

TEST(FormUploaderParts, KindsAndLoading)
{
    FormUploader uploader;
    EXPECT_EQ(0, uploader.AddPart(L"a", L"r", 4));
    EXPECT_EQ(0, uploader.AddPart(L"a", L"r", -1));
    EXPECT_EQ(1, uploader.AddPart(L"a", L"r", FORM_PART_FIELD));
    EXPECT_EQ(1u, uploader.PartCount());
    EXPECT_EQ(1, uploader.Load());
    EXPECT_EQ(1, uploader.Load());
    EXPECT_EQ(1, uploader.Unload());
    EXPECT_EQ(0u, uploader.PartCount()) << "Unload discards the parts";
    EXPECT_NE(nullptr, GetModuleHandleW(L"wininet.dll"));
    EXPECT_EQ(0, uploader.Unload());
}

TEST(FormUploaderParts, FieldValuesAreBounded)
{
    // The bound of a field's text: 32,768 characters.
    std::wstring huge(32768 + 5000, L'z');
    unsigned short port = ReportServerPort(L"normal");
    ASSERT_NE(0, port);
    FormUploader uploader;
    uploader.AddPart(L"x", huge.c_str(), FORM_PART_FIELD);
    WString response;
    FormPostRequest request = DefaultFormPostRequest(L"127.0.0.1", SERVICE_PATH);
    request.port = port;
    request.response = &response;
    ASSERT_EQ(1, uploader.Post(request));
    EXPECT_EQ(32768u, AnsweredReport(response).Field("x").size());
}

}  // namespace
