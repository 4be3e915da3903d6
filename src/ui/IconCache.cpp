#include "ui/IconCache.h"

IconCache::IconCache() : module(nullptr), ids(), icons(), count(0), width(0), height(0) {}

IconCache::~IconCache()
{
    Release();
}

void IconCache::Configure(HINSTANCE iconModule, const int* iconIds, int iconCount, int iconWidth, int iconHeight)
{
    Release();
    module = iconModule;
    count = iconCount < 0 ? 0 : (iconCount > MAX_ICONS ? MAX_ICONS : iconCount);
    for (int i = 0; i < count; ++i)
        ids[i] = iconIds[i];
    width = iconWidth;
    height = iconHeight;
}

HICON IconCache::Get(int item)
{
    if (item < 0 || item >= count)
        return nullptr;
    if (!icons[item]) {
        // Exactly at the picture's size: the system scales a larger image down rather than
        // stretching a smaller one up.
        HICON loaded = nullptr;
        if (FAILED(SystemApi().LoadIconWithScaleDown(module, MAKEINTRESOURCEW(ids[item]), width, height, &loaded)))
            loaded = nullptr;
        if (!loaded)
            loaded = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(ids[item]), IMAGE_ICON, width, height, 0));
        icons[item] = loaded;
    }
    return icons[item];
}

int IconCache::LoadedCount() const
{
    int loaded = 0;
    for (int i = 0; i < count; ++i)
        loaded += icons[i] ? 1 : 0;
    return loaded;
}

void IconCache::Release()
{
    for (int i = 0; i < MAX_ICONS; ++i) {
        if (icons[i])
            DestroyIcon(icons[i]);
        icons[i] = nullptr;
    }
    count = 0;
}

void ShowCachedIcon(HWND control, IconCache& pictures, int item, int* shown)
{
    if (!control || *shown == item)
        return;
    HICON icon = item >= 0 ? pictures.Get(item) : nullptr;
    SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    *shown = item;
}
