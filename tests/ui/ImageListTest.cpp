// Image lists and icon loading with the test icons of resources.rc: group IDI_TEST_SIZES has a
// red 16, a green 32 and a blue 48 pixel image; group IDI_TEST_SMALL_ONLY only the red 16.
#include "ui/ImageList.h"
#include "ui/IconCache.h"
#include "ui/TestIcons.h"

#include <gtest/gtest.h>

#include "platform/Handles.h"
#include "sysinfo/SystemVersion.h"
#include "ui/BitmapSurface.h"

namespace {

const COLORREF RED = RGB(255, 0, 0);
const COLORREF GREEN = RGB(0, 255, 0);
const COLORREF BLUE = RGB(0, 0, 255);

struct IconFacts
{
    int width;
    int height;
    COLORREF centre;
};

IconFacts Inspect(HICON icon)
{
    IconFacts facts = {0, 0, CLR_INVALID};
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info))
        return facts;
    BITMAP bitmap;
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    facts.width = bitmap.bmWidth;
    facts.height = bitmap.bmHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmColor);
    facts.centre = GetPixel(dc, bitmap.bmWidth / 2, bitmap.bmHeight / 2);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return facts;
}

int BitsPerPixel(const ImageList& list)
{
    IMAGEINFO info;
    if (!ImageList_GetImageInfo(list.Handle(), 0, &info))
        return 0;
    BITMAP bitmap;
    GetObjectW(info.hbmImage, sizeof(bitmap), &bitmap);
    return bitmap.bmBitsPixel;
}

HINSTANCE Module() { return GetModuleHandleW(nullptr); }

struct SizeCase
{
    int size;
    COLORREF picked;  // the image of the group the list's picture comes from
};

TEST(ImageList, LoadsIconsAtExactlyTheListSize)
{
    // Each size of the group is taken as it is. Sizes between the images (24, 40) are scaled by
    // the system; Windows scales the next larger image down, Wine 8 takes the nearest image, so
    // the pictures carry every size the lists ask for.
    const SizeCase cases[] = {{16, RED}, {32, GREEN}, {48, BLUE}, {24, CLR_INVALID}, {40, CLR_INVALID}};
    for (const SizeCase& c : cases) {
        ImageList list;
        ASSERT_EQ(1, list.Create(0, c.size, c.size, 10, 10));
        EXPECT_EQ(0, list.AddIcon(Module(), IDI_TEST_SIZES));
        EXPECT_EQ(1, list.Count());
        IconHandle icon(list.GetIcon(0));
        IconFacts facts = Inspect(icon.Get());
        EXPECT_EQ(c.size, facts.width);
        EXPECT_EQ(c.size, facts.height);
        if (c.picked != CLR_INVALID)
            EXPECT_EQ(c.picked, facts.centre) << "list of " << c.size;
        else
            EXPECT_TRUE(facts.centre == RED || facts.centre == GREEN || facts.centre == BLUE) << "list of " << c.size;
    }
}

TEST(ImageList, MissingIconAddsNothing)
{
    ImageList list;
    ASSERT_EQ(1, list.Create(0, 16, 16, 10, 10));
    EXPECT_EQ(-1, list.AddIcon(Module(), 999));
    EXPECT_EQ(0, list.Count());
    ImageList none;
    EXPECT_EQ(-1, none.AddIcon(Module(), IDI_TEST_SIZES)) << "no list";
    EXPECT_EQ(nullptr, none.GetIcon(0));
}

TEST(IconCache, LoadsEachPictureAtItsFirstShowingAndKeepsIt)
{
    const int groups[] = {IDI_TEST_SIZES, 999, IDI_TEST_SIZES};  // 999 does not exist
    for (int size : {16, 48}) {
        IconCache pictures;
        pictures.Configure(Module(), groups, 3, size, size);
        EXPECT_EQ(0, pictures.LoadedCount()) << "nothing is loaded before it is asked for";
        HICON first = pictures.Get(0);
        ASSERT_NE(nullptr, first);
        IconFacts facts = Inspect(first);
        EXPECT_EQ(size, facts.width);
        EXPECT_EQ(size == 16 ? RED : BLUE, facts.centre) << "the image of the group at the asked size";
        EXPECT_EQ(first, pictures.Get(0)) << "kept, not loaded again";
        EXPECT_EQ(1, pictures.LoadedCount());
        EXPECT_EQ(nullptr, pictures.Get(1)) << "missing group";
        EXPECT_EQ(nullptr, pictures.Get(3)) << "no such item";
        EXPECT_EQ(nullptr, pictures.Get(-1));
        EXPECT_NE(nullptr, pictures.Get(2));
        EXPECT_EQ(2, pictures.LoadedCount());
        pictures.Release();
        EXPECT_EQ(0, pictures.LoadedCount());
        EXPECT_EQ(nullptr, pictures.Get(0)) << "released: no items until configured again";
    }
}

TEST(IconCache, ShowingTheShownItemAgainSendsNothing)
{
    HWND control = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | SS_ICON, 0, 0, 32, 32, nullptr, nullptr, Module(),
                                   nullptr);
    ASSERT_NE(nullptr, control);
    const int groups[] = {IDI_TEST_SIZES, IDI_TEST_SIZES};
    IconCache pictures;
    pictures.Configure(Module(), groups, 2, 32, 32);
    int shown = -1;
    ShowCachedIcon(control, pictures, 0, &shown);
    EXPECT_EQ(0, shown);
    LRESULT icon = SendMessageW(control, STM_GETIMAGE, IMAGE_ICON, 0);
    EXPECT_EQ(reinterpret_cast<LRESULT>(pictures.Get(0)), icon);
    // Another picture behind the cache's back: a repeat of the shown item must not undo it.
    SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(pictures.Get(1)));
    ShowCachedIcon(control, pictures, 0, &shown);
    EXPECT_EQ(reinterpret_cast<LRESULT>(pictures.Get(1)), SendMessageW(control, STM_GETIMAGE, IMAGE_ICON, 0));
    ShowCachedIcon(control, pictures, -1, &shown);
    EXPECT_EQ(-1, shown);
    EXPECT_EQ(0, SendMessageW(control, STM_GETIMAGE, IMAGE_ICON, 0));
    EXPECT_EQ(2, pictures.LoadedCount()) << "taking the picture away keeps it loaded";
    DestroyWindow(control);
}

TEST(ImageList, SizesFromTheSystemMetrics)
{
    ImageList small;
    ASSERT_EQ(1, small.Create(IL_SMALL_ICON_SIZE, 99, 99, 10, 10));
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), small.Width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSMICON), small.Height());
    ImageList large;
    ASSERT_EQ(1, large.Create(IL_LARGE_ICON_SIZE, 99, 99, 10, 10));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), large.Width());
    // The connection pictures: 200 x 46 logical pixels times the scale factor.
    ImageList connection;
    int width = static_cast<int>(200 * DpiScale(nullptr, 1));
    int height = static_cast<int>(46 * DpiScale(nullptr, 0));
    ASSERT_EQ(1, connection.Create(0, width, height, 10, 10));
    int cx = 0, cy = 0;
    ImageList_GetIconSize(connection.Handle(), &cx, &cy);
    EXPECT_EQ(200, cx) << "at 96 dots per inch";
    EXPECT_EQ(46, cy);
}

struct DepthCase
{
    int screenBits;
    DWORD commonControls;
    int windows9x;
    UINT color;
};

TEST(ImageList, ColourDepthChoice)
{
    const DepthCase cases[] = {
        {32, 0x60000, 0, ILC_COLOR32}, {24, 0x60010, 0, ILC_COLOR32}, {32, 0x50051, 0, ILC_COLOR16},
        {16, 0x60000, 0, ILC_COLOR16}, {8, 0x60000, 0, ILC_COLOR8},   {4, 0x60000, 0, ILC_COLOR4},
        {1, 0x60000, 0, ILC_COLOR},    {32, 0x60000, 1, ILC_COLOR8},  {16, 0x40046, 1, ILC_COLOR8},
        {0, 0, 0, ILC_COLOR},
    };
    for (const DepthCase& c : cases)
        EXPECT_EQ(c.color, ChooseImageListColor(c.screenBits, c.commonControls, c.windows9x))
            << c.screenBits << " bits, common controls 0x" << std::hex << c.commonControls;
}

TEST(ImageList, CreatedListHasTheChosenDepth)
{
    HDC screen = GetDC(nullptr);
    int screenBits = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    UINT color = ChooseImageListColor(screenBits, SystemVersion::GetCommonControlsVersion(), 0);
    ImageList list;
    ASSERT_EQ(1, list.Create(0, 32, 32, 10, 10));
    ASSERT_EQ(0, list.AddIcon(Module(), IDI_TEST_SIZES));
    EXPECT_EQ(static_cast<int>(color & 0xFE), BitsPerPixel(list)) << "screen of " << screenBits << " bits";
    ImageList fixed;
    ASSERT_EQ(1, fixed.Create(IL_FIXED_COLOR32, 32, 32, 10, 10));
    ASSERT_EQ(0, fixed.AddIcon(Module(), IDI_TEST_SIZES));
    EXPECT_EQ(32, BitsPerPixel(fixed));
}

TEST(ImageList, ReleaseLeavesTheSystemListIntact)
{
    ImageList system;
    ASSERT_EQ(1, system.Create(IL_SYSTEM | IL_SMALL_ICON_SIZE, 0, 0, 10, 10));
    HIMAGELIST shared = system.Handle();
    int count = ImageList_GetImageCount(shared);
    EXPECT_GT(count, 0);
    system.Release();
    EXPECT_EQ(nullptr, system.Handle());
    EXPECT_EQ(count, ImageList_GetImageCount(shared)) << "the shell's list still works";
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(shared, &cx, &cy));
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), cx);
}

TEST(LoadIconSized, SystemSmallAndLargeSizes)
{
    IconHandle small(LoadIconSized(Module(), IDI_TEST_SIZES, 1));
    IconFacts smallFacts = Inspect(small.Get());
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), smallFacts.width);
    EXPECT_EQ(RED, smallFacts.centre);
    IconHandle large(LoadIconSized(Module(), IDI_TEST_SIZES, 0));
    IconFacts largeFacts = Inspect(large.Get());
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), largeFacts.width);
    EXPECT_EQ(GREEN, largeFacts.centre);
    IconHandle onlySmall(LoadIconSized(Module(), IDI_TEST_SMALL_ONLY, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), Inspect(onlySmall.Get()).width) << "scaled to the size asked for";
    EXPECT_EQ(nullptr, LoadIconSized(Module(), 999, 1));
}

}  // namespace
