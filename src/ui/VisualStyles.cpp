#include "ui/VisualStyles.h"

namespace {

const COLORREF WHITE = RGB(255, 255, 255);
const int TMT_BGTYPE_PROPERTY = 4001;
const int TMT_FILLCOLOR_PROPERTY = 3802;
const int BACKGROUND_BORDER_FILL = 1;
const HRESULT STALE_THEME = static_cast<HRESULT>(0x80070006); // E_HANDLE

} // namespace

VisualStyles::VisualStyles() : theme(nullptr), window(nullptr)
{
    className.Assign(L"");
    ClearEntries();
}

void VisualStyles::ClearEntries()
{
    openThemeData = nullptr;
    closeThemeData = nullptr;
    isThemeActive = nullptr;
    drawThemeBackground = nullptr;
    enableThemeDialogTexture = nullptr;
    isThemeBackgroundPartiallyTransparent = nullptr;
    drawThemeParentBackground = nullptr;
    getWindowTheme = nullptr;
    getThemeEnumValue = nullptr;
    getThemeColor = nullptr;
}

int VisualStyles::Load(HWND target, const wchar_t* themeClass, const wchar_t* libraryFile)
{
    // Kept before Unload: a reload after a style change passes this object's own fields.
    WString classList;
    classList.Assign(themeClass ? themeClass : L"");
    WString file;
    file.Assign(libraryFile ? libraryFile : L"uxtheme.dll");
    Unload();
    className = classList;
    libraryName = file;
    window = target;
    // DynamicLibrary suppresses the critical-error and missing-file boxes while loading.
    if (!library.Load(libraryName))
        return 0;
    if (!Bind(openThemeData, "OpenThemeData") || !Bind(closeThemeData, "CloseThemeData") ||
        !Bind(isThemeActive, "IsThemeActive"))
        return 0;
    if (className.IsEmpty())
        return 1;
    theme = openThemeData(window, className);
    return theme ? 1 : 0;
}

void VisualStyles::Unload()
{
    if (theme && closeThemeData)
        closeThemeData(theme);
    theme = nullptr;
    ClearEntries();
    library.Unload();
}

int VisualStyles::IsActive()
{
    return (isThemeActive && isThemeActive()) ? 1 : 0;
}

int VisualStyles::HasWindowTheme()
{
    if (!Bind(getWindowTheme, "GetWindowTheme"))
        return 0;
    return getWindowTheme(window) ? 1 : 0;
}

int VisualStyles::DrawBackground(HDC dc, int part, int state, const RECT* rect)
{
    if (!Bind(drawThemeBackground, "DrawThemeBackground"))
        return 0;
    HRESULT result = drawThemeBackground(theme, dc, part, state, rect, nullptr);
    if (result == STALE_THEME) {
        // The user switched styles: open the theme again and draw once more.
        if (!IsActive())
            return 0;
        WString classList;
        classList = className;
        WString file;
        file = libraryName;
        if (!Load(window, classList, file) || !Bind(drawThemeBackground, "DrawThemeBackground"))
            return 0;
        result = drawThemeBackground(theme, dc, part, state, rect, nullptr);
    }
    return result == S_OK ? 1 : 0;
}

int VisualStyles::IsBackgroundPartiallyTransparent(int part, int state)
{
    if (!Bind(isThemeBackgroundPartiallyTransparent, "IsThemeBackgroundPartiallyTransparent"))
        return 0;
    return isThemeBackgroundPartiallyTransparent(theme, part, state) ? 1 : 0;
}

void VisualStyles::DrawParentBackground(HDC dc, const RECT* rect)
{
    if (Bind(drawThemeParentBackground, "DrawThemeParentBackground"))
        drawThemeParentBackground(window, dc, rect);
}

int VisualStyles::EnableDialogTexture(DWORD options)
{
    if (!Bind(enableThemeDialogTexture, "EnableThemeDialogTexture"))
        return 0;
    return SUCCEEDED(enableThemeDialogTexture(window, options)) ? 1 : 0;
}

COLORREF VisualStyles::ListViewFillColor()
{
    if (!openThemeData || !Bind(getThemeEnumValue, "GetThemeEnumValue") || !Bind(getThemeColor, "GetThemeColor"))
        return WHITE;
    ThemeHandle listTheme = openThemeData(window, L"LISTVIEW");
    if (!listTheme)
        return WHITE;
    COLORREF color = WHITE;
    int backgroundType = 0;
    if (SUCCEEDED(getThemeEnumValue(listTheme, 0, 0, TMT_BGTYPE_PROPERTY, &backgroundType)) &&
        backgroundType == BACKGROUND_BORDER_FILL) {
        COLORREF fill = WHITE;
        if (SUCCEEDED(getThemeColor(listTheme, 0, 0, TMT_FILLCOLOR_PROPERTY, &fill)))
            color = fill;
    }
    if (closeThemeData)
        closeThemeData(listTheme);
    return color;
}
