#include "ui/ThemedSeparator.h"

namespace {

// Toolbar parts: the separator of a horizontal toolbar is a vertical line, that of a vertical
// toolbar a horizontal one.
const int TOOLBAR_PART_SEPARATOR = 5;
const int TOOLBAR_PART_SEPARATOR_VERTICAL = 6;
const int TOOLBAR_STATE_NORMAL = 1;
const int SEPARATOR_THICKNESS = 5;

}  // namespace

void ThemedSeparator::Attach(HWND control, const wchar_t* themeLibrary)
{
    Release();
    window = control;
    styles.Load(window, L"TOOLBAR", themeLibrary);
    subclass.Install(window, &ThemedSeparator::Callback, this);

    LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    SetWindowLongW(window, GWL_EXSTYLE, (exStyle | WS_EX_TRANSPARENT) & ~WS_EX_STATICEDGE);

    RECT bounds;
    GetWindowRect(window, &bounds);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&bounds), 2);
    int width = bounds.right - bounds.left;
    int height = bounds.bottom - bounds.top;
    horizontal = height < width ? 1 : 0;
    if (horizontal)
        SetWindowPos(window, nullptr, bounds.left - 2, bounds.top - 1, width + 3, SEPARATOR_THICKNESS,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(window, nullptr, bounds.left - 1, bounds.top - 2, SEPARATOR_THICKNESS, height + 3,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void ThemedSeparator::Release()
{
    subclass.Remove();
    styles.Unload();
    window = nullptr;
}

int ThemedSeparator::Callback(HWND, UINT message, WPARAM, LPARAM, LRESULT* result, void* userData)
{
    if (message != WM_PAINT)
        return 0;
    static_cast<ThemedSeparator*>(userData)->Paint();
    *result = 0;
    return 1;
}

void ThemedSeparator::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    int saved = SaveDC(dc);
    RECT client;
    GetClientRect(window, &client);
    int part = horizontal ? TOOLBAR_PART_SEPARATOR_VERTICAL : TOOLBAR_PART_SEPARATOR;
    if (styles.IsBackgroundPartiallyTransparent(part, TOOLBAR_STATE_NORMAL))
        styles.DrawParentBackground(dc, &client);
    if (!styles.DrawBackground(dc, part, TOOLBAR_STATE_NORMAL, &client)) {
        // No theme: the classic etched line along the top or the left side.
        client.top += 2;
        client.left += 1;
        client.bottom -= 1;
        DrawEdge(dc, &client, EDGE_ETCHED, horizontal ? BF_TOP : BF_LEFT);
    }
    RestoreDC(dc, saved);
    EndPaint(window, &paint);
}
