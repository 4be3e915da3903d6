// The problem report without its window: where it goes, what it holds, how it is sent and what
// the user is told about the outcome.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "core/SyncEvent.h"
#include "crash/FormUploader.h"
#include "platform/Handles.h"
#include "sysinfo/MachineIdentifier.h"
#include "text/WString.h"
#include "ui/StringLoader.h"

#define REPORT_SERVICE_PATH L"/services/vimble/report.php"

// The report server as the setting names it: "https://host[:port]", "http://host[:port]" or a
// bare host (plain HTTP on port 80).
struct ReportServerAddress
{
    WString host;
    INTERNET_PORT port;
    int secure;
};
// 0 for an empty text, an unknown scheme, a host with a path or a port outside 1-65535.
int ParseReportServer(const wchar_t* text, ReportServerAddress& address);

// The web-site address in a version-block value: from "http://" (any case) on, cut at the first
// ']' and without one trailing '/'. 0 and an empty text when the value has no "http://".
int SiteUrlFrom(const wchar_t* value, WString& url);
// The address as shown: every "http://" (any case) removed.
void VisibleSiteText(const wchar_t* url, WString& text);

// An address of the form local@domain.tld without spaces or control characters, at most 254
// characters; the empty text is no address.
int IsPlausibleEmail(const wchar_t* text);

// What one report carries (form fields "p" "s" "v" "g" "e" "x" and files "d" "t").
struct ProblemReportContent
{
    WString productName;
    WString extraText;
    WString fileVersion;
    WString machineId;
    WString email;
    WString description;
    WString dumpPath;
    WString textPath;
};

// The fields "a" "p" "s" "v" "g" "e" "x" in this order, then the files "d" and "t". 0 when a field
// cannot be added (nothing is to be sent then); the files' results do not count.
int AddProblemReportForm(FormUploader& uploader, const ProblemReportContent& content);

struct ReportTimeouts
{
    DWORD connectMs;
    DWORD sendMs;
    DWORD receiveMs;
};
const ReportTimeouts DEFAULT_REPORT_TIMEOUTS = {15000, 30000, 30000};

enum ReportOutcome : int
{
    REPORT_SENT = 0,
    REPORT_SERVER_ERROR,  // answered with an error status
    REPORT_UNREACHABLE,   // no connection to the server
    REPORT_TIMED_OUT,
    REPORT_CANCELLED,
    REPORT_UNTRUSTED,  // the server's certificate is not trusted: nothing was sent
    REPORT_NOT_SENT,   // the form could not be made or WinINet is missing
    REPORT_FAILED,     // any other failure of the request
};

struct ReportUploadResult
{
    int outcome;
    DWORD status;   // HTTP status of an answer
    DWORD failure;  // system error of a failed request
};

// Sends the form on the calling thread and says how it went; `owner` owns a proxy credential dialog.
ReportUploadResult UploadProblemReport(FormUploader& uploader, const ProblemReportContent& content,
                                       const ReportServerAddress& server, const wchar_t* servicePath,
                                       const ReportTimeouts& timeouts, HWND owner);
ReportUploadResult ClassifyUpload(int posted, DWORD status, DWORD failure);

// What the user is told, in the texts of `strings`; `folder` is where the report files stay.
void DescribeReportOutcome(StringLoader& strings, const ReportUploadResult& result, const wchar_t* folder,
                           WString& message);

// The machine identifier of the problem report made on a thread of its own, so that no window
// waits for WMI. Shared by its users and the thread; the last Release deletes it.
class MachineIdentifierJob
{
public:
    // How long a user of the identifier waits for it at most: WMI's own limit and room for the
    // registry and the system volume.
    static const DWORD WAIT_LIMIT_MS = MachineIdentifier::ADAPTER_TIME_LIMIT_MS + 5000;

    // `adapterSource` null: the identifier's own (WMI). Null when the thread cannot be started.
    static MachineIdentifierJob* Start(BYTE programByte, MachineIdentifier::AdapterAddressSource adapterSource,
                                       void* adapterContext);
    // `message` is posted to `window` once the text is known, at once when it already is; a null
    // window asks for no message.
    void NotifyWhenDone(HWND window, UINT message);
    // 1 and the text once it is known, waiting up to `milliseconds` for it.
    int Wait(DWORD milliseconds, WString& text);
    void AddRef() { InterlockedIncrement(&references); }
    void Release();

private:
    MachineIdentifierJob();
    static DWORD WINAPI Run(void* self);

    volatile LONG references;
    volatile LONG done;
    void* volatile window;
    volatile UINT message;
    BYTE programByte;
    MachineIdentifier::AdapterAddressSource adapterSource;
    void* adapterContext;
    WString text;
    SyncEvent finished;
};

// One upload on a thread of its own, so that the window stays answerable and a cancel takes
// effect at once. Shared by the window and the thread; the last Release deletes it. When done it
// posts `message` with its serial number to the window, unless it was cancelled.
class ReportUploadJob
{
public:
    // The file version and machine identifier are added on the job's thread when the content has
    // none: the identifier from `identifier` when given, else made there. Null when the thread
    // cannot be started.
    static ReportUploadJob* Start(const ProblemReportContent& content, const ReportServerAddress& server,
                                  const wchar_t* servicePath, const ReportTimeouts& timeouts, HWND window, UINT message,
                                  WPARAM serial, MachineIdentifierJob* identifier = nullptr);
    // The request ends as soon as WinINet lets it; the window hears nothing more.
    void Cancel();
    void Release();
    int IsDone() const { return done; }
    ReportUploadResult Result() const { return result; }
    // Ends when the thread has finished (tests).
    HANDLE Thread() const { return thread.Get(); }

private:
    ReportUploadJob();
    ~ReportUploadJob();
    static DWORD WINAPI Run(void* self);

    volatile LONG references;
    volatile LONG cancelled;
    volatile LONG done;
    ProblemReportContent content;
    ReportServerAddress server;
    WString servicePath;
    ReportTimeouts timeouts;
    HWND window;
    UINT message;
    WPARAM serial;
    ReportUploadResult result;
    FormUploader uploader;
    MachineIdentifierJob* identifier;
    KernelHandle thread;
};
