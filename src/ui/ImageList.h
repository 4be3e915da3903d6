// A system image list that picks a colour depth the screen and the common controls can show, and
// loads every icon at exactly its image size, so that the system scales larger pictures down
// instead of stretching small ones up. Also the loader of icons at the system icon sizes.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "platform/Handles.h"
#include "platform/SystemApiTable.h"

enum : DWORD
{
    IL_FIXED_COLOR32 = 0x1,    // 32-bit colour with mask, whatever the screen
    IL_SYSTEM = 0x2,           // the shell's shared system list, never destroyed here
    IL_SMALL_ICON_SIZE = 0x4,  // SM_CXSMICON x SM_CYSMICON
    IL_LARGE_ICON_SIZE = 0x8,  // SM_CXICON x SM_CYICON
};

// The ILC_COLOR* flag for a screen of `screenBits` (planes x bits per pixel): 32 from 24 bits,
// 16, 8, 4, else the default; 32 becomes 16 with common controls older than 6.0 (`version`
// major in the upper 16 bits), and the 9x platform always gets 8.
UINT ChooseImageListColor(int screenBits, DWORD commonControlsVersion, int isWindows9x);

class ImageList
{
public:
    ImageList();
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;

    int Create(DWORD options, int width, int height, int initialCount, int growBy);
    // The index of the new image, -1 when the list or the icon is missing.
    int AddIcon(HINSTANCE module, int iconId);
    // Appends a copy of `icon` (the caller keeps it); the index, -1 on failure.
    int AddLoadedIcon(HICON icon);
    // A new icon of the image; the caller destroys it.
    HICON GetIcon(int index) const;
    int Count() const;
    void Release();

    HIMAGELIST Handle() const { return handle; }
    int Width() const { return width; }
    int Height() const { return height; }
    DWORD Flags() const { return flags; }

private:
    DWORD flags;
    SystemFunctions shellApi;  // the process-wide table
    ImageListHandle created;   // the list made here; the shell's shared list is never destroyed
    HIMAGELIST handle;         // the list in use, made here or the shell's
    int width;
    int height;
};

// Icon group `iconId` at exactly `width` x `height`: LoadIconWithScaleDown from `api` when the
// system has it (a larger image scaled down), else LoadImageW. The caller destroys the icon.
HICON LoadIconAtSize(HINSTANCE module, int iconId, int width, int height, SystemApiTable& api);

// An icon resource at the system small or large icon size: LoadIconMetric when the system has it,
// else LoadImageW at the metrics. The caller destroys the icon.
HICON LoadIconSized(HINSTANCE module, int iconId, int small);
// The same with LoadIconMetric looked up in `api`'s libraries.
HICON LoadIconSized(HINSTANCE module, int iconId, int small, SystemApiTable& api);
