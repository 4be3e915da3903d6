// The problem report's rules without a window: web-site address, e-mail check, server setting,
// outcome of an upload.
#include "crash/ProblemReport.h"

#include <gtest/gtest.h>

namespace {

TEST(ProblemReportModel, SiteAddressFromVersionValues)
{
    const struct
    {
        const wchar_t* value;
        int found;
        const wchar_t* url;
        const wchar_t* visible;
    } cases[] = {
        {L"see [http://www.maker.example/downloads/] weekly", 1, L"http://www.maker.example/downloads",
         L"www.maker.example/downloads"},
        {L"HTTP://Maker.example/", 1, L"HTTP://Maker.example", L"Maker.example"},
        {L"http://a.example/x]y]", 1, L"http://a.example/x", L"a.example/x"},
        {L"http://a.example//", 1, L"http://a.example/", L"a.example/"},
        {L"https://secure.example/", 0, L"", L""},
        {L"no address here", 0, L"", L""},
        {L"", 0, L"", L""},
    };
    for (const auto& c : cases) {
        WString url, visible;
        EXPECT_EQ(c.found, SiteUrlFrom(c.value, url)) << c.value;
        EXPECT_STREQ(c.url, url.Text()) << c.value;
        VisibleSiteText(url, visible);
        EXPECT_STREQ(c.visible, visible.Text()) << c.value;
    }
    WString text;
    VisibleSiteText(L"http://a.example/?next=HTTP://b.example", text);
    EXPECT_STREQ(L"a.example/?next=b.example", text.Text()) << "every http:// goes";
}

TEST(ProblemReportModel, PlausibleEmailAddresses)
{
    const struct
    {
        const wchar_t* text;
        int plausible;
    } cases[] = {
        {L"user@example.com", 1},
        {L"first.last+tag@mail.example.co.uk", 1},
        {L"J\u00fcrgen@example.de", 1},
        {L"", 0},
        {L"user", 0},
        {L"user@", 0},
        {L"@example.com", 0},
        {L"user@example", 0},
        {L"user@example.", 0},
        {L"user@.example.com", 0},
        {L"user@exa..mple.com", 0},
        {L"us er@example.com", 0},
        {L"user@@example.com", 0},
        {L"a@b@example.com", 0},
        {L"user@example.com\r\nBcc: x@y.z", 0},
        {L"\"quoted\"@example.com", 0},
        {L"<user@example.com>", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.plausible, IsPlausibleEmail(c.text)) << c.text;
    std::wstring longAddress(250, L'a');
    longAddress += L"@example.com";
    EXPECT_EQ(0, IsPlausibleEmail(longAddress.c_str())) << "more than 254 characters";
}

TEST(ProblemReportModel, ReportServerSetting)
{
    const struct
    {
        const wchar_t* text;
        int valid;
        const wchar_t* host;
        INTERNET_PORT port;
        int secure;
    } cases[] = {
        {L"https://reports.veromark.example", 1, L"reports.veromark.example", 443, 1},
        {L"HTTPS://reports.veromark.example:8443/", 1, L"reports.veromark.example", 8443, 1},
        {L"http://127.0.0.1:8080", 1, L"127.0.0.1", 8080, 0},
        {L"reports.veromark.example", 1, L"reports.veromark.example", 80, 0},
        {L"  localhost:81  ", 1, L"localhost", 81, 0},
        {L"", 0, L"", 80, 0},
        {L"ftp://reports.example", 0, L"", 80, 0},
        {L"http://", 0, L"", 80, 0},
        {L"http://host:0", 0, L"host", 80, 0},
        {L"http://host:70000", 0, L"host", 80, 0},
        {L"http://host/other/path", 0, L"host", 80, 0},
        {L"http://user@host", 0, L"", 80, 0},
        {L"http://ho st", 0, L"", 80, 0},
    };
    for (const auto& c : cases) {
        ReportServerAddress address;
        EXPECT_EQ(c.valid, ParseReportServer(c.text, address)) << c.text;
        if (c.valid) {
            EXPECT_STREQ(c.host, address.host.Text()) << c.text;
            EXPECT_EQ(c.port, address.port) << c.text;
            EXPECT_EQ(c.secure, address.secure) << c.text;
        }
    }
}

TEST(ProblemReportModel, OutcomesAndWhatTheUserIsTold)
{
    const struct
    {
        int posted;
        DWORD status;
        DWORD failure;
        int outcome;
        const wchar_t* says;
    } cases[] = {
        {1, 200, 0, REPORT_SENT, L"The problem report has been sent. Thank you!"},
        {1, 204, 0, REPORT_SENT, L"has been sent"},
        {1, 500, 0, REPORT_SERVER_ERROR, L"answered with an error (HTTP 500)"},
        {1, 404, 0, REPORT_SERVER_ERROR, L"(HTTP 404)"},
        {0, 0, ERROR_INTERNET_CANNOT_CONNECT, REPORT_UNREACHABLE, L"cannot be reached"},
        {0, 0, ERROR_INTERNET_NAME_NOT_RESOLVED, REPORT_UNREACHABLE, L"cannot be reached"},
        {0, 0, ERROR_INTERNET_TIMEOUT, REPORT_TIMED_OUT, L"did not answer in time"},
        {0, 0, ERROR_INTERNET_OPERATION_CANCELLED, REPORT_CANCELLED, L"sending was cancelled"},
        {0, 0, ERROR_INTERNET_INVALID_CA, REPORT_UNTRUSTED, L"the report server's certificate is not trusted"},
        {0, 0, ERROR_INTERNET_SEC_CERT_CN_INVALID, REPORT_UNTRUSTED, L"certificate is not trusted"},
        {0, 0, 12158, REPORT_FAILED, L"the connection failed (error 12158)"},
    };
    // The texts of the string table this test program carries, as the program carries them.
    StringLoader strings(GetModuleHandleW(nullptr));
    for (const auto& c : cases) {
        ReportUploadResult result = ClassifyUpload(c.posted, c.status, c.failure);
        EXPECT_EQ(c.outcome, result.outcome) << c.says;
        WString message;
        DescribeReportOutcome(strings, result, L"C:\\Reports\\", message);
        EXPECT_NE(nullptr, wcsstr(message.Text(), c.says)) << message.Text();
        if (c.outcome != REPORT_SENT) {
            EXPECT_NE(nullptr, wcsstr(message.Text(), L"The files stay in C:\\Reports\\")) << message.Text();
        }
    }
    // Whole lines, as the user reads them.
    WString message;
    DescribeReportOutcome(strings, ClassifyUpload(0, 0, ERROR_INTERNET_TIMEOUT), L"C:\\Reports\\", message);
    EXPECT_STREQ(L"The problem report was not sent: the report server did not answer in time. The files stay in "
                 L"C:\\Reports\\",
                 message.Text());
    DescribeReportOutcome(strings, ClassifyUpload(1, 503, 0), L"", message);
    EXPECT_STREQ(L"The problem report was not sent: the report server answered with an error (HTTP 503). The files "
                 L"stay in their folder",
                 message.Text());
    DescribeReportOutcome(strings, ClassifyUpload(1, 200, 0), L"C:\\Reports\\", message);
    EXPECT_STREQ(L"The problem report has been sent. Thank you!", message.Text());
}

}  // namespace
