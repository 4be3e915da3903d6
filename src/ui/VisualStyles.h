// The theme functions of uxtheme.dll, bound at run time, and at most one open theme for one window
// and theme class. Every request degrades to a plain answer (0, white, nothing) when the library,
// a function or the theme is missing, so that callers draw the classic way.
#pragma once

#include <windows.h>

#include "platform/Handles.h"
#include "platform/SystemApiTable.h"
#include "text/WString.h"

typedef HANDLE ThemeHandle;

// An open theme, closed through the table it was opened with.
struct ThemeTraits : NullIsNone<ThemeHandle>
{
    ThemeTraits() : api(nullptr) {}
    explicit ThemeTraits(SystemApiTable* with) : api(with) {}
    void Close(ThemeHandle theme) const
    {
        if (api)
            api->CloseThemeData(theme);
    }
    SystemApiTable* api;
};
typedef Owner<ThemeTraits> ThemeOwner;

class VisualStyles
{
public:
    VisualStyles();
    VisualStyles(const VisualStyles&) = delete;
    VisualStyles& operator=(const VisualStyles&) = delete;
    ~VisualStyles() { Unload(); }

    // Without `className`: 1 when the library is ready. With it: 1 when the theme opened.
    // `libraryName` lets tests stand in for a system without the theme library.
    int Load(HWND window, const wchar_t* className, const wchar_t* libraryName = L"uxtheme.dll");
    void Unload();
    int IsActive();
    int HasWindowTheme();
    int DrawBackground(HDC dc, int part, int state, const RECT* rect);
    int IsBackgroundPartiallyTransparent(int part, int state);
    void DrawParentBackground(HDC dc, const RECT* rect);
    int EnableDialogTexture(DWORD options);
    // The background of themed lists, white when it cannot be read.
    COLORREF ListViewFillColor();
    ThemeHandle Theme() const { return theme.Get(); }

private:
    // The theme functions come from the process-wide table, or from a table of their own when
    // another library is named; `ready` while Load found them.
    OwnedObject<SystemApiTable> ownTable;
    SystemApiTable* api;
    int ready;
    WString className;
    ThemeOwner theme;
    HWND window;
    WString libraryName;
};
