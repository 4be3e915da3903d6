#include "crash/CrashHandler.h"

#include <exception>
#include <string.h>

#include "crash/DebugReport.h"
#include "platform/SystemApiTable.h"
#include "sysinfo/ErrorReportingRegistration.h"
#include "sysinfo/ProcessorInfo.h"
#include "ui/VersionResources.h"

namespace {

// Set by the first exception that reaches the filter, never cleared: one report per process.
volatile LONG reportActive = 0;
CrashHandler* volatile currentHandler = nullptr;
// The module and thread lists of the report being made (one report at a time).
ReportRecords reportRecords;

const DWORD REPORT_THREAD_STACK = 1024 * 1024;
const DWORD STOP_TIME_LIMIT_MS = 5000;
// How long the handler waits at its construction for its report thread to have started.
const DWORD READY_TIME_LIMIT_MS = 5000;
// The code the C++ runtime of the other compiler raises for a throw; an uncaught throw here is
// reported under the same name.
const DWORD CPP_EXCEPTION_CODE = 0xE06D7363;

// A C++ exception that nobody catches ends in std::terminate, which in this runtime does not
// raise anything the filter would see: raise it, so that it is reported like any other failure.
void RaiseUncaughtCppException() { RaiseException(CPP_EXCEPTION_CODE, EXCEPTION_NONCONTINUABLE, 0, nullptr); }

HANDLE NewEvent(BOOL manualReset) { return CreateEventW(nullptr, manualReset, FALSE, nullptr); }

}  // namespace

CrashHandler::CrashHandler(DWORD options)
    : serverHost(), servicePath(), productName(), extraText(), iconId(0), problemReport(nullptr), reportThreadId(0),
      requestException(nullptr), requestThreadId(0), requestResult(1), reportCompleted(0), versionName(512)
{
    dumpPath[0] = 0;
    textPath[0] = 0;
    PrepareReportFiles();
    startEvent.Reset(NewEvent(FALSE));
    filesEvent.Reset(NewEvent(TRUE));
    doneEvent.Reset(NewEvent(TRUE));
    readyEvent.Reset(NewEvent(TRUE));
    // Made and started now, so that its stack, its handle and its start (which takes from the
    // heap, for the thread's own data) are behind it before anything can fail. A thread left
    // suspended would cost less while it waits (about a megabyte less under Wine), but would start
    // only after the crash, on a heap that may be damaged, and end before the report.
    if (startEvent.IsValid() && filesEvent.IsValid() && doneEvent.IsValid())
        reportThread.Reset(CreateThread(nullptr, REPORT_THREAD_STACK, &CrashHandler::ReportThreadEntry, this,
                                        STACK_SIZE_PARAM_IS_A_RESERVATION, &reportThreadId));
    if (!reportThread.IsValid())
        reportThreadId = 0;
    // CreateThread returns before the thread has started: a crash right after would find it still
    // starting, on a heap that may then be damaged, so the handler waits for it to be there.
    else if (readyEvent.IsValid())
        WaitForSingleObject(readyEvent.Get(), READY_TIME_LIMIT_MS);
    if (!(options & OPTION_NO_FILTER))
        InstallFilter(1);
}

void CrashHandler::PrepareReportFiles()
{
    wchar_t reportBase[REPORT_BASE_LENGTH];
    wchar_t tempBase[TEMP_BASE_LENGTH];
    ComputeReportBases(reportBase, tempBase);
    PrepareReportFile(reportBase, tempBase, L"_Debug.txt", textPlaces);
    PrepareReportFile(reportBase, tempBase, L"_Debug.dmp", dumpPlaces);
    // Bound now, so that registering the files after a crash loads no library.
    SystemApi().HasWerRegisterFile();
}

CrashHandler::~CrashHandler()
{
    if (currentHandler == this)
        currentHandler = nullptr;
    if (reportThread.IsValid()) {
        // A null request tells the report thread to end; it ends by itself (a thread killed from
        // outside can take Wine's whole process down while it ends).
        requestThreadId = 0;
        requestException = reinterpret_cast<EXCEPTION_POINTERS*>(-1);
        SetEvent(startEvent.Get());
        WaitForSingleObject(reportThread.Get(), STOP_TIME_LIMIT_MS);
    }
    debugHelp.Unload();
}

CrashHandler* CrashHandler::Current() { return currentHandler; }

LPTOP_LEVEL_EXCEPTION_FILTER CrashHandler::InstallFilter(int on)
{
    if (on != 1) {
        LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(nullptr);
        SetUnhandledExceptionFilter(previous);
        return previous;
    }
    currentHandler = this;
    std::set_terminate(RaiseUncaughtCppException);
    return SetUnhandledExceptionFilter(&CrashHandler::OnUnhandledException);
}

void CrashHandler::Register(DWORD icon, const wchar_t* host, const wchar_t* path, const wchar_t* product,
                            const wchar_t* extra)
{
    iconId = icon;
    serverHost = host ? host : L"";
    servicePath = path ? path : L"";
    if (product)
        productName = product;
    else if (!ReadVersionString(productName, L"InternalName", nullptr))
        productName = L"";
    extraText = extra ? extra : L"";
}

LONG WINAPI CrashHandler::OnUnhandledException(EXCEPTION_POINTERS* exception)
{
    CrashHandler* handler = currentHandler;
    if (!handler)
        return EXCEPTION_CONTINUE_SEARCH;
    if (handler->reportThreadId != 0 && GetCurrentThreadId() == handler->reportThreadId) {
        // The report itself failed: end its thread, so that the waiting thread carries on and
        // the process ends.
        InterlockedExchange(&reportActive, 1);
        ExitThread(1);
    }
    if (InterlockedExchange(&reportActive, 1) != 0) {
        // Another exception while the report is made (or after it): no second report, and the
        // first one is not cut short by this thread taking the process down.
        int completed = 0;
        handler->WaitForReport(&completed);
        return EXCEPTION_CONTINUE_SEARCH;
    }
    int result = handler->WriteReport(exception);
    DWORD code = exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0;
    // A report that failed or did not finish in time means the process is too damaged (a heap
    // that no longer works, a lock that is never released) for the system's own crash handling
    // as well, which would then hang: the process ends here.
    if (!handler->reportCompleted)
        TerminateProcess(GetCurrentProcess(), code);
    // The system's own crash handling runs on the faulting thread's stack: after a stack overflow
    // there is none left for it, and it would fault again and hang. The process ends instead.
    if (code == EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_EXECUTE_HANDLER;
    return result == 1 ? EXCEPTION_CONTINUE_SEARCH : EXCEPTION_EXECUTE_HANDLER;
}

int CrashHandler::WriteReport(EXCEPTION_POINTERS* exception)
{
    requestException = exception;
    requestThreadId = GetCurrentThreadId();
    if (!reportThread.IsValid() || requestThreadId == reportThreadId) {
        MakeReport();
        reportCompleted = 1;
        return requestResult;
    }
    ResetEvent(filesEvent.Get());
    ResetEvent(doneEvent.Get());
    SetEvent(startEvent.Get());
    int completed = 0;
    int result = WaitForReport(&completed);
    reportCompleted = completed;
    return result;
}

int CrashHandler::WaitForReport(int* completed)
{
    *completed = 0;
    if (!reportThread.IsValid())
        return 1;
    HANDLE files[] = {filesEvent.Get(), reportThread.Get()};
    if (WaitForMultipleObjects(2, files, FALSE, FILES_TIME_LIMIT_MS) != WAIT_OBJECT_0)
        return 1;
    HANDLE done[] = {doneEvent.Get(), reportThread.Get()};
    if (WaitForMultipleObjects(2, done, FALSE, INFINITE) != WAIT_OBJECT_0)
        return 1;
    *completed = 1;
    return requestResult;
}

DWORD WINAPI CrashHandler::ReportThreadEntry(void* self)
{
    CrashHandler* handler = static_cast<CrashHandler*>(self);
    if (handler->readyEvent.IsValid())
        SetEvent(handler->readyEvent.Get());
    for (;;) {
        WaitForSingleObject(handler->startEvent.Get(), INFINITE);
        if (handler->requestException == reinterpret_cast<EXCEPTION_POINTERS*>(-1))
            return 0;
        handler->MakeReport();
    }
}

void CrashHandler::MakeReport()
{
    EXCEPTION_POINTERS* exception = requestException;
    DWORD faultingThreadId = requestThreadId;
    requestResult = 1;
    {
        // The text file first, as it needs nothing from the heap, which may be what failed: the
        // processor facts (a library loaded), registering the files and most of all the
        // debug-help library and the dump need it. The text's first part is on disk before they
        // are tried.
        KernelHandle text(CreateReportFile(textPlaces, textPath));
        if (!text.IsValid())
            textPath[0] = 0;
        ProcessorInfo processors;
        ErrorReportingRegistration registration;
        ReportWriter writer(text.Get());
        int isNt = WriteReportHead(writer, exception, faultingThreadId, processors);
        if (text.IsValid())
            registration.RegisterFile(textPath);
        WriteDump(exception, faultingThreadId, registration);
        WriteReportTail(writer, exception, isNt);
    }
    SetEvent(filesEvent.Get());
    int result = problemReport ? problemReport(*this, dumpPath, textPath) : 1;
    debugHelp.Unload();
    requestResult = result;
    SetEvent(doneEvent.Get());
}

void CrashHandler::WriteDump(EXCEPTION_POINTERS* exception, DWORD faultingThreadId,
                             ErrorReportingRegistration& registration)
{
    dumpPath[0] = 0;
    reportRecords.Clear();
    if (!debugHelp.Load())
        return;
    KernelHandle file(CreateReportFile(dumpPlaces, dumpPath));
    if (!file.IsValid()) {
        dumpPath[0] = 0;
        return;
    }
    registration.RegisterFile(dumpPath);
    MINIDUMP_EXCEPTION_INFORMATION exceptionInformation;
    exceptionInformation.ThreadId = faultingThreadId;
    exceptionInformation.ExceptionPointers = exception;
    exceptionInformation.ClientPointers = FALSE;
    reportRecords.SetThreadQuery(debugHelp.NtQueryInformationThread());
    MINIDUMP_CALLBACK_INFORMATION callback;
    callback.CallbackRoutine = &ReportRecords::DumpCallback;
    callback.CallbackParam = &reportRecords;
    debugHelp.MiniDumpWriteDump()(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), MiniDumpNormal,
                                  exception ? &exceptionInformation : nullptr, nullptr, &callback);
}

int CrashHandler::WriteReportHead(ReportWriter& writer, EXCEPTION_POINTERS* exception, DWORD faultingThreadId,
                                  ProcessorInfo& processors)
{
    OSVERSIONINFOA version;
    PlatformFacts facts;
    char systemName[260];
    ReadPlatformFacts(facts, version, versionName, systemName);
    if (exception && exception->ExceptionRecord && exception->ContextRecord)
        WriteExceptionSection(writer, *exception->ExceptionRecord, *exception->ContextRecord, faultingThreadId,
                              facts.isNt);
    WriteProcessorSection(writer, processors);
    WritePlatformSection(writer, facts);
    return facts.isNt;
}

void CrashHandler::WriteReportTail(ReportWriter& writer, EXCEPTION_POINTERS* exception, int isNt)
{
    if (exception && exception->ContextRecord && debugHelp.IsLoaded()) {
        writer.Write("\r\nStack:\r\n");
        debugHelp.WriteStack(*exception->ContextRecord, writer);
    }
    WriteModuleSection(writer, reportRecords);
    WriteThreadSection(writer, reportRecords, debugHelp, isNt);
}
