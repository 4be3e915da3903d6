#include "Story.h"

#include <commctrl.h>

namespace storytest {

std::wstring BalloonText(HWND balloon)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(balloon, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return std::wstring();
    struct Lent
    {
        TTTOOLINFOW tool;
        wchar_t text[512];
    };
    std::wstring result;
    Lent* remote = static_cast<Lent*>(VirtualAllocEx(process, nullptr, sizeof(Lent), MEM_COMMIT, PAGE_READWRITE));
    if (remote) {
        Lent local = {};
        local.tool.cbSize = sizeof(local.tool);
        local.tool.lpszText = remote->text;
        DWORD_PTR found = 0;
        SIZE_T moved = 0;
        bool ok = WriteProcessMemory(process, remote, &local, sizeof(local), &moved) &&
                  SendMessageTimeoutW(balloon, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&remote->tool),
                                      SMTO_ABORTIFHUNG, 5000, &found) &&
                  found && ReadProcessMemory(process, remote, &local, sizeof(local), &moved);
        if (ok) {
            local.text[ARRAYSIZE(local.text) - 1] = 0;
            result = local.text;
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return result;
}

bool WaitForBalloon(DWORD programProcess, const std::wstring& text, DWORD withinMs)
{
    return testsupport::WaitUntil(
        [&] {
            for (HWND balloon : ShellBalloons(programProcess)) {
                std::wstring read = BalloonText(balloon);
                if (read == text)
                    return true;
            }
            return false;
        },
        withinMs, 100);
}

}  // namespace storytest
