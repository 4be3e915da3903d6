#include "crash/ProblemReport.h"

#include <new>
#include <stdlib.h>

#include "sysinfo/MachineIdentifier.h"
#include "ui/VersionResources.h"
#include "resource.h"

namespace {

const unsigned EMAIL_MAX_LENGTH = 254;

int IsEmailCharacter(wchar_t ch)
{
    if (ch <= 0x20 || ch == 0x7F)
        return 0;
    // Characters that have no place in a plain address and would only carry mischief.
    return wcschr(L"\"(),:;<>[\\]", ch) == nullptr;
}

}  // namespace

int ParseReportServer(const wchar_t* text, ReportServerAddress& address)
{
    // Reset before anything can fail, so that even a null text leaves an empty host, port 80 and
    // no TLS.
    address.host.Assign(L"", 0);
    address.port = INTERNET_DEFAULT_HTTP_PORT;
    address.secure = 0;
    if (!text)
        return 0;
    WString rest;
    rest.Assign(text);
    rest.TrimLeft();
    rest.TrimRight();
    const wchar_t* p = rest.Text();
    if (CompareNoCaseAsciiN(p, L"https://", 8) == 0) {
        address.secure = 1;
        address.port = INTERNET_DEFAULT_HTTPS_PORT;
        p += 8;
    } else if (CompareNoCaseAsciiN(p, L"http://", 7) == 0) {
        p += 7;
    } else if (wcsstr(p, L"://")) {
        return 0;
    }
    const wchar_t* end = p;
    while (*end && *end != L':' && *end != L'/')
        ++end;
    if (end == p)
        return 0;
    // Only letters, digits, dot and hyphen pass, so "user@host" or a bracketed IPv6 address is
    // refused before the host is stored.
    for (const wchar_t* c = p; c < end; ++c) {
        bool letterOrDigit = (*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') || (*c >= L'0' && *c <= L'9');
        if (!letterOrDigit && *c != L'.' && *c != L'-')
            return 0;
    }
    address.host.Assign(p, static_cast<unsigned>(end - p));
    if (*end == L':') {
        wchar_t* after = nullptr;
        unsigned long port = wcstoul(end + 1, &after, 10);
        if (after == end + 1 || port == 0 || port > 65535)
            return 0;
        address.port = static_cast<INTERNET_PORT>(port);
        end = after;
    }
    // Only a closing '/' may follow: the service path is the program's own.
    if (*end == L'/')
        ++end;
    return *end == 0 ? 1 : 0;
}

int SiteUrlFrom(const wchar_t* value, WString& url)
{
    url.Assign(L"", 0);
    if (!value)
        return 0;
    WString text;
    text.Assign(value);
    int start = text.IndexOfNoCase(L"http://");
    if (start < 0)
        return 0;
    url.Assign(text.Text() + start);
    int bracket = url.FindChar(L']');
    if (bracket >= 0)
        url.Truncate(bracket);
    url.RemoveTrailingChar(L'/');
    return 1;
}

void VisibleSiteText(const wchar_t* url, WString& text)
{
    text.Assign(url ? url : L"");
    text.ReplaceNoCase(L"http://", L"");
}

int IsPlausibleEmail(const wchar_t* text)
{
    if (!text || !*text || wcslen(text) > EMAIL_MAX_LENGTH)
        return 0;
    const wchar_t* at = wcschr(text, L'@');
    if (!at || at == text || wcschr(at + 1, L'@'))
        return 0;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p != L'@' && !IsEmailCharacter(*p))
            return 0;
    }
    const wchar_t* domain = at + 1;
    const wchar_t* lastDot = wcsrchr(domain, L'.');
    // A dot inside the domain, not at either end, and no empty label.
    if (!lastDot || lastDot == domain || lastDot[1] == 0 || domain[0] == L'.' || wcsstr(domain, L".."))
        return 0;
    return 1;
}

int AddProblemReportForm(FormUploader& uploader, const ProblemReportContent& content)
{
    const struct
    {
        const wchar_t* name;
        const wchar_t* value;
    } fields[] = {
        {L"a", L"r"},
        {L"p", content.productName},
        {L"s", content.extraText},
        {L"v", content.fileVersion},
        {L"g", content.machineId},
        // An address left empty travels as an empty field: the form keeps its shape.
        {L"e", IsPlausibleEmail(content.email) ? content.email.Text() : L""},
        {L"x", content.description},
    };
    for (const auto& field : fields) {
        if (!uploader.AddPart(field.name, field.value, FORM_PART_FIELD)) {
            // The parts already added go too, so that a later Post cannot send half a form.
            uploader.ClearParts();
            return 0;
        }
    }
    // A file that cannot be opened leaves its part without content, and the report still goes out
    // with the fields.
    uploader.AddFile(L"d", content.dumpPath);
    uploader.AddFile(L"t", content.textPath);
    return 1;
}

ReportUploadResult ClassifyUpload(int posted, DWORD status, DWORD failure)
{
    ReportUploadResult result = {REPORT_FAILED, status, failure};
    // Once an answer was read only its status counts: 204 means sent, 302 or 404 a server error,
    // and a leftover system error is cleared.
    if (posted) {
        result.outcome = (status >= 200 && status < 300) ? REPORT_SENT : REPORT_SERVER_ERROR;
        result.failure = 0;
        return result;
    }
    switch (failure) {
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_INTERNET_CONNECTION_ABORTED:
        result.outcome = REPORT_UNREACHABLE;
        break;
    case ERROR_INTERNET_TIMEOUT:
        result.outcome = REPORT_TIMED_OUT;
        break;
    case ERROR_INTERNET_OPERATION_CANCELLED:
        result.outcome = REPORT_CANCELLED;
        break;
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
        result.outcome = REPORT_UNTRUSTED;
        break;
    case ERROR_MOD_NOT_FOUND:
        result.outcome = REPORT_NOT_SENT;
        break;
    default:
        break;
    }
    return result;
}

ReportUploadResult UploadProblemReport(FormUploader& uploader, const ProblemReportContent& content,
                                       const ReportServerAddress& server, const wchar_t* servicePath,
                                       const ReportTimeouts& timeouts, HWND owner)
{
    if (!AddProblemReportForm(uploader, content)) {
        ReportUploadResult notBuilt = {REPORT_NOT_SENT, 0, ERROR_NOT_ENOUGH_MEMORY};
        return notBuilt;
    }
    DWORD status = 0, failure = 0;
    FormPostRequest request = DefaultFormPostRequest(server.host, servicePath);
    request.port = server.port;
    request.secure = server.secure;
    request.owner = owner;
    request.status = &status;
    request.failure = &failure;
    request.connectTimeout = timeouts.connectMs;
    request.sendTimeout = timeouts.sendMs;
    request.receiveTimeout = timeouts.receiveMs;
    int posted = uploader.Post(request);
    return ClassifyUpload(posted, status, failure);
}

void DescribeReportOutcome(StringLoader& strings, const ReportUploadResult& result, const wchar_t* folder,
                           WString& message)
{
    // Each load reuses the loader's buffer: every text is copied before the next.
    WString reason;
    WString format;
    switch (result.outcome) {
    case REPORT_SENT:
        message.Assign(strings.Load(IDS_REPORT_SENT));
        return;
    case REPORT_SERVER_ERROR:
        format.Assign(strings.Load(IDS_REPORT_SERVER_ERROR));
        reason.Format(format, result.status);
        break;
    case REPORT_UNREACHABLE:
        reason.Assign(strings.Load(IDS_REPORT_UNREACHABLE));
        break;
    case REPORT_TIMED_OUT:
        reason.Assign(strings.Load(IDS_REPORT_TIMED_OUT));
        break;
    case REPORT_CANCELLED:
        reason.Assign(strings.Load(IDS_REPORT_CANCELLED));
        break;
    case REPORT_UNTRUSTED:
        reason.Assign(strings.Load(IDS_REPORT_UNTRUSTED));
        break;
    case REPORT_NOT_SENT:
        reason.Assign(strings.Load(IDS_REPORT_NOT_PREPARED));
        break;
    default:
        format.Assign(strings.Load(IDS_REPORT_CONNECTION_FAILED));
        reason.Format(format, result.failure);
        break;
    }
    WString place;
    place.Assign(folder && *folder ? folder : strings.Load(IDS_REPORT_THEIR_FOLDER));
    format.Assign(strings.Load(IDS_REPORT_NOT_SENT));
    message.Format(format, reason.Text(), place.Text());
}

MachineIdentifierJob::MachineIdentifierJob()
    : references(2), done(0), window(nullptr), message(0), programByte(0), adapterSource(nullptr),
      adapterContext(nullptr)
{
}

MachineIdentifierJob* MachineIdentifierJob::Start(BYTE programByte, MachineIdentifier::AdapterAddressSource source,
                                                  void* context)
{
    MachineIdentifierJob* job = new (std::nothrow) MachineIdentifierJob();
    if (!job)
        return nullptr;
    job->programByte = programByte;
    job->adapterSource = source;
    job->adapterContext = context;
    DWORD id = 0;
    HANDLE thread = job->finished.Create(1, 0) ? CreateThread(nullptr, 0, &MachineIdentifierJob::Run, job, 0, &id)
                                               : nullptr;
    if (!thread) {
        delete job;
        return nullptr;
    }
    CloseHandle(thread);
    return job;
}

DWORD WINAPI MachineIdentifierJob::Run(void* self)
{
    MachineIdentifierJob* job = static_cast<MachineIdentifierJob*>(self);
    MachineIdentifier identifier;
    if (job->adapterSource)
        identifier.SetAdapterAddressSource(job->adapterSource, job->adapterContext);
    identifier.GetText(job->text, job->programByte);
    job->finished.Set();
    // Done before the window is read: a window named after this still sees done, one named
    // before gets the message (perhaps both, which costs nothing).
    InterlockedExchange(&job->done, 1);
    HWND window = static_cast<HWND>(InterlockedCompareExchangePointer(&job->window, nullptr, nullptr));
    if (window)
        PostMessageW(window, job->message, 0, 0);
    job->Release();
    return 0;
}

void MachineIdentifierJob::NotifyWhenDone(HWND target, UINT notification)
{
    message = notification;
    InterlockedExchangePointer(&window, target);
    if (target && InterlockedCompareExchange(&done, 0, 0))
        PostMessageW(target, notification, 0, 0);
}

int MachineIdentifierJob::Wait(DWORD milliseconds, WString& out)
{
    if (!finished.Wait(milliseconds))
        return 0;
    out.Assign(text);
    return 1;
}

void MachineIdentifierJob::Release()
{
    if (InterlockedDecrement(&references) == 0)
        delete this;
}

ReportUploadJob::ReportUploadJob()
    : references(2), cancelled(0), done(0), timeouts(DEFAULT_REPORT_TIMEOUTS), window(nullptr), message(0), serial(0),
      identifier(nullptr), thread()
{
    result.outcome = REPORT_FAILED;
    result.status = 0;
    result.failure = 0;
}

ReportUploadJob::~ReportUploadJob()
{
    if (identifier)
        identifier->Release();
}

ReportUploadJob* ReportUploadJob::Start(const ProblemReportContent& content, const ReportServerAddress& server,
                                        const wchar_t* servicePath, const ReportTimeouts& timeouts, HWND window,
                                        UINT message, WPARAM serial, MachineIdentifierJob* identifier)
{
    ReportUploadJob* job = new (std::nothrow) ReportUploadJob();
    if (!job)
        return nullptr;
    job->content = content;
    job->server.host = server.host;
    job->server.port = server.port;
    job->server.secure = server.secure;
    job->servicePath.Assign(servicePath ? servicePath : REPORT_SERVICE_PATH);
    job->timeouts = timeouts;
    job->window = window;
    job->message = message;
    job->serial = serial;
    if (identifier) {
        identifier->AddRef();
        job->identifier = identifier;
    }
    DWORD id = 0;
    job->thread.Reset(CreateThread(nullptr, 0, &ReportUploadJob::Run, job, 0, &id));
    if (!job->thread) {
        delete job;
        return nullptr;
    }
    return job;
}

DWORD WINAPI ReportUploadJob::Run(void* self)
{
    ReportUploadJob* job = static_cast<ReportUploadJob*>(self);
    if (job->content.fileVersion.IsEmpty())
        ReadVersionString(job->content.fileVersion, L"FileVersion", nullptr);
    if (job->content.machineId.IsEmpty() &&
        !(job->identifier && job->identifier->Wait(MachineIdentifierJob::WAIT_LIMIT_MS, job->content.machineId))) {
        MachineIdentifier identifier;
        identifier.GetText(job->content.machineId, MACHINE_ID_PROGRAM_PROBLEM_REPORT);
    }
    if (!job->cancelled)
        job->result = UploadProblemReport(job->uploader, job->content, job->server, job->servicePath, job->timeouts,
                                          job->window);
    else
        job->result = ClassifyUpload(0, 0, ERROR_INTERNET_OPERATION_CANCELLED);
    InterlockedExchange(&job->done, 1);
    if (!job->cancelled && job->window)
        PostMessageW(job->window, job->message, job->serial, 0);
    job->Release();
    return 0;
}

void ReportUploadJob::Cancel()
{
    // The flag goes first: uploader.Cancel can make the request fail at once, and Run must then
    // find the flag set, or it would still post its message.
    InterlockedExchange(&cancelled, 1);
    uploader.Cancel();
}

// The decrement returns the new count, so one caller alone sees 0, whichever thread is last.
// Neither may touch the job after its own call.
void ReportUploadJob::Release()
{
    if (InterlockedDecrement(&references) == 0)
        delete this;
}
