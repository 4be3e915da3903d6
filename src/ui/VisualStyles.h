// The theme functions of uxtheme.dll, bound at run time, and at most one open theme for one window
// and theme class. Every request degrades to a plain answer (0, white, nothing) when the library,
// a function or the theme is missing, so that callers draw the classic way.
#pragma once

#include <windows.h>

#include "platform/DynamicLibrary.h"
#include "text/WString.h"

typedef HANDLE ThemeHandle;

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
    ThemeHandle Theme() const { return theme; }

private:
    typedef ThemeHandle(WINAPI* OpenThemeDataFunction)(HWND, LPCWSTR);
    typedef HRESULT(WINAPI* CloseThemeDataFunction)(ThemeHandle);
    typedef BOOL(WINAPI* IsThemeActiveFunction)();
    typedef HRESULT(WINAPI* DrawThemeBackgroundFunction)(ThemeHandle, HDC, int, int, const RECT*, const RECT*);
    typedef HRESULT(WINAPI* EnableThemeDialogTextureFunction)(HWND, DWORD);
    typedef BOOL(WINAPI* IsThemeBackgroundPartiallyTransparentFunction)(ThemeHandle, int, int);
    typedef HRESULT(WINAPI* DrawThemeParentBackgroundFunction)(HWND, HDC, const RECT*);
    typedef ThemeHandle(WINAPI* GetWindowThemeFunction)(HWND);
    typedef HRESULT(WINAPI* GetThemeEnumValueFunction)(ThemeHandle, int, int, int, int*);
    typedef HRESULT(WINAPI* GetThemeColorFunction)(ThemeHandle, int, int, int, COLORREF*);

    // Binds `slot` from the library on first use; false when it cannot be had.
    template <class F>
    bool Bind(F& slot, const char* name)
    {
        if (!slot)
            slot = library.GetFunction<F>(name);
        return slot != nullptr;
    }
    void ClearEntries();

    DynamicLibrary library;
    WString className;
    ThemeHandle theme;
    HWND window;
    WString libraryName;
    OpenThemeDataFunction openThemeData;
    CloseThemeDataFunction closeThemeData;
    IsThemeActiveFunction isThemeActive;
    DrawThemeBackgroundFunction drawThemeBackground;
    EnableThemeDialogTextureFunction enableThemeDialogTexture;
    IsThemeBackgroundPartiallyTransparentFunction isThemeBackgroundPartiallyTransparent;
    DrawThemeParentBackgroundFunction drawThemeParentBackground;
    GetWindowThemeFunction getWindowTheme;
    GetThemeEnumValueFunction getThemeEnumValue;
    GetThemeColorFunction getThemeColor;
};
