#include "crash/FormUploader.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#include "core/ProtectedText.h"
#include "sysinfo/Stopwatch.h"

namespace {

const DWORD BUFFERS_RECORD_SIZE = 40;  // sizeof(INTERNET_BUFFERSW) on 32-bit Windows
const DWORD RECEIVE_ROOM = 65538;
const DWORD READ_PIECE = 65537;
const DWORD WRITE_PIECE = 65536;
const DWORD REQUEST_FLAGS = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI |
                            INTERNET_FLAG_PRAGMA_NOCACHE;  // 0x84000300
const DWORD SEND_FLAGS = 0x2C;                             // HSR_SYNC | HSR_INITIATE | HSR_CHUNKED
const DWORD ERROR_UI_FLAGS = FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                             FLAGS_ERROR_UI_FLAGS_GENERATE_DATA;
const unsigned BOUNDARY_ATTEMPTS = 64;
const DWORD SOCKET_TIMED_OUT = 10060;  // WSAETIMEDOUT
// How long the posting thread waits for a cancel's close of the request before WinINet may go.
const DWORD ABORT_CLOSE_LIMIT_MS = 10000;

typedef HINTERNET(WINAPI* InternetOpenWFunction)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
typedef HINTERNET(WINAPI* InternetConnectWFunction)(HINTERNET, LPCWSTR, INTERNET_PORT, LPCWSTR, LPCWSTR, DWORD, DWORD,
                                                    DWORD_PTR);
typedef HINTERNET(WINAPI* HttpOpenRequestWFunction)(HINTERNET, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR*, DWORD,
                                                    DWORD_PTR);
typedef BOOL(WINAPI* HttpSendRequestExWFunction)(HINTERNET, LPINTERNET_BUFFERSW, LPINTERNET_BUFFERSW, DWORD, DWORD_PTR);
typedef BOOL(WINAPI* HttpEndRequestWFunction)(HINTERNET, LPINTERNET_BUFFERSW, DWORD, DWORD_PTR);
typedef BOOL(WINAPI* HttpQueryInfoWFunction)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
typedef BOOL(WINAPI* InternetSetOptionWFunction)(HINTERNET, DWORD, LPVOID, DWORD);
typedef BOOL(WINAPI* InternetWriteFileFunction)(HINTERNET, LPCVOID, DWORD, LPDWORD);
typedef BOOL(WINAPI* InternetReadFileFunction)(HINTERNET, LPVOID, DWORD, LPDWORD);
typedef DWORD(WINAPI* InternetErrorDlgFunction)(HWND, HINTERNET, DWORD, DWORD, LPVOID*);
typedef BOOL(WINAPI* InternetCloseHandleFunction)(HINTERNET);

// The entry points bound by name, in this order; the two cookie "Ex" functions may be missing.
const char* const ENTRY_NAMES[] = {
    "HttpSendRequestW",     "HttpSendRequestExW",   "HttpAddRequestHeadersW", "HttpEndRequestW",
    "InternetGetCookieW",   "InternetGetCookieExW", "InternetSetCookieW",     "InternetSetCookieExW",
    "InternetQueryOptionW", "InternetOpenW",        "HttpOpenRequestW",       "FtpOpenFileW",
    "InternetSetOptionW",   "HttpQueryInfoW",       "InternetConnectW",       "InternetOpenUrlW",
    "InternetCrackUrlW",    "InternetReadFile",     "InternetWriteFile",      "InternetErrorDlg",
    "InternetCloseHandle",
};
enum EntryIndex
{
    HTTP_SEND_REQUEST,
    HTTP_SEND_REQUEST_EX,
    HTTP_ADD_REQUEST_HEADERS,
    HTTP_END_REQUEST,
    GET_COOKIE,
    GET_COOKIE_EX,
    SET_COOKIE,
    SET_COOKIE_EX,
    QUERY_OPTION,
    OPEN,
    HTTP_OPEN_REQUEST,
    FTP_OPEN_FILE,
    SET_OPTION,
    HTTP_QUERY_INFO,
    CONNECT,
    OPEN_URL,
    CRACK_URL,
    READ_FILE,
    WRITE_FILE,
    ERROR_DIALOG,
    CLOSE_HANDLE,
    ENTRY_COUNT
};
static_assert(sizeof(ENTRY_NAMES) / sizeof(ENTRY_NAMES[0]) == ENTRY_COUNT, "one name per entry point");

// A name or file name inside the quotes of a Content-Disposition header: quote, CR and LF are
// percent-encoded as browsers do, so no value can end the header or start another.
void QuoteSafe(const wchar_t* text, WString& out)
{
    out.Assign(L"", 0);
    for (const wchar_t* p = text ? text : L""; *p; ++p) {
        if (*p == L'"')
            out.Append(L"%22");
        else if (*p == L'\r')
            out.Append(L"%0D");
        else if (*p == L'\n')
            out.Append(L"%0A");
        else
            out.AppendChar(*p);
    }
}

const void* FindBytes(const void* haystack, SIZE_T length, const char* needle, SIZE_T needleLength)
{
    if (!haystack || needleLength == 0 || length < needleLength)
        return nullptr;
    const char* bytes = static_cast<const char*>(haystack);
    const char* last = bytes + (length - needleLength);
    for (const char* p = bytes; p <= last; ++p) {
        p = static_cast<const char*>(memchr(p, needle[0], static_cast<size_t>(last - p) + 1));
        if (!p)
            return nullptr;
        if (memcmp(p, needle, needleLength) == 0)
            return p;
    }
    return nullptr;
}

}  // namespace

struct FormUploader::EntryPoints
{
    void* entries[ENTRY_COUNT];
    template <class F>
    F Get(EntryIndex index) const
    {
        return reinterpret_cast<F>(entries[index]);
    }
};

struct FormUploader::FormPart
{
    int kind;
    WString name;   // quote-safe
    WString value;  // field value, or the file name part for a header
    WString text;   // what is sent, formatted with the boundary
    int utf8;       // a field whose text the ANSI code page does not hold
    File file;
    void* data;
    DWORD length;
    INTERNET_BUFFERSW buffers;
    FormPart* next;
};

FormPostRequest DefaultFormPostRequest(const wchar_t* host, const wchar_t* path)
{
    FormPostRequest request;
    ZeroMemory(&request, sizeof(request));
    request.host = host;
    request.path = path;
    request.agent = L"";
    request.port = INTERNET_DEFAULT_HTTP_PORT;
    request.service = INTERNET_SERVICE_HTTP;
    request.connectTimeout = FORM_TIMEOUT_SYSTEM;
    request.sendTimeout = FORM_TIMEOUT_SYSTEM;
    request.receiveTimeout = FORM_TIMEOUT_SYSTEM;
    return request;
}

FormUploader::FormUploader()
    : parts(nullptr), tail(&parts), internetHandle(nullptr), useCount(0), cancelled(0), blockedRequest(nullptr),
      requestTaken(0), entryPoints(new (std::nothrow) EntryPoints())
{
    lstrcpynW(boundary, FORM_BOUNDARY, 80);
    abortClosed.Create(1, 1);
}

FormUploader::~FormUploader()
{
    ClearParts();
    while (useCount > 0)
        Unload();
    delete entryPoints;
}

int FormUploader::Load()
{
    if (InterlockedIncrement(&useCount) > 1)
        return 1;
    int complete = entryPoints && library.Load(L"wininet.dll");
    for (int i = 0; complete && i < ENTRY_COUNT; ++i) {
        entryPoints->entries[i] = reinterpret_cast<void*>(library.GetEntry(ENTRY_NAMES[i]));
        if (!entryPoints->entries[i] && i != GET_COOKIE_EX && i != SET_COOKIE_EX)
            complete = 0;
    }
    if (!complete) {
        Unload();
        return 0;
    }
    return 1;
}

LONG FormUploader::Unload()
{
    ClearParts();
    LONG remaining = InterlockedDecrement(&useCount);
    if (remaining > 0)
        return remaining;
    if (remaining < 0)
        InterlockedExchange(&useCount, 0);
    if (entryPoints)
        ZeroMemory(entryPoints->entries, sizeof(entryPoints->entries));
    library.Unload();
    return 0;
}

int FormUploader::Append(FormPart* part)
{
    part->next = nullptr;
    *tail = part;
    tail = &part->next;
    return 1;
}

unsigned FormUploader::PartCount() const
{
    unsigned count = 0;
    for (FormPart* part = parts; part; part = part->next)
        ++count;
    return count;
}

int FormUploader::AddPart(const wchar_t* name, const wchar_t* value, int kind)
{
    if (kind < FORM_PART_FIELD || kind > FORM_PART_LINE_END)
        return 0;
    FormPart* part = new (std::nothrow) FormPart();
    if (!part)
        return 0;
    part->kind = kind;
    part->utf8 = 0;
    part->data = nullptr;
    part->length = 0;
    QuoteSafe(name, part->name);
    if (kind == FORM_PART_FILE_HEADER) {
        QuoteSafe(FileNamePart(value ? value : L""), part->value);
    } else if (kind == FORM_PART_FIELD) {
        const wchar_t* text = value ? value : L"";
        unsigned length = static_cast<unsigned>(wcslen(text));
        if (length > FORM_FIELD_MAX_LENGTH)
            length = FORM_FIELD_MAX_LENGTH;
        if (!part->value.Assign(text, length)) {
            delete part;
            return 0;
        }
        part->utf8 = !AnsiCodePageCarries(part->name) || !AnsiCodePageCarries(part->value);
    }
    return Append(part);
}

int FormUploader::AddFile(const wchar_t* name, const wchar_t* path)
{
    if (!AddPart(name, path, FORM_PART_FILE_HEADER))
        return 0;
    FormPart* content = new (std::nothrow) FormPart();
    if (!content)
        return 0;
    content->kind = FORM_PART_FILE_CONTENT;
    content->utf8 = 0;
    content->data = nullptr;
    content->length = 0;
    if (!path || !*path ||
        !content->file.Open(path, FILE_MODE_READ, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        delete content;
        return 0;
    }
    unsigned long long size = content->file.GetSize();
    if (size > FORM_FILE_MAX_BYTES) {
        delete content;
        return 0;
    }
    if (size > 0) {
        content->data = content->file.Map(0, 0, nullptr, 0);
        content->length = content->data ? static_cast<DWORD>(size) : 0;
    }
    Append(content);
    return AddPart(nullptr, nullptr, FORM_PART_LINE_END);
}

void FormUploader::ClearParts()
{
    while (parts) {
        FormPart* next = parts->next;
        delete parts;
        parts = next;
    }
    tail = &parts;
}

int FormUploader::PartOccursIn(const char* text, unsigned length) const
{
    for (FormPart* part = parts; part; part = part->next) {
        if (part->kind == FORM_PART_FILE_CONTENT) {
            if (FindBytes(part->data, part->length, text, length))
                return 1;
            continue;
        }
        WString* pieces[2] = {&part->name, &part->value};
        for (WString* piece : pieces) {
            if (piece->IsEmpty())
                continue;
            const char* narrow = piece->ToNarrow(part->utf8 ? WString::NARROW_UTF8 : WString::NARROW_ANSI);
            if (narrow && FindBytes(narrow, strlen(narrow), text, length))
                return 1;
        }
    }
    return 0;
}

int FormUploader::ChooseBoundary()
{
    // The usual boundary first; a part that contains it gets the form a longer one.
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    DWORD seed = counter.LowPart ^ GetCurrentThreadId();
    for (unsigned attempt = 0; attempt < BOUNDARY_ATTEMPTS; ++attempt) {
        if (attempt == 0) {
            lstrcpynW(boundary, FORM_BOUNDARY, 80);
        } else {
            seed = seed * 1664525u + 1013904223u;
            DWORD more = seed * 22695477u + attempt;
            wsprintfW(boundary, L"%s%08X%08X", FORM_BOUNDARY, seed, more);
        }
        char narrow[80];
        WideToNarrow(boundary, narrow, 80);
        if (!PartOccursIn(narrow, static_cast<unsigned>(strlen(narrow))))
            return 1;
    }
    return 0;
}

int FormUploader::FormatPartTexts()
{
    for (FormPart* part = parts; part; part = part->next) {
        int formatted = 1;
        switch (part->kind) {
        case FORM_PART_FIELD:
            if (part->utf8)
                // RFC 7578: a field's own character set in its part's header.
                formatted = part->text.Format(L"--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n"
                                              L"Content-Type: text/plain; charset=UTF-8\r\n\r\n%s\r\n",
                                              boundary, part->name.Text(), part->value.Text());
            else
                formatted = part->text.Format(L"--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s\r\n",
                                              boundary, part->name.Text(), part->value.Text());
            break;
        case FORM_PART_FILE_HEADER:
            formatted = part->text.Format(L"--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                                          L"Content-Type: application/octet-stream\r\n\r\n",
                                          boundary, part->name.Text(), part->value.Text());
            break;
        case FORM_PART_LINE_END:
            formatted = part->text.Assign(L"\r\n");
            break;
        case FORM_PART_CLOSING:
            formatted = part->text.Format(L"--%s--\r\n", boundary);
            break;
        default:
            continue;  // file content is its mapped view
        }
        char* narrow = formatted ? part->text.ToNarrow(part->utf8 ? WString::NARROW_UTF8 : WString::NARROW_ANSI)
                                 : nullptr;
        if (!narrow)
            return 0;
        part->data = narrow;
        part->length = static_cast<DWORD>(strlen(narrow));
    }
    return 1;
}

int FormUploader::Post(const FormPostRequest& request)
{
    if (!AddPart(nullptr, nullptr, FORM_PART_CLOSING) || !ChooseBoundary() || !FormatPartTexts()) {
        ClearParts();
        return 0;
    }
    DWORD total = 0;
    for (FormPart* part = parts; part; part = part->next)
        total += part->length;
    for (FormPart* part = parts; part; part = part->next) {
        ZeroMemory(&part->buffers, sizeof(part->buffers));
        part->buffers.dwStructSize = BUFFERS_RECORD_SIZE;
        part->buffers.Next = part->next ? &part->next->buffers : nullptr;
        part->buffers.lpvBuffer = part->data;
        part->buffers.dwBufferLength = part->length;
        part->buffers.dwBufferTotal = total;
    }

    WString headers;
    headers.Format(L"Content-Type: multipart/form-data; boundary=%s", boundary);
    if (request.user && request.password) {
        WString credentials;
        credentials.Format(L"%s:%s", request.user, request.password);
        const char* narrow = credentials.ToNarrow();
        WString encoded;
        if (narrow &&
            Base64Encode(reinterpret_cast<const BYTE*>(narrow), static_cast<DWORD>(strlen(narrow)), encoded)) {
            WString line;
            line.Format(L"%sAuthorization: Basic %s", L"\r\n", encoded.Text());
            headers.Append(line);
        }
    }
    parts->buffers.lpcszHeader = headers.Text();
    parts->buffers.dwHeadersLength = headers.Length();
    parts->buffers.dwHeadersTotal = headers.Length();

    int result = RunRequest(request, L"POST", &parts->buffers);
    ClearParts();
    return result;
}

void FormUploader::Cancel()
{
    HINTERNET request = nullptr;
    InternetCloseHandleFunction close = nullptr;
    {
        CriticalSectionLock lock(gate);
        InterlockedExchange(&cancelled, 1);
        // WinINet is loaded while a call waits on the request: the posting thread leaves the call
        // (under the gate) before it closes anything or unloads.
        if (blockedRequest && !requestTaken) {
            request = blockedRequest;
            close = entryPoints->Get<InternetCloseHandleFunction>(CLOSE_HANDLE);
            requestTaken = 1;
            abortClosed.Reset();
        }
    }
    // Outside the gate: the close may take until the waiting call has let go of the request.
    if (request) {
        close(request);
        abortClosed.Set();
    }
}

int FormUploader::EnterBlockingCall(HINTERNET httpRequest)
{
    CriticalSectionLock lock(gate);
    if (cancelled)
        return 0;
    blockedRequest = httpRequest;
    return 1;
}

int FormUploader::LeaveBlockingCall()
{
    CriticalSectionLock lock(gate);
    blockedRequest = nullptr;
    return requestTaken ? 0 : 1;
}

void FormUploader::Throttle(DWORD bytes, DWORD rate, Stopwatch& piece)
{
    if (rate == 0)
        return;
    ULONGLONG wanted = static_cast<ULONGLONG>(bytes / 1024) * (1000 / rate);
    piece.Stop();
    ULONGLONG took = piece.ElapsedMilliseconds();
    if (wanted > took)
        Sleep(static_cast<DWORD>(wanted - took));
}

template <class Call>
int FormUploader::CallBlocking(HINTERNET httpRequest, const Call& call, BOOL* succeeded, DWORD* error)
{
    if (!EnterBlockingCall(httpRequest))
        return 0;
    *succeeded = call();
    *error = GetLastError();
    return LeaveBlockingCall();
}

int FormUploader::SendBody(HINTERNET httpRequest, INTERNET_BUFFERSW* first, DWORD uploadRate, DWORD* failure)
{
    const EntryPoints& api = *entryPoints;
    BOOL done = FALSE;
    DWORD error = 0;
    if (!CallBlocking(
            httpRequest,
            [&] {
                return api.Get<HttpSendRequestExWFunction>(HTTP_SEND_REQUEST_EX)(httpRequest, first, nullptr,
                                                                                 SEND_FLAGS, 0);
            },
            &done, &error))
        return 0;
    if (!done) {
        *failure = error;
        return 0;
    }
    for (INTERNET_BUFFERSW* piece = first ? first->Next : nullptr; piece; piece = piece->Next) {
        if (!piece->lpvBuffer)
            continue;
        const BYTE* data = static_cast<const BYTE*>(piece->lpvBuffer);
        if (uploadRate == 0) {
            DWORD written = 0;
            if (!CallBlocking(
                    httpRequest,
                    [&] {
                        return api.Get<InternetWriteFileFunction>(WRITE_FILE)(httpRequest, data, piece->dwBufferLength,
                                                                              &written);
                    },
                    &done, &error))
                return 0;
            if (!done || written != piece->dwBufferLength) {
                *failure = error;
                return 0;
            }
            continue;
        }
        for (DWORD offset = 0; offset < piece->dwBufferLength;) {
            DWORD size = piece->dwBufferLength - offset;
            if (size > WRITE_PIECE)
                size = WRITE_PIECE;
            Stopwatch watch;
            watch.Start();
            DWORD written = 0;
            if (!CallBlocking(
                    httpRequest,
                    [&] {
                        return api.Get<InternetWriteFileFunction>(WRITE_FILE)(httpRequest, data + offset, size,
                                                                              &written);
                    },
                    &done, &error))
                return 0;
            if (!done || written != size)
                break;
            offset += size;
            Throttle(size, uploadRate, watch);
        }
    }
    if (!CallBlocking(
            httpRequest,
            [&] { return api.Get<HttpEndRequestWFunction>(HTTP_END_REQUEST)(httpRequest, nullptr, HSR_INITIATE, 0); },
            &done, &error))
        return 0;
    if (!done) {
        *failure = error;
        return 0;
    }
    return 1;
}

int FormUploader::RunRequest(const FormPostRequest& request, const wchar_t* method, INTERNET_BUFFERSW* first)
{
    if (request.status)
        *request.status = 200;
    if (request.failure)
        *request.failure = 0;
    if (!Load()) {
        if (request.failure)
            *request.failure = ERROR_MOD_NOT_FOUND;
        return 0;
    }
    if (request.response)
        request.response->Assign(L"", 0);
    {
        CriticalSectionLock lock(gate);
        requestTaken = 0;
    }
    const EntryPoints& api = *entryPoints;
    InternetCloseHandleFunction close = api.Get<InternetCloseHandleFunction>(CLOSE_HANDLE);
    InternetSetOptionWFunction setOption = api.Get<InternetSetOptionWFunction>(SET_OPTION);

    int result = 0;
    DWORD failure = 0;
    HINTERNET connection = nullptr;
    HINTERNET httpRequest = nullptr;
    BYTE* receiveBuffer = nullptr;
    bool useProxy = request.proxy && *request.proxy;
    HINTERNET session = nullptr;
    if (cancelled)
        goto done;
    session = api.Get<InternetOpenWFunction>(OPEN)(request.agent ? request.agent : L"",
                                                   useProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_PRECONFIG,
                                                   useProxy ? request.proxy : nullptr, nullptr, 0);
    if (!session) {
        failure = GetLastError();
        goto done;
    }
    internetHandle = session;
    {
        const DWORD timeouts[3][2] = {{INTERNET_OPTION_CONNECT_TIMEOUT, request.connectTimeout},
                                      {INTERNET_OPTION_SEND_TIMEOUT, request.sendTimeout},
                                      {INTERNET_OPTION_RECEIVE_TIMEOUT, request.receiveTimeout}};
        for (const auto& timeout : timeouts) {
            DWORD value = timeout[1];
            if (value != FORM_TIMEOUT_SYSTEM)
                setOption(session, timeout[0], &value, sizeof(value));
        }
    }
    receiveBuffer = static_cast<BYTE*>(malloc(RECEIVE_ROOM));
    if (!receiveBuffer) {
        failure = ERROR_NOT_ENOUGH_MEMORY;
        goto done;
    }
    connection = api.Get<InternetConnectWFunction>(CONNECT)(session, request.host, request.port, request.user,
                                                            request.password, request.service, 0,
                                                            reinterpret_cast<DWORD_PTR>(this));
    if (!connection) {
        failure = GetLastError();
        goto done;
    }
    if (request.proxyUser)
        setOption(connection, INTERNET_OPTION_PROXY_USERNAME, const_cast<wchar_t*>(request.proxyUser),
                  static_cast<DWORD>(wcslen(request.proxyUser)));
    if (request.proxyPassword)
        setOption(connection, INTERNET_OPTION_PROXY_PASSWORD, const_cast<wchar_t*>(request.proxyPassword),
                  static_cast<DWORD>(wcslen(request.proxyPassword)));
    if (request.service != INTERNET_SERVICE_HTTP) {
        failure = ERROR_INVALID_PARAMETER;
        goto done;
    }
    {
        const wchar_t* anyType[] = {L"*/*", nullptr};
        DWORD flags = REQUEST_FLAGS;
        if (request.port == INTERNET_DEFAULT_HTTPS_PORT || request.secure)
            flags |= INTERNET_FLAG_SECURE;
        httpRequest = api.Get<HttpOpenRequestWFunction>(HTTP_OPEN_REQUEST)(
            connection, method, request.path, nullptr, nullptr,
            const_cast<LPCWSTR*>(request.acceptTypes ? request.acceptTypes : anyType), flags,
            reinterpret_cast<DWORD_PTR>(this));
    }
    if (!httpRequest) {
        failure = GetLastError();
        goto done;
    }
    {
        // Time-outs again on the request: not every WinINet passes them down from the session.
        const DWORD timeouts[2][2] = {{INTERNET_OPTION_SEND_TIMEOUT, request.sendTimeout},
                                      {INTERNET_OPTION_RECEIVE_TIMEOUT, request.receiveTimeout}};
        for (const auto& timeout : timeouts) {
            DWORD value = timeout[1];
            if (value != FORM_TIMEOUT_SYSTEM)
                setOption(httpRequest, timeout[0], &value, sizeof(value));
        }
    }
    if (!SendBody(httpRequest, first, request.uploadRate, &failure))
        goto done;
    {
        HttpQueryInfoWFunction queryInfo = api.Get<HttpQueryInfoWFunction>(HTTP_QUERY_INFO);
        DWORD code = 0, size = sizeof(code);
        if (queryInfo(httpRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr)) {
            if (request.status)
                *request.status = code;
            if (code == HTTP_STATUS_PROXY_AUTH_REQ && !cancelled) {
                // The credential dialog needs an owner: ours, the foreground window, or the desktop.
                HWND owner = request.owner ? request.owner : GetForegroundWindow();
                if (!owner)
                    owner = GetDesktopWindow();
                DWORD answer = api.Get<InternetErrorDlgFunction>(ERROR_DIALOG)(
                    owner, httpRequest, ERROR_INTERNET_INCORRECT_PASSWORD, ERROR_UI_FLAGS, nullptr);
                if (answer == ERROR_INTERNET_FORCE_RETRY) {
                    // The form again, now with the proxy credentials the user gave: a repeat
                    // without the body would deliver an empty report.
                    if (!SendBody(httpRequest, first, request.uploadRate, &failure)) {
                        if (failure != ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED)
                            goto done;
                        DWORD noCertificate = 0;
                        setOption(httpRequest, INTERNET_OPTION_SECURITY_SELECT_CLIENT_CERT, &noCertificate,
                                  sizeof(noCertificate));
                        if (!SendBody(httpRequest, first, request.uploadRate, &failure))
                            goto done;
                    }
                    size = sizeof(code);
                    if (queryInfo(httpRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size,
                                  nullptr) &&
                        request.status)
                        *request.status = code;
                }
            }
        }
        DWORD contentLength = 0;
        size = sizeof(contentLength);
        queryInfo(httpRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &contentLength, &size, nullptr);
    }
    {
        DWORD remaining = request.readLimit;
        for (;;) {
            DWORD ask = READ_PIECE;
            if (request.readLimit && remaining < ask)
                ask = remaining;
            DWORD read = 0;
            Stopwatch watch;
            watch.Start();
            BOOL got = FALSE;
            DWORD error = 0;
            if (!CallBlocking(
                    httpRequest,
                    [&] {
                        return api.Get<InternetReadFileFunction>(READ_FILE)(httpRequest, receiveBuffer, ask, &read);
                    },
                    &got, &error))
                break;
            if (!got) {
                if (!result)
                    failure = error;
                break;
            }
            result = 1;
            if (read == 0)
                break;
            if (request.response) {
                WString piece;
                piece.AssignNarrow(reinterpret_cast<const char*>(receiveBuffer), read, 1, CP_ACP);
                request.response->Append(piece);
            }
            Throttle(read, request.downloadRate, watch);
            if (request.readLimit) {
                remaining -= read;
                if (remaining == 0)
                    break;
            }
        }
    }

done:
    if (!result && cancelled)
        failure = ERROR_INTERNET_OPERATION_CANCELLED;
    else if (failure == SOCKET_TIMED_OUT)
        failure = ERROR_INTERNET_TIMEOUT;  // Wine passes the socket's own time-out through
    free(receiveBuffer);
    if (request.failure)
        *request.failure = result ? 0 : failure;
    {
        // No call waits on the request any more, so this no longer changes.
        int aborted;
        {
            CriticalSectionLock lock(gate);
            aborted = requestTaken;
        }
        // A request that a cancel closed is closed already; the rest is this thread's to close,
        // once that close is over, and then WinINet may go. A close that never ends leaves
        // everything as it is (loaded until the uploader goes).
        if (aborted && !abortClosed.Wait(ABORT_CLOSE_LIMIT_MS)) {
            ClearParts();
            return result;
        }
        if (httpRequest && !aborted)
            close(httpRequest);
    }
    if (connection)
        close(connection);
    if (session)
        close(session);
    internetHandle = nullptr;
    Unload();
    return result;
}
