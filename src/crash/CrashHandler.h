// The process-wide crash handler: an unhandled exception on any thread leaves a minidump and a
// plain-text debug report (beside the program, or in the temporary folder), registered with
// Windows Error Reporting, and then the problem report runs. One report per process.
//
// The report is made on a thread of its own, started with the handler and waiting until it is
// needed: the faulting thread may have no stack left (stack overflow) and the heap may be what
// failed, so everything the report needs is reserved at start and the faulting thread only
// wakes that thread and waits. The files are named at start too: both are created from native
// paths made then.
#pragma once

#include <windows.h>

#include "crash/DebugHelp.h"
#include "crash/ReportFiles.h"
#include "crash/ReportRecords.h"
#include "platform/Handles.h"
#include "text/WString.h"

class CrashHandler;
class ErrorReportingRegistration;
class ProcessorInfo;

// What follows the written files (the "has stopped working" dialog): runs on the report thread
// with the two paths (empty when a file was not written). 1 lets the system's own crash handling
// go on; 0 ends the process quietly.
typedef int (*ProblemReportFunction)(CrashHandler& handler, const wchar_t* dumpPath, const wchar_t* textPath);

class CrashHandler
{
public:
    static const DWORD OPTION_NO_FILTER = 8;
    // How long the faulting thread waits for the files before it gives up and the process ends.
    static const DWORD FILES_TIME_LIMIT_MS = 30000;

    explicit CrashHandler(DWORD options = 0);
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;
    ~CrashHandler();

    // The handler made last with its filter installed; null when there is none (tests that host
    // the program's windows in their own process).
    static CrashHandler* Current();

    // on = 1: OnUnhandledException becomes the unhandled-exception filter. The previous filter.
    LPTOP_LEVEL_EXCEPTION_FILTER InstallFilter(int on);
    // A null product name means the version block's "InternalName"; null extra text the empty one.
    void Register(DWORD iconId, const wchar_t* serverHost, const wchar_t* servicePath, const wchar_t* productName,
                  const wchar_t* extraText);
    void SetProblemReport(ProblemReportFunction function) { problemReport = function; }

    static LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception);
    // Both files, then the problem report; its result (1 when there is none).
    int WriteReport(EXCEPTION_POINTERS* exception);

    const WString& ServerHost() const { return serverHost; }
    const WString& ServicePath() const { return servicePath; }
    const WString& ProductName() const { return productName; }
    const WString& ExtraText() const { return extraText; }
    DWORD IconId() const { return iconId; }
    // Paths of the last report's files; empty when not written.
    const wchar_t* DumpPath() const { return dumpPath; }
    const wchar_t* TextPath() const { return textPath; }
    DWORD ReportThreadId() const { return reportThreadId; }

private:
    static DWORD WINAPI ReportThreadEntry(void* self);
    // Names both files in both places, while the heap can be trusted.
    void PrepareReportFiles();
    // Runs the request on the calling thread.
    void MakeReport();
    void WriteDump(EXCEPTION_POINTERS* exception, DWORD faultingThreadId, ErrorReportingRegistration& registration);
    // The debug report's text up to the platform line (its NT flag is the result), and the rest.
    int WriteReportHead(ReportWriter& writer, EXCEPTION_POINTERS* exception, DWORD faultingThreadId,
                        ProcessorInfo& processors);
    void WriteReportTail(ReportWriter& writer, EXCEPTION_POINTERS* exception, int isNt);
    // Waits for the report thread: first for the files (bounded), then for the problem report.
    // `completed` is 0 when the thread ended without the report or the files took too long.
    int WaitForReport(int* completed);

    WString serverHost;
    WString servicePath;
    WString productName;
    WString extraText;
    DWORD iconId;
    DebugHelp debugHelp;
    ProblemReportFunction problemReport;

    // The report thread and its request.
    KernelHandle reportThread;
    DWORD reportThreadId;
    KernelHandle startEvent;  // auto-reset: a request is waiting
    KernelHandle readyEvent;  // manual: the report thread has started and waits for requests
    KernelHandle filesEvent;  // manual: the files of the request are written
    KernelHandle doneEvent;   // manual: the request is complete
    EXCEPTION_POINTERS* requestException;
    DWORD requestThreadId;
    volatile LONG requestResult;
    volatile LONG reportCompleted;  // the last WriteReport saw the whole report through

    // Reserved at start for the report; the files are named then, in both places.
    WString versionName;
    ReportFilePlaces textPlaces;
    ReportFilePlaces dumpPlaces;
    wchar_t dumpPath[REPORT_PATH_LENGTH];
    wchar_t textPath[REPORT_PATH_LENGTH];
};
