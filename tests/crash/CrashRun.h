// Running a program until it crashes, and reading what it left: the report files and what the
// minidump reader (winedbg, from the Wine packages the harness installs) says about the dump.
#pragma once

#include <windows.h>
#include <functional>
#include <string>

namespace crashtest {

// <build>\crash-runs\<name>, emptied and made again.
std::wstring FreshRunFolder(const std::wstring& name);
// C:\crash-runs\<name> on the prefix's own drive (so that its length does not depend on where the
// build tree is), emptied and made again, and below it a folder of exactly `length` characters,
// drive and all: `segment` one level after another, the last one cut to fit. The deep folder.
std::wstring FreshDeepRunFolder(const std::wstring& name, const std::wstring& segment, size_t length);
std::wstring DeepRunRoot(const std::wstring& name);
std::wstring CrashTargetPath();
// Copies the crash target into `folder`; its path there.
std::wstring PlaceCrashTarget(const std::wstring& folder);

struct RunResult
{
    bool started = false;
    DWORD exitCode = STILL_ACTIVE;  // STILL_ACTIVE: still running at the end of the time (then ended)
};
// Starts `exe` with `arguments` (and `environment` entries added, "NAME=value" each), waits up to
// `timeoutMs` for its end.
RunResult RunToEnd(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs,
                   const std::wstring& extraEnvironment = L"");

std::string ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
int CountLines(const std::string& text);
bool Contains(const std::string& text, const std::string& part);
std::string Utf8(const std::wstring& text);

// winedbg's output for the dump after "info exception" and "bt".
std::string ReadDumpWithDebugger(const std::wstring& dumpPath);

// A visible top-level window of the process that `wanted` accepts, waiting up to `timeoutMs`.
HWND WaitForProcessWindow(DWORD processId, const std::function<bool(HWND)>& wanted, DWORD timeoutMs);
// The program's "has stopped working" window (its caption is the product name alone).
HWND WaitForProblemReportWindow(DWORD processId, DWORD timeoutMs);

}  // namespace crashtest
