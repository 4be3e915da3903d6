#include "core/TabStrip.h"

#include "platform/SystemApiTable.h"

namespace {

const DWORD TEXTURE_ENABLE_TAB = 6;  // ETDT_ENABLETAB
const int IMAGE_SLOTS = 10;
const unsigned TAB_TEXT_CAPACITY = 260;

// The Windows 95/98/Me platform: its tooltips do not ask for tab texts the way the pages answer.
bool IsWindows9xPlatform() { return (GetVersion() & 0x80000000u) != 0; }

HINSTANCE ModuleOf(HWND window)
{
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    return module ? module : GetModuleHandleW(nullptr);
}

// Icon group `iconId` at exactly width x height, so that the system scales larger pictures down.
HICON LoadIconAtSize(HINSTANCE module, int iconId, int width, int height)
{
    HICON icon = nullptr;
    if (FAILED(SystemApi().LoadIconWithScaleDown(module, MAKEINTRESOURCEW(iconId), width, height, &icon)) || !icon)
        icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, width, height, 0));
    return icon;
}

}  // namespace

TabStrip::TabStrip()
    : tabControl(nullptr), tooltips(nullptr), flags(0), factory(nullptr), context(nullptr), currentPage(nullptr),
      images()
{
}

TabStrip::~TabStrip() { DestroyImages(); }

HWND TabStrip::Attach(HWND control, unsigned stripFlags, TabPageFactory pageFactory, void* factoryContext)
{
    tabControl = control;
    flags = stripFlags;
    if (IsWindows9xPlatform())
        flags |= TABS_NO_TIPS;
    factory = pageFactory;
    context = factoryContext;

    DestroyImages();
    images.Reset(ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_COLOR32 | ILC_MASK,
                                  IMAGE_SLOTS, IMAGE_SLOTS));
    SendMessageW(tabControl, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.Get()));

    pageCache.clear();
    tooltips = reinterpret_cast<HWND>(SendMessageW(tabControl, TCM_GETTOOLTIPS, 0, 0));
    currentPage = nullptr;
    return tooltips;
}

int TabStrip::InsertTab(int index, const wchar_t* text, int iconId, LPARAM parameter, int* insertedIndex)
{
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<wchar_t*>(text ? text : L"");
    item.lParam = parameter;
    if (iconId != -1) {
        int image = -1;
        if (images) {
            int width = 0;
            int height = 0;
            ImageList_GetIconSize(images.Get(), &width, &height);
            IconHandle icon(LoadIconAtSize(ModuleOf(tabControl), iconId, width, height));
            // The list keeps its own copy of the picture.
            if (icon)
                image = ImageList_ReplaceIcon(images.Get(), -1, icon.Get());
        }
        item.mask |= TCIF_IMAGE;
        item.iImage = image;
    }
    int inserted = static_cast<int>(SendMessageW(tabControl, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item)));
    if (inserted < 0) {
        // A refused tab leaves no picture of its own behind in the control's list.
        if ((item.mask & TCIF_IMAGE) && item.iImage >= 0 && images)
            ImageList_Remove(images.Get(), item.iImage);
        return 0;
    }
    if (insertedIndex)
        *insertedIndex = inserted;
    return 1;
}

int TabStrip::GetTab(int index, LPARAM* parameter, WString* text)
{
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    if (text) {
        if (text->Capacity() < TAB_TEXT_CAPACITY && !text->Reserve(TAB_TEXT_CAPACITY))
            return 0;
        text->Text()[0] = L'\0';
        item.mask |= TCIF_TEXT;
        item.pszText = text->Text();
        item.cchTextMax = static_cast<int>(text->Capacity());
    }
    BOOL read = static_cast<BOOL>(SendMessageW(tabControl, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item)));
    if (text) {
        // The control may answer with its own buffer instead of filling ours.
        if (read && item.pszText && item.pszText != text->Text())
            text->Assign(item.pszText);
        text->UpdateLength();
    }
    if (!read)
        return 0;
    if (parameter)
        *parameter = item.lParam;
    return 1;
}

void TabStrip::ShowCurrentPage()
{
    int selected = static_cast<int>(SendMessageW(tabControl, TCM_GETCURSEL, 0, 0));
    bool fromCache = false;
    if (flags & TABS_KEEP_PAGES) {
        if (currentPage)
            ShowWindow(currentPage, SW_HIDE);
        std::map<int, HWND>::iterator cached = pageCache.find(selected);
        if (cached != pageCache.end() && IsWindow(cached->second)) {
            currentPage = cached->second;
            ShowWindow(currentPage, SW_SHOW);
            fromCache = true;
        }
    } else if (currentPage) {
        HWND previous = currentPage;
        currentPage = nullptr;
        SendMessageW(previous, WM_CLOSE, 0, 0);
    }

    if (!fromCache) {
        currentPage = nullptr;
        if (!factory)
            return;
        HWND page = factory(TAB_REQUEST_CREATE, selected, tabControl, 0, context);
        if (page) {
            if (currentPage) {
                // A nested selection change during the page's creation already showed a page.
                SendMessageW(page, WM_CLOSE, 0, 0);
            } else {
                currentPage = page;
                if (!(flags & TABS_NO_TEXTURE))
                    ApplyTexture(page);
                if (flags & TABS_KEEP_PAGES)
                    pageCache[selected] = page;
            }
        }
    }

    if (currentPage) {
        RECT area;
        GetClientRect(tabControl, &area);
        SendMessageW(tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        MapWindowPoints(tabControl, GetParent(tabControl), reinterpret_cast<POINT*>(&area), 2);
        SetWindowPos(currentPage, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOCOPYBITS | SWP_SHOWWINDOW);
    }

    if (factory) {
        LPARAM parameter = 0;
        GetTab(selected, &parameter, nullptr);
        factory(TAB_REQUEST_ACTIVATED, selected, tabControl, parameter, context);
    }
}

int TabStrip::Count() const
{
    return tabControl ? static_cast<int>(SendMessageW(tabControl, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

int TabStrip::Select(int index)
{
    if (index < 0 || index >= Count())
        return 0;
    if (static_cast<int>(SendMessageW(tabControl, TCM_GETCURSEL, 0, 0)) != index) {
        SendMessageW(tabControl, TCM_SETCURSEL, index, 0);
        ShowCurrentPage();
    }
    return 1;
}

void TabStrip::OnNotify(const NMHDR* header)
{
    if (!header || !tabControl)
        return;
    if (header->code == static_cast<UINT>(TCN_SELCHANGE) && header->hwndFrom == tabControl) {
        ShowCurrentPage();
    } else if (header->code == static_cast<UINT>(TTN_GETDISPINFOW) && tooltips && header->hwndFrom == tooltips &&
               !(flags & TABS_NO_TIPS) && factory) {
        NMTTDISPINFOW* info = reinterpret_cast<NMTTDISPINFOW*>(const_cast<NMHDR*>(header));
        factory(TAB_REQUEST_TOOLTIP, static_cast<int>(header->idFrom), tabControl,
                reinterpret_cast<LPARAM>(info->szText), context);
    }
}

int TabStrip::OnDrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item || !tabControl || item->CtlType != ODT_TAB || item->hwndItem != tabControl)
        return 0;
    RECT area = item->rcItem;
    FillRect(item->hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    WString text;
    GetTab(static_cast<int>(item->itemID), nullptr, &text);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(tabControl, WM_GETFONT, 0, 0));
    HGDIOBJ previousFont = font ? SelectObject(item->hDC, font) : nullptr;
    int previousMode = SetBkMode(item->hDC, TRANSPARENT);
    DrawTextW(item->hDC, text, -1, &area, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SetBkMode(item->hDC, previousMode);
    if (previousFont)
        SelectObject(item->hDC, previousFont);
    return 1;
}

void TabStrip::Detach()
{
    if (flags & TABS_KEEP_PAGES) {
        for (std::map<int, HWND>::const_iterator page = pageCache.begin(); page != pageCache.end(); ++page) {
            if (IsWindow(page->second))
                SendMessageW(page->second, WM_CLOSE, 0, 0);
        }
    } else if (currentPage && IsWindow(currentPage)) {
        SendMessageW(currentPage, WM_CLOSE, 0, 0);
    }
    currentPage = nullptr;
    if (images) {
        for (int count = ImageList_GetImageCount(images.Get()); count > 0;) {
            SendMessageW(tabControl, TCM_REMOVEIMAGE, 0, 0);
            int left = ImageList_GetImageCount(images.Get());
            if (left >= count)
                break;
            count = left;
        }
    }
    pageCache.clear();
    DestroyImages();
}

int TabStrip::TabControlThemed()
{
    // Without the theme library there is no theme: the process-wide table answers null.
    return SystemApi().GetWindowTheme(tabControl) != nullptr ? 1 : 0;
}

void TabStrip::ApplyTexture(HWND page)
{
    if (TabControlThemed())
        SystemApi().EnableThemeDialogTexture(page, TEXTURE_ENABLE_TAB);
}

void TabStrip::DestroyImages()
{
    if (!images)
        return;
    if (tabControl && IsWindow(tabControl))
        SendMessageW(tabControl, TCM_SETIMAGELIST, 0, 0);
    images.Reset();
}
