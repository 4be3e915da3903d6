// Helpers for tests that drive the product's window from a test process under Wine.
#pragma once

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

std::wstring Environment(const wchar_t* name);
std::wstring ProductExePath();  // Windows path of the built product
std::wstring BuildDirPath();    // Windows path of the build tree
std::wstring SourceDirPath();   // Windows path of the source tree

// The whole file's bytes, empty when it cannot be read (it may be open for writing elsewhere).
std::string ReadWholeFile(const std::wstring& path);

// The path the Unix side gives a file of the prefix's drives.
std::wstring UnixPath(const std::wstring& windowsPath);
// Runs a Unix program (a path, or a name on the Unix PATH) through tests/support/unix-output; its
// output (ending in "exit <code>"), or empty when it did not end within `timeoutMs`. `output` is
// the file that the output goes to.
std::string RunUnixTool(const std::wstring& program, const std::vector<std::wstring>& arguments,
                        const std::wstring& output, DWORD timeoutMs);

// Dispatches every message waiting for this thread's windows, and returns when none is left.
void PumpMessages();

// Polls `condition` every `stepMs` until it holds or `timeoutMs` passed; pumps this thread's messages.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD stepMs = 20);

// Sends `window` a message that does nothing and returns once the window's thread has answered
// it: what that thread was doing when it was sent (the message it was handling, messages sent to
// it before) is done by then. Messages posted to it may still wait. False when not answered
// within the time.
bool RoundTrip(HWND window, DWORD timeoutMs = 10000);

// The product (or another program) started as a child process; terminated when still running at the end.
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool Start(const std::wstring& exe, const std::wstring& arguments = L"");
    bool StartProduct(const std::wstring& arguments = L"") { return Start(ProductExePath(), arguments); }
    // The first visible top-level window of the child whose title is `title` (any title when empty).
    HWND WaitForWindow(const std::wstring& title, DWORD timeoutMs = 10000);
    // The exit code, or STILL_ACTIVE when the child did not end within the time.
    DWORD WaitForExit(DWORD timeoutMs = 10000);
    void Terminate();
    DWORD Id() const { return info.dwProcessId; }
    HANDLE Handle() const { return info.hProcess; }

private:
    void ShowOutput();

    PROCESS_INFORMATION info = {};
    std::wstring outputPath;  // a child of this test program writes here (see Start)
};

// Prints a test child's output as part of this test's: the child's "[  SKIPPED ]" marks are
// written in other words, since the test runner would take them for this test's and count a test
// whose child skipped (and which therefore failed) as skipped instead.
void ShowChildOutput(const std::wstring& path);

std::vector<HWND> TopLevelWindowsOf(DWORD processId);
// Every top-level window, and every window below `parent` (children of children too), in the
// system's order.
std::vector<HWND> TopLevelWindows();
std::vector<HWND> ChildWindowsOf(HWND parent);
// The notification area's balloons on the screen: visible tool tips of another process than the
// program's (the shell draws them).
std::vector<HWND> ShellBalloons(DWORD programProcess);
std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
std::wstring ControlText(HWND dialog, int id);

// Tab `index` of a tab control in another process: its text and its rectangle in the control's
// client coordinates, read through memory lent in that process (the system does not carry the
// TCITEM and RECT of TCM_GETITEM and TCM_GETITEMRECT across processes). False when not read.
bool RemoteTabItem(HWND tabControl, int index, std::wstring& text, RECT& rect);

// Saves what the screen shows of `window` (the whole screen when null) as a PNG file under
// <build>\screenshots\<name>.png and returns its path, empty on failure.
std::wstring SaveScreenshot(HWND window, const std::wstring& name);

// Saves top-down 32-bit BGRA pixels (a DIB section's bits) as <build>\screenshots\<name>.png;
// returns its path, empty on failure.
std::wstring SaveBgraAsScreenshot(const void* bgra, int width, int height, const std::wstring& name);

// Removes a folder with everything in it, as far as it can.
void DeleteTree(const std::wstring& folder);

// The CRC-32 of PNG, zip and .gnu_debuglink (polynomial 0xEDB88320), continued from `crc`.
unsigned long Crc32(const unsigned char* data, size_t length, unsigned long crc = 0);

// Minimal PNG writer (uncompressed deflate) for 24-bit top-down RGB rows.
bool WritePng(const std::wstring& path, int width, int height, const std::vector<unsigned char>& rgb);

// Writes the whole file (made anew); false when it could not be written.
bool WriteWholeFile(const std::wstring& path, const std::string& content);

// A command script that leaves a marker file beside it when it runs: opened with its associated
// program (the command interpreter), the way a document or an address would be. Both files go
// when the object goes.
class MarkerScript
{
public:
    // `script` ends in ".cmd"; the marker is the script's path and ".marker".
    explicit MarkerScript(const std::wstring& script);
    ~MarkerScript();
    MarkerScript(const MarkerScript&) = delete;
    MarkerScript& operator=(const MarkerScript&) = delete;

    bool Written() const { return written; }
    const std::wstring& Script() const { return script; }
    // Whether the script ran within the time.
    bool MarkerAppears(DWORD timeoutMs = 15000) const;

private:
    std::wstring script;
    std::wstring marker;
    bool written;
};

// Windows path of this test executable.
std::wstring TestExePath();
// The temporary folder, with its closing backslash.
std::wstring TempFolder();

}  // namespace testsupport
