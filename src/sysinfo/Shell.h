// Path helpers and the two ways the program hands an address or a document to the user's
// associated program.
#pragma once

#include <windows.h>

#include "text/WString.h"

// 1 when the path exists and is not a folder; an empty drive shows no system dialog.
int IsFile(const wchar_t* path);
// Appends "\" unless the text already ends with one; an empty text becomes "\".
void AddBackslash(WString& path);

// ShellExecuteExW of `file`; the verb is "runas" when `elevated` is 1. 1 on success.
int ShellRun(const wchar_t* file, const wchar_t* parameters, const wchar_t* folder, int showMode, int elevated,
             const wchar_t* verb);
// Starts `file` with the verb "runas" (Windows asks the user for administrator permission) and
// gives its process handle, which the caller closes; null when it did not start, with the
// system's error in `error` (ERROR_CANCELLED: the user refused the permission).
HANDLE ShellStartElevated(HWND owner, const wchar_t* file, const wchar_t* parameters, DWORD* error);
// Opens a web address or a document with its associated program.
int OpenUrl(const wchar_t* address);
// The same through "rundll32.exe url.dll,FileProtocolHandler".
int OpenWithRundll(const wchar_t* address);
