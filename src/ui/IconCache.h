// Pictures of one size from a fixed list of icon groups, each loaded at its first showing and
// kept until `Release`, so that a window loads only the pictures it shows and a refresh that
// shows the same picture again makes nothing new.
#pragma once

#include <windows.h>

#include "platform/Handles.h"
#include "platform/SystemApiTable.h"

class IconCache
{
public:
    static const int MAX_ICONS = 8;

    IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;
    ~IconCache();

    // Forgets the earlier pictures; `iconIds` are the groups of items 0 to count-1.
    void Configure(HINSTANCE module, const int* iconIds, int count, int width, int height);
    // The picture of `item`, loaded now when it was not yet; owned by the cache. Null when the
    // item or its icon group is missing.
    HICON Get(int item);
    // Number of pictures loaded so far.
    int LoadedCount() const;
    void Release();

    int Width() const { return width; }
    int Height() const { return height; }

private:
    HINSTANCE module;
    int ids[MAX_ICONS];
    IconHandle icons[MAX_ICONS];
    int count;
    int width;
    int height;
};

// Shows picture `item` of `pictures` on the icon static `control` unless it shows it already;
// `shown` remembers the item on screen (-1 for none). Item -1 takes the picture away. The cache
// keeps ownership of the pictures, so nothing is destroyed here.
void ShowCachedIcon(HWND control, IconCache& pictures, int item, int* shown);
