#include "ui/VisualStyles.h"

#include <new>

namespace {

const COLORREF WHITE = RGB(255, 255, 255);
const int TMT_BGTYPE_PROPERTY = 4001;
const int TMT_FILLCOLOR_PROPERTY = 3802;
const int BACKGROUND_BORDER_FILL = 1;
const HRESULT STALE_THEME = static_cast<HRESULT>(0x80070006);  // E_HANDLE
const wchar_t SYSTEM_THEME_LIBRARY[] = L"uxtheme.dll";

}  // namespace

VisualStyles::VisualStyles() : ownTable(), api(&SystemApi()), ready(0), theme(), window(nullptr)
{
    className.Assign(L"");
}

int VisualStyles::Load(HWND target, const wchar_t* themeClass, const wchar_t* libraryFile)
{
    // Kept before Unload: a reload after a style change passes this object's own fields.
    WString classList;
    classList.Assign(themeClass ? themeClass : L"");
    WString file;
    file.Assign(libraryFile ? libraryFile : SYSTEM_THEME_LIBRARY);
    Unload();
    className = classList;
    libraryName = file;
    window = target;
    if (lstrcmpiW(libraryName, SYSTEM_THEME_LIBRARY) != 0) {
        SystemApiTable::Libraries libraries = SystemApiTable::SystemLibraries();
        libraries.theme = libraryName;
        ownTable.Reset(new (std::nothrow) SystemApiTable(libraries));
        if (!ownTable)
            return 0;
        api = ownTable.Get();
    }
    // The table loads the library without the critical-error and missing-file boxes.
    if (!api->HasThemeLibrary())
        return 0;
    ready = 1;
    if (className.IsEmpty())
        return 1;
    theme.Reset(api->OpenThemeData(window, className), ThemeTraits(api));
    return theme ? 1 : 0;
}

void VisualStyles::Unload()
{
    theme.Reset();
    ready = 0;
    api = &SystemApi();
    ownTable.Reset();
}

int VisualStyles::IsActive() { return (ready && api->IsThemeActive()) ? 1 : 0; }

int VisualStyles::HasWindowTheme() { return (ready && api->GetWindowTheme(window)) ? 1 : 0; }

int VisualStyles::DrawBackground(HDC dc, int part, int state, const RECT* rect)
{
    if (!ready)
        return 0;
    HRESULT result = api->DrawThemeBackground(theme.Get(), dc, part, state, rect, nullptr);
    if (result == STALE_THEME) {
        // The user switched styles: open the theme again and draw once more.
        if (!IsActive())
            return 0;
        WString classList;
        classList = className;
        WString file;
        file = libraryName;
        if (!Load(window, classList, file))
            return 0;
        result = api->DrawThemeBackground(theme.Get(), dc, part, state, rect, nullptr);
    }
    return result == S_OK ? 1 : 0;
}

int VisualStyles::IsBackgroundPartiallyTransparent(int part, int state)
{
    return (ready && api->IsThemeBackgroundPartiallyTransparent(theme.Get(), part, state)) ? 1 : 0;
}

void VisualStyles::DrawParentBackground(HDC dc, const RECT* rect)
{
    if (ready)
        api->DrawThemeParentBackground(window, dc, rect);
}

int VisualStyles::EnableDialogTexture(DWORD options)
{
    return (ready && SUCCEEDED(api->EnableThemeDialogTexture(window, options))) ? 1 : 0;
}

COLORREF VisualStyles::ListViewFillColor()
{
    if (!ready)
        return WHITE;
    ThemeOwner listTheme(api->OpenThemeData(window, L"LISTVIEW"), ThemeTraits(api));
    if (!listTheme)
        return WHITE;
    COLORREF color = WHITE;
    int backgroundType = 0;
    if (SUCCEEDED(api->GetThemeEnumValue(listTheme.Get(), 0, 0, TMT_BGTYPE_PROPERTY, &backgroundType)) &&
        backgroundType == BACKGROUND_BORDER_FILL) {
        COLORREF fill = WHITE;
        if (SUCCEEDED(api->GetThemeColor(listTheme.Get(), 0, 0, TMT_FILLCOLOR_PROPERTY, &fill)))
            color = fill;
    }
    return color;
}
