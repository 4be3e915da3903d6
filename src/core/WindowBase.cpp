#include "core/WindowBase.h"

#include "platform/SystemApiTable.h"

namespace {

const int ICON_METRIC_SMALL = 0;  // LIM_SMALL
const int ICON_METRIC_LARGE = 1;  // LIM_LARGE

HICON LoadIconSized(SystemApiTable* functions, HINSTANCE instance, int iconId, int metric, int cx, int cy)
{
    HICON icon = nullptr;
    if (functions && SUCCEEDED(functions->LoadIconMetric(instance, MAKEINTRESOURCEW(iconId), metric, &icon)) && icon)
        return icon;
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
}

}  // namespace

WindowBase::WindowBase()
    : window(nullptr), instance(nullptr), minWidth(-1), minHeight(-1), systemFunctions(&SystemApi())
{
}

WindowBase::~WindowBase() {}

int WindowBase::LargeIconSize(int metric)
{
    if (metric > 48)
        return 256;
    if (metric > 32)
        return 48;
    if (metric > 16)
        return 32;
    return metric;
}

void WindowBase::SetIcons(int iconId)
{
    // The window is given the new icon before the old one is destroyed.
    IconHandle previousSmall(smallIcon.Release());
    smallIcon.Reset(LoadIconSized(systemFunctions, instance, iconId, ICON_METRIC_SMALL, GetSystemMetrics(SM_CXSMICON),
                                  GetSystemMetrics(SM_CYSMICON)));
    if (window)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.Get()));

    IconHandle previousLarge(largeIcon.Release());
    largeIcon.Reset(LoadIconSized(systemFunctions, instance, iconId, ICON_METRIC_LARGE,
                                  LargeIconSize(GetSystemMetrics(SM_CXICON)),
                                  LargeIconSize(GetSystemMetrics(SM_CYICON))));
    if (window)
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon.Get()));
}
