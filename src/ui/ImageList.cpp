#include "ui/ImageList.h"

#include <shellapi.h>

#include "platform/Handles.h"
#include "sysinfo/SystemVersion.h"

UINT ChooseImageListColor(int screenBits, DWORD commonControlsVersion, int isWindows9x)
{
    if (isWindows9x)
        return ILC_COLOR8;
    if (screenBits >= 24)
        return commonControlsVersion < 0x60000 ? ILC_COLOR16 : ILC_COLOR32;
    if (screenBits >= 16)
        return ILC_COLOR16;
    if (screenBits >= 8)
        return ILC_COLOR8;
    if (screenBits >= 4)
        return ILC_COLOR4;
    return ILC_COLOR;
}

ImageList::ImageList() : flags(0), shellApi(), created(), handle(nullptr), width(0), height(0) {}

int ImageList::Create(DWORD options, int imageWidth, int imageHeight, int initialCount, int growBy)
{
    Release();
    flags = options;
    if (options & IL_SMALL_ICON_SIZE) {
        width = GetSystemMetrics(SM_CXSMICON);
        height = GetSystemMetrics(SM_CYSMICON);
    } else if (options & IL_LARGE_ICON_SIZE) {
        width = GetSystemMetrics(SM_CXICON);
        height = GetSystemMetrics(SM_CYICON);
    } else {
        width = imageWidth;
        height = imageHeight;
    }

    if (options & IL_FIXED_COLOR32) {
        created.Reset(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, initialCount, growBy));
        handle = created.Get();
    } else if (options & IL_SYSTEM) {
        bool small = (options & IL_SMALL_ICON_SIZE) || (!(options & (IL_SMALL_ICON_SIZE | IL_LARGE_ICON_SIZE)) &&
                                                        height == GetSystemMetrics(SM_CYSMICON));
        wchar_t windowsFolder[MAX_PATH];
        if (!GetWindowsDirectoryW(windowsFolder, MAX_PATH))
            windowsFolder[0] = 0;
        SHFILEINFOW info;
        ZeroMemory(&info, sizeof(info));
        handle = reinterpret_cast<HIMAGELIST>(SystemApi().SHGetFileInfoW(
            windowsFolder, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | (small ? SHGFI_SMALLICON : SHGFI_LARGEICON)));
    } else {
        int screenBits = 0;
        {
            WindowDC screen(nullptr);
            if (screen)
                screenBits = GetDeviceCaps(screen.Get(), PLANES) * GetDeviceCaps(screen.Get(), BITSPIXEL);
        }
        int is9x = (ReleaseBits(SystemVersion::GetBaseVersionCode()) & VERSION_FAMILY_9X) ? 1 : 0;
        UINT color = ChooseImageListColor(screenBits, SystemVersion::GetCommonControlsVersion(), is9x);
        created.Reset(ImageList_Create(width, height, color | ILC_MASK, initialCount, growBy));
        handle = created.Get();
    }
    return handle ? 1 : 0;
}

int ImageList::AddIcon(HINSTANCE module, int iconId)
{
    if (!handle)
        return -1;
    HICON loaded = LoadIconAtSize(module, iconId, width, height, shellApi.Table());
    if (!loaded)
        return -1;
    IconHandle icon(loaded);
    // The list keeps its own copy of the picture.
    return ImageList_ReplaceIcon(handle, -1, icon.Get());
}

int ImageList::AddLoadedIcon(HICON icon)
{
    if (!handle || !icon)
        return -1;
    return ImageList_ReplaceIcon(handle, -1, icon);
}

HICON ImageList::GetIcon(int index) const
{
    if (!handle)
        return nullptr;
    return ImageList_GetIcon(handle, index, ILD_TRANSPARENT);
}

int ImageList::Count() const { return handle ? ImageList_GetImageCount(handle) : 0; }

void ImageList::Release()
{
    created.Reset();
    handle = nullptr;
}

HICON LoadIconAtSize(HINSTANCE module, int iconId, int width, int height, SystemApiTable& api)
{
    HICON loaded = nullptr;
    if (FAILED(api.LoadIconWithScaleDown(module, MAKEINTRESOURCEW(iconId), width, height, &loaded)))
        loaded = nullptr;
    if (!loaded)
        loaded = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, width, height, 0));
    return loaded;
}

HICON LoadIconSized(HINSTANCE module, int iconId, int small)
{
    return LoadIconSized(module, iconId, small, SystemApi());
}

HICON LoadIconSized(HINSTANCE module, int iconId, int small, SystemApiTable& api)
{
    HICON icon = nullptr;
    const int LIM_SMALL_METRIC = 0;
    const int LIM_LARGE_METRIC = 1;
    if (FAILED(
            api.LoadIconMetric(module, MAKEINTRESOURCEW(iconId), small ? LIM_SMALL_METRIC : LIM_LARGE_METRIC, &icon)))
        icon = nullptr;
    if (icon)
        return icon;
    int cx = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    int cy = GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
    return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, cx, cy, 0));
}
