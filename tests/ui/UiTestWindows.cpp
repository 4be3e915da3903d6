#include "UiTestWindows.h"

#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "support/TestRegistry.h"
#include "support/WineApp.h"

namespace uitest {

namespace {

const wchar_t HOST_CLASS[] = L"VeromarkUiTestHost";
const wchar_t READY_EVENT[] = L"Local\\VeromarkUiTestChildReady";

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterHost()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = HostProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = HOST_CLASS;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&windowClass);
    registered = true;
}

}  // namespace

StaticHost::StaticHost(int width, int height, const wchar_t* text, DWORD style, DWORD exStyle)
{
    RegisterHost();
    // Shown without activation: destroying an active window costs Wine two seconds without a
    // window manager.
    parent = CreateWindowExW(WS_EX_TOPMOST, HOST_CLASS, L"UI test host", WS_POPUP, 20, 20, width + 40, height + 40,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    control = CreateWindowExW(exStyle, L"STATIC", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent,
                              reinterpret_cast<HMENU>(1041), GetModuleHandleW(nullptr), nullptr);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Repaint();
}

StaticHost::~StaticHost() { DestroyWindow(parent); }

void StaticHost::Repaint() const
{
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testsupport::PumpMessages();
}

bool IsChild(const wchar_t* role)
{
    wchar_t value[64] = {};
    if (!GetEnvironmentVariableW(L"VEROMARK_UI_CHILD", value, 64))
        return false;
    return lstrcmpW(value, role) == 0;
}

void ReportSettingsRead()
{
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, READY_EVENT);
    if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
    }
}

int RunChildWithUserSetting(const wchar_t* role, const wchar_t* filter, const wchar_t* keyPath,
                            const wchar_t* valueName, DWORD type, const void* data, DWORD size)
{
    testsupport::ChangedValue setting(HKEY_CURRENT_USER, keyPath, valueName);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, READY_EVENT);
    if (!setting.Set(type, data, size)) {
        CloseHandle(ready);
        return -1;
    }

    SetEnvironmentVariableW(L"VEROMARK_UI_CHILD", role);
    int exitCode = -1;
    {
        // The child writes into a file of its own, shown here when it has ended.
        wchar_t folder[MAX_PATH] = {}, outputPath[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"uic", 0, outputPath);
        SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
        HANDLE output = CreateFileW(outputPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                    CREATE_ALWAYS, 0, nullptr);
        std::wstring commandLine = L"\"" + testsupport::TestExePath() + L"\" --gtest_filter=" + filter;
        std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
        line.push_back(0);
        STARTUPINFOW startup = {sizeof(startup)};
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
        PROCESS_INFORMATION child = {};
        bool started = output != INVALID_HANDLE_VALUE && CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                                                        nullptr, nullptr, &startup, &child);
        if (output != INVALID_HANDLE_VALUE)
            CloseHandle(output);
        SetEnvironmentVariableW(L"VEROMARK_UI_CHILD", nullptr);
        // The child's case says it has read the settings; a child whose filter matched nothing,
        // or whose case skipped, exits 0 without a word and must not count as a pass.
        // (A child that ends first has nothing more to say.)
        HANDLE ends[2] = {ready, child.hProcess};
        bool ran = started && (WaitForMultipleObjects(2, ends, FALSE, 20000) == WAIT_OBJECT_0 ||
                               WaitForSingleObject(ready, 0) == WAIT_OBJECT_0);
        // Put the setting back at once: other tests of this prefix may start meanwhile.
        setting.Restore();
        if (started) {
            DWORD code = STILL_ACTIVE;
            if (WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0)
                GetExitCodeProcess(child.hProcess, &code);
            else
                TerminateProcess(child.hProcess, 1);
            exitCode = code == STILL_ACTIVE ? -1 : static_cast<int>(code);
            CloseHandle(child.hThread);
            CloseHandle(child.hProcess);
        }
        testsupport::ShowChildOutput(outputPath);
        DeleteFileW(outputPath);
        if (!ran)
            exitCode = CHILD_DID_NOT_RUN;
    }
    SetEnvironmentVariableW(L"VEROMARK_UI_CHILD", nullptr);
    CloseHandle(ready);
    return exitCode;
}


}  // namespace uitest
