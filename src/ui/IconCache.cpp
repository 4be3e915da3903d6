#include "ui/IconCache.h"

#include "platform/Handles.h"
#include "ui/ImageList.h"

namespace {

// The picture as an image list of the screen's colour depth stores and gives it back, so that it
// looks exactly as the list's copies always have. The list gets a copy that has no link to its
// resource: given the loaded icon, the list would load it from the resource a second time.
HICON AsImageListCopy(HICON loaded, int width, int height)
{
    ICONINFO info;
    if (!GetIconInfo(loaded, &info))
        return nullptr;
    // GetIconInfo hands out copies of both bitmaps.
    GdiObject<HBITMAP> colour(info.hbmColor);
    GdiObject<HBITMAP> mask(info.hbmMask);
    IconHandle unlinked(CreateIconIndirect(&info));
    ImageList list;
    if (!unlinked || !list.Create(0, width, height, 1, 1))
        return nullptr;
    int index = list.AddLoadedIcon(unlinked.Get());
    return index >= 0 ? list.GetIcon(index) : nullptr;
}

}  // namespace

IconCache::IconCache() : module(nullptr), ids(), icons(), count(0), width(0), height(0) {}

IconCache::~IconCache() { Release(); }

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
        IconHandle loaded(LoadIconAtSize(module, ids[item], width, height, SystemApi()));
        if (loaded)
            icons[item].Reset(AsImageListCopy(loaded.Get(), width, height));
    }
    return icons[item].Get();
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
    for (int i = 0; i < MAX_ICONS; ++i)
        icons[i].Reset();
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
