// An HTML form of text fields and whole files sent as one multipart/form-data POST through
// WinINet, which is bound at run time. Used for the problem report: a fresh uploader per report,
// filled, posted once and discarded.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "core/CriticalSection.h"
#include "core/SyncEvent.h"
#include "platform/DynamicLibrary.h"
#include "sysinfo/File.h"
#include "text/WString.h"

// Part kinds.
enum : int
{
    FORM_PART_FIELD = 0,
    FORM_PART_FILE_HEADER = 1,
    FORM_PART_CLOSING = 2,
    FORM_PART_LINE_END = 3,
    FORM_PART_FILE_CONTENT = 4,  // made by AddFile only
};

// The boundary the form uses unless one of its parts contains it.
#define FORM_BOUNDARY L"-----------------------------1234567890123"

// What the form may hold: longer field values are cut, larger files are sent without content.
const unsigned FORM_FIELD_MAX_LENGTH = 32768;
const unsigned long long FORM_FILE_MAX_BYTES = 64ull * 1024 * 1024;

const DWORD FORM_TIMEOUT_SYSTEM = 0xFFFFFFFF;  // leave the system's time-out

struct FormPostRequest
{
    const wchar_t* host;
    const wchar_t* path;
    const wchar_t* agent;
    WString* response;    // the answer's body, every byte widened; may be null
    HWND owner;           // of the proxy credential dialog; null: the foreground window
    DWORD readLimit;      // bytes of the answer read at most; 0: no limit
    const wchar_t* user;  // both given (even empty): Basic authorisation
    const wchar_t* password;
    const wchar_t* proxyUser;
    const wchar_t* proxyPassword;
    INTERNET_PORT port;           // 443: the request is sent over TLS
    DWORD service;                // INTERNET_SERVICE_HTTP (3) only
    const wchar_t** acceptTypes;  // null: "*/*"
    DWORD* status;                // the answer's HTTP status; may be null
    DWORD downloadRate;           // KiB per second; 0: no limit
    DWORD uploadRate;
    const wchar_t* proxy;  // null or empty: the system's configured proxy settings
    DWORD connectTimeout;  // milliseconds, or FORM_TIMEOUT_SYSTEM
    DWORD sendTimeout;
    DWORD receiveTimeout;
    int secure;      // 1: TLS on any port
    DWORD* failure;  // the system error that ended a failed request; may be null
};

// The request of the problem report: POST to port 80 with every optional part left out.
FormPostRequest DefaultFormPostRequest(const wchar_t* host, const wchar_t* path);

class Stopwatch;

class FormUploader
{
public:
    FormUploader();
    FormUploader(const FormUploader&) = delete;
    FormUploader& operator=(const FormUploader&) = delete;
    ~FormUploader();

    // Nested: only the first loads "wininet.dll" and its entry points; 1 when all required
    // entry points are there.
    int Load();
    // Discards the parts; the last one releases the library. The count still outstanding.
    LONG Unload();

    // A part of `kind` (field, file header, closing, line end); 0 for another kind or no memory.
    // A field travels in the ANSI code page when that holds its text, else in UTF-8 with the
    // part header "Content-Type: text/plain; charset=UTF-8".
    int AddPart(const wchar_t* name, const wchar_t* value, int kind);
    // The file's header, its content (mapped, never read into memory) and a line end. 0 when the
    // file cannot be opened (or is larger than FORM_FILE_MAX_BYTES): its header stays, without
    // content.
    int AddFile(const wchar_t* name, const wchar_t* path);
    void ClearParts();

    // Sends the form and reads the answer; 1 when the answer could be read (whatever its
    // status). The parts are discarded afterwards.
    int Post(const FormPostRequest& request);
    // From another thread: ends the request in progress and any later one. It only asks: the
    // posting thread ends the request and closes its handles itself, except a request that one of
    // its calls waits on, which is closed here to end that call, as WinINet provides.
    void Cancel();

    // The boundary of the last Post, or the one it would use now.
    const wchar_t* Boundary() const { return boundary; }
    // Chooses a boundary that occurs in no part; 1/0 (0 only when every candidate occurs).
    int ChooseBoundary();
    // The number of parts in the chain.
    unsigned PartCount() const;

private:
    struct FormPart;
    struct EntryPoints;

    int Append(FormPart* part);
    int PartOccursIn(const char* text, unsigned length) const;
    int FormatPartTexts();
    // The request with its headers and every part, then the end of the request; 1/0.
    int SendBody(HINTERNET httpRequest, INTERNET_BUFFERSW* first, DWORD uploadRate, DWORD* failure);
    // `call`, a WinINet call that may wait on the request, with its result and error; 0 when a
    // cancel came first (the call is not made) or closed the request meanwhile (it is used no
    // more).
    template <class Call>
    int CallBlocking(HINTERNET httpRequest, const Call& call, BOOL* succeeded, DWORD* error);
    int EnterBlockingCall(HINTERNET httpRequest);
    int LeaveBlockingCall();
    int RunRequest(const FormPostRequest& request, const wchar_t* method, INTERNET_BUFFERSW* first);
    // Sleeps the rest of the time the piece may take at `rate` KiB/s.
    void Throttle(DWORD bytes, DWORD rate, Stopwatch& piece);

    DynamicLibrary library;
    FormPart* parts;
    FormPart** tail;
    HINTERNET internetHandle;
    volatile LONG useCount;
    volatile LONG cancelled;
    // What Cancel may touch, under `gate`: the request a call waits on, and whether Cancel took
    // it to close it; `abortClosed` is set while no such close is under way.
    CriticalSection gate;
    HINTERNET blockedRequest;
    int requestTaken;
    SyncEvent abortClosed;
    EntryPoints* entryPoints;
    wchar_t boundary[80];
};
