// Drives a standard tab control that switches between page dialogs. The pages belong to the
// owner: a page factory makes the window of a tab when the tab is first shown; the strip places it
// over the control's display area and either keeps it hidden while another tab is chosen or
// closes it and asks again next time.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <map>

#include "platform/Handles.h"
#include "text/WString.h"

// Tab strip flags.
const unsigned TABS_NO_TIPS = 0x1;     // tooltip requests are not passed to the factory
const unsigned TABS_KEEP_PAGES = 0x2;  // pages are made once and kept, hidden while not chosen
const unsigned TABS_NO_TEXTURE = 0x4;  // pages do not get the themed tab texture

// Requests of the page factory.
const int TAB_REQUEST_CREATE = 0;     // data unused; result: the new page window
const int TAB_REQUEST_TOOLTIP = 1;    // data: the tooltip's 80-unit text buffer (wchar_t*)
const int TAB_REQUEST_ACTIVATED = 2;  // data: the shown tab's item parameter

// (request, tab index, tab control, data, context) -> a window or none; only the create request's
// result is used.
typedef HWND (*TabPageFactory)(int request, int index, HWND tabControl, LPARAM data, void* context);

class TabStrip
{
public:
    TabStrip();
    TabStrip(const TabStrip&) = delete;
    TabStrip& operator=(const TabStrip&) = delete;
    ~TabStrip();

    // The control's tooltip window (may be null).
    HWND Attach(HWND tabControl, unsigned flags, TabPageFactory factory, void* context);
    // Icon id -1 for none; an id that names no icon gives the tab no image. 1/0.
    int InsertTab(int index, const wchar_t* text, int iconId, LPARAM parameter, int* insertedIndex);
    // 1/0; `text` may be null.
    int GetTab(int index, LPARAM* parameter, WString* text);
    void ShowCurrentPage();
    // The number of tabs the control holds.
    int Count() const;
    // Selects tab `index` and shows its page, as a click on the tab does; 0 for no such tab.
    int Select(int index);
    // For every WM_NOTIFY of the owner; the owner continues with its own handling.
    void OnNotify(const NMHDR* header);
    // 1 when the item was this control's tab and was drawn.
    int OnDrawItem(const DRAWITEMSTRUCT* item);
    // Closes the pages and removes the images.
    void Detach();

    HWND TabControl() const { return tabControl; }
    HWND CurrentPage() const { return currentPage; }
    unsigned Flags() const { return flags; }

private:
    // 1 when the tab control is drawn with a theme.
    int TabControlThemed();
    void ApplyTexture(HWND page);
    void DestroyImages();

    HWND tabControl;
    HWND tooltips;
    unsigned flags;
    TabPageFactory factory;
    void* context;
    HWND currentPage;
    ImageListHandle images;
    std::map<int, HWND> pageCache;
};
