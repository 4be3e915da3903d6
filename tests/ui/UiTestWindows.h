// Windows and child processes for the UI toolkit tests.
#pragma once

#include <windows.h>
#include <string>

namespace uitest {

// A visible top-level host with a static child of the given size, destroyed at the end.
class StaticHost
{
public:
    StaticHost(int width, int height, const wchar_t* text, DWORD style = SS_LEFT, DWORD exStyle = 0);
    ~StaticHost();
    HWND Parent() const { return parent; }
    HWND Control() const { return control; }
    void Repaint() const;

private:
    HWND parent;
    HWND control;
};

// What RunChildWithUserSetting gives when the child never ran its case.
const int CHILD_DID_NOT_RUN = -2;
// Runs this test executable again with `filter` and the environment variable VEROMARK_UI_CHILD
// set to `role`, after setting a per-user registry value that is read at process start; the
// value is put back as soon as the child reports (named event) that it has read its settings.
// Returns the child's exit code (0: its tests passed), -1 when it did not start or end, or
// CHILD_DID_NOT_RUN when it never reported (its filter matched nothing, its case skipped).
int RunChildWithUserSetting(const wchar_t* role, const wchar_t* filter, const wchar_t* keyPath,
                            const wchar_t* valueName, DWORD type, const void* data, DWORD size);
// In the child: whether this process runs as `role`, and the report that settings were read.
bool IsChild(const wchar_t* role);
void ReportSettingsRead();

}  // namespace uitest
