// The program's pictures as the built executable carries them, loaded the way the program loads
// them: every icon group at the sizes its image list asks for at 96 and 144 DPI must hand back a
// stored image of exactly that size (nothing stretched), and each picture must show what it stands for.
#include "resource.h"
#include "platform/Handles.h"
#include "support/Pixels.h"
#include "support/WineApp.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::BuildDirPath;
using testsupport::ProductExePath;

// Logical sizes of the image lists and the resolutions the program is tested at.
struct Group
{
    int id;
    int width;
    int height;
};
const Group SIGNAL_ITEMS[] = {{IDI_SIGNAL_0, 192, 192}, {IDI_SIGNAL_1, 192, 192}, {IDI_SIGNAL_2, 192, 192},
                              {IDI_SIGNAL_3, 192, 192}, {IDI_SIGNAL_4, 192, 192}, {IDI_SIGNAL_5, 192, 192},
                              {IDI_NO_DEVICE, 192, 192}};
const Group BUTTON_ITEMS[] = {{IDI_BUTTON_CONNECT, 200, 46},
                              {IDI_BUTTON_DISCONNECT, 200, 46},
                              {IDI_BUTTON_UNAVAILABLE, 200, 46},
                              {IDI_BUTTON_DISCONNECTING, 200, 46}};
const Group WARNING_ITEMS[] = {{IDI_WARNING_NEARLY, 16, 16}, {IDI_WARNING_REACHED, 16, 16}};
const double DPI_SCALES[] = {1.0, 1.5};
// The application icon serves the window (small and large system sizes), the notification area
// and the balloon, at every common resolution.
const int APP_SIZES[] = {16, 20, 24, 32, 40, 48, 64, 256};

struct Size
{
    int width;
    int height;
};

Size Scaled(const Group& group, double scale)
{
    return {static_cast<int>(group.width * scale), static_cast<int>(group.height * scale)};
}

// 32-bit pixels, top-down, blue-green-red-alpha.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgra;

    const unsigned char* At(int x, int y) const { return &bgra[(static_cast<size_t>(y) * width + x) * 4]; }
    bool Opaque(int x, int y) const { return At(x, y)[3] >= 128; }
    bool Coloured(int x, int y) const
    {
        const unsigned char* p = At(x, y);
        int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
        return p[3] >= 128 && high - low >= 80;
    }
    double Share(bool (Picture::*test)(int, int) const) const
    {
        size_t count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                count += (this->*test)(x, y) ? 1 : 0;
        return width && height ? static_cast<double>(count) / (static_cast<double>(width) * height) : 0.0;
    }
};

size_t DifferentPixels(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return static_cast<size_t>(-1);
    size_t count = 0;
    for (size_t i = 0; i + 3 < a.bgra.size(); i += 4)
        count += std::equal(&a.bgra[i], &a.bgra[i] + 4, &b.bgra[i]) ? 0 : 1;
    return count;
}

Picture ColourPixels(HICON icon, POINT* hotspot = nullptr)
{
    Picture picture;
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info))
        return picture;
    GdiObject<HBITMAP> colour(info.hbmColor), mask(info.hbmMask);
    if (hotspot)
        *hotspot = {static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
    BITMAP bitmap = {};
    if (!colour || !GetObjectW(colour.Get(), sizeof(bitmap), &bitmap))
        return picture;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    picture.bgra.resize(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight * 4);
    WindowDC screen(nullptr);
    if (GetDIBits(screen.Get(), colour.Get(), 0, bitmap.bmHeight, picture.bgra.data(), &format, DIB_RGB_COLORS) ==
        bitmap.bmHeight) {
        picture.width = bitmap.bmWidth;
        picture.height = bitmap.bmHeight;
    }
    return picture;
}

const int TYPE_CURSOR = 1, TYPE_ICON = 3, TYPE_GROUP_CURSOR = 12, TYPE_GROUP_ICON = 14;

// Width and height of a stored RT_ICON or RT_CURSOR image: PNG header, or the DIB header (whose
// height counts the colour and mask halves). A cursor image starts with its hotspot.
Size StoredImageSize(HMODULE module, int imageId, int type = TYPE_ICON)
{
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(imageId), MAKEINTRESOURCEW(type));
    const unsigned char* bytes = found ? static_cast<const unsigned char*>(LockResource(LoadResource(module, found)))
                                       : nullptr;
    DWORD length = found ? SizeofResource(module, found) : 0;
    int skip = type == TYPE_CURSOR ? 4 : 0;
    if (!bytes || length < 40u + skip)
        return {0, 0};
    bytes += skip;
    auto big = [&](int at) { return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]; };
    if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return {big(16), big(20)};
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
    return {header->biWidth, header->biHeight / 2};
}

class Pictures : public testing::Test
{
protected:
    void SetUp() override
    {
        module = LoadLibraryExW(ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module) << "cannot open " << testing::PrintToString(ProductExePath());
    }
    void TearDown() override
    {
        if (module)
            FreeLibrary(module);
    }

    // The RT_ICON id that the system picks from the group for the size, 0 when none.
    int ChosenEntry(int groupId, Size size, bool icon = true) const
    {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(groupId),
                                    MAKEINTRESOURCEW(icon ? TYPE_GROUP_ICON : TYPE_GROUP_CURSOR));
        BYTE* directory = found ? static_cast<BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
        return directory ? LookupIconIdFromDirectoryEx(directory, icon ? TRUE : FALSE, size.width, size.height,
                                                       LR_DEFAULTCOLOR)
                         : 0;
    }

    Picture Load(int groupId, Size size) const
    {
        IconHandle icon(
            static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(groupId), IMAGE_ICON, size.width, size.height, 0)));
        return ColourPixels(icon.Get());
    }

    // The stored image decoded at its own size, without the group's choice in between.
    Picture Decode(int iconId, Size size) const
    {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(iconId), MAKEINTRESOURCEW(TYPE_ICON));
        BYTE* bytes = found ? static_cast<BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
        if (!bytes)
            return Picture();
        IconHandle icon(CreateIconFromResourceEx(bytes, SizeofResource(module, found), TRUE, 0x00030000, size.width,
                                                 size.height, 0));
        return ColourPixels(icon.Get());
    }

    // The program asks comctl32's scale-down loader first where the system has it.
    Picture LoadScaledDown(int groupId, Size size) const
    {
        typedef HRESULT(WINAPI * LoadIconWithScaleDownFn)(HINSTANCE, PCWSTR, int, int, HICON*);
        HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
        if (!comctl)
            comctl = LoadLibraryW(L"comctl32.dll");
        auto load = comctl ? reinterpret_cast<LoadIconWithScaleDownFn>(
                                 reinterpret_cast<void*>(GetProcAddress(comctl, "LoadIconWithScaleDown")))
                           : nullptr;
        if (!load)
            return Picture();
        HICON loaded = nullptr;
        if (load(module, MAKEINTRESOURCEW(groupId), size.width, size.height, &loaded) < 0)
            return Picture();
        IconHandle icon(loaded);
        return ColourPixels(icon.Get());
    }

    void ExpectStoredExactly(int groupId, Size size) const
    {
        SCOPED_TRACE(testing::Message() << "group " << groupId << " at " << size.width << "x" << size.height);
        int entry = ChosenEntry(groupId, size);
        ASSERT_NE(0, entry);
        Size stored = StoredImageSize(module, entry);
        EXPECT_EQ(size.width, stored.width);
        EXPECT_EQ(size.height, stored.height);

        Picture loaded = Load(groupId, size);
        ASSERT_EQ(size.width, loaded.width);
        ASSERT_EQ(size.height, loaded.height);
        // Same pixels as the exact-size image itself: nothing was stretched on the way.
        EXPECT_EQ(0u, DifferentPixels(loaded, Decode(entry, size)));
        Picture scaledDown = LoadScaledDown(groupId, size);
        if (scaledDown.width) {
            EXPECT_EQ(0u, DifferentPixels(loaded, scaledDown));
        }
        // Not empty, not a filled rectangle.
        double opaque = loaded.Share(&Picture::Opaque);
        EXPECT_GT(opaque, 0.05);
        EXPECT_LT(opaque, 1.0);
    }

    HMODULE module = nullptr;
};

TEST_F(Pictures, EveryListSizeAtBothResolutionsIsStoredExactly)
{
    for (double scale : DPI_SCALES) {
        for (const Group& group : SIGNAL_ITEMS)
            ExpectStoredExactly(group.id, Scaled(group, scale));
        for (const Group& group : BUTTON_ITEMS)
            ExpectStoredExactly(group.id, Scaled(group, scale));
        for (const Group& group : WARNING_ITEMS)
            ExpectStoredExactly(group.id, Scaled(group, scale));
    }
    for (int size : APP_SIZES)
        ExpectStoredExactly(IDI_APPLICATION_ICON, {size, size});
}

TEST_F(Pictures, InBetweenResolutionsScaleALargerImageDown)
{
    // At 120 DPI no stored size matches; the chosen image must be the larger one.
    for (const auto* items : {&SIGNAL_ITEMS[0], &BUTTON_ITEMS[0], &WARNING_ITEMS[0]}) {
        Size wanted = Scaled(*items, 1.25);
        Size stored = StoredImageSize(module, ChosenEntry(items->id, wanted));
        EXPECT_GE(stored.width, wanted.width) << "group " << items->id;
        EXPECT_GE(stored.height, wanted.height) << "group " << items->id;
    }
}

TEST_F(Pictures, SignalPicturesShowMoreColourPerLevelAndNoDeviceStandsApart)
{
    for (double scale : DPI_SCALES) {
        std::vector<Picture> items;
        for (const Group& group : SIGNAL_ITEMS)
            items.push_back(Load(group.id, Scaled(group, scale)));
        EXPECT_EQ(0.0, items[0].Share(&Picture::Coloured)) << "level 0 shows no lit bar";
        for (int level = 1; level <= 5; ++level)
            EXPECT_GT(items[level].Share(&Picture::Coloured), items[level - 1].Share(&Picture::Coloured) + 0.01)
                << "level " << level;
        const Picture& noDevice = items[6];
        for (int level = 0; level <= 5; ++level)
            EXPECT_GT(DifferentPixels(noDevice, items[level]),
                      static_cast<size_t>(noDevice.width * noDevice.height / 20))
                << "level " << level;
    }
}

TEST_F(Pictures, ConnectionButtonStatesDifferAndTheBusyOneIsGreyed)
{
    for (double scale : DPI_SCALES) {
        std::vector<Picture> items;
        for (const Group& group : BUTTON_ITEMS)
            items.push_back(Load(group.id, Scaled(group, scale)));
        for (size_t a = 0; a < items.size(); ++a)
            for (size_t b = a + 1; b < items.size(); ++b)
                EXPECT_GT(DifferentPixels(items[a], items[b]), 100u) << "items " << a << " and " << b;
        // Items 0, 1, 3 (connect, disconnect, disconnecting) are coloured buttons; item 2 is grey.
        for (size_t item : {0u, 1u, 3u})
            EXPECT_GT(items[item].Share(&Picture::Coloured), 0.5) << "item " << item;
        EXPECT_EQ(0.0, items[2].Share(&Picture::Coloured));
        EXPECT_GT(items[2].Share(&Picture::Opaque), 0.9);
    }
}

TEST_F(Pictures, WarningSymbolsDiffer)
{
    for (double scale : DPI_SCALES) {
        Picture nearly = Load(WARNING_ITEMS[0].id, Scaled(WARNING_ITEMS[0], scale));
        Picture reached = Load(WARNING_ITEMS[1].id, Scaled(WARNING_ITEMS[1], scale));
        EXPECT_GT(DifferentPixels(nearly, reached), static_cast<size_t>(nearly.width * nearly.height / 5));
        EXPECT_GT(nearly.Share(&Picture::Coloured), 0.2);
        EXPECT_GT(reached.Share(&Picture::Coloured), 0.2);
    }
}

TEST_F(Pictures, HandCursorPointsWithItsFingertip)
{
    // The system cursor size is 32 at 96 DPI and 48 at 144 DPI.
    for (double scale : DPI_SCALES) {
        int size = static_cast<int>(32 * scale);
        SCOPED_TRACE(testing::Message() << "cursor at " << size);
        Size stored = StoredImageSize(module, ChosenEntry(IDC_HAND_CURSOR, {size, size}, false), TYPE_CURSOR);
        EXPECT_EQ(size, stored.width);
        EXPECT_EQ(size, stored.height);

        IconHandle cursor(
            static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDC_HAND_CURSOR), IMAGE_CURSOR, size, size, 0)));
        ASSERT_TRUE(cursor);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(cursor.Get(), &info));
        GdiObject<HBITMAP> colour(info.hbmColor), mask(info.hbmMask);
        EXPECT_FALSE(info.fIcon);

        POINT hotspot = {};
        Picture picture = ColourPixels(cursor.Get(), &hotspot);
        ASSERT_EQ(size, picture.width);
        ASSERT_EQ(size, picture.height);
        int top = picture.height;
        for (int y = 0; y < picture.height && top == picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.Opaque(x, y)) {
                    top = y;
                    break;
                }
        ASSERT_LT(top, picture.height) << "the cursor is empty";
        // The hotspot sits at the topmost drawn rows (the fingertip), on the drawing.
        EXPECT_GE(hotspot.y, top);
        EXPECT_LE(hotspot.y - top, 2);
        EXPECT_TRUE(picture.Opaque(hotspot.x, hotspot.y));
        // A hand is more than a finger: the drawing spreads well beyond the hotspot's column.
        EXPECT_GT(picture.Share(&Picture::Opaque), 0.2);
    }
}

// Every picture at both resolutions on the dialog background, saved for review.
TEST_F(Pictures, ContactSheet)
{
    const int gap = 12, width = 2150, height = 1100;
    testsupport::DibSurface sheet(width, height);
    ASSERT_TRUE(sheet.Valid());
    sheet.Fill(RGB(240, 240, 240));

    int x = gap, y = gap, rowHeight = 0;
    auto place = [&](int groupId, Size size) {
        if (x + size.width + gap > width) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        IconHandle icon(
            static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(groupId), IMAGE_ICON, size.width, size.height, 0)));
        EXPECT_TRUE(icon) << "group " << groupId;
        DrawIconEx(sheet.Dc(), x, y, icon.Get(), size.width, size.height, 0, nullptr, DI_NORMAL);
        x += size.width + gap;
        rowHeight = std::max(rowHeight, size.height);
    };
    auto newRow = [&]() {
        x = gap;
        y += rowHeight + gap;
        rowHeight = 0;
    };
    for (double scale : DPI_SCALES) {
        for (const Group& group : SIGNAL_ITEMS)
            place(group.id, Scaled(group, scale));
        newRow();
    }
    for (double scale : DPI_SCALES) {
        for (const Group& group : BUTTON_ITEMS)
            place(group.id, Scaled(group, scale));
        newRow();
    }
    for (int size : APP_SIZES)
        place(IDI_APPLICATION_ICON, {size, size});
    for (double scale : DPI_SCALES)
        for (const Group& group : WARNING_ITEMS)
            place(group.id, Scaled(group, scale));
    for (int size : {32, 48}) {
        IconHandle cursor(
            static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDC_HAND_CURSOR), IMAGE_CURSOR, size, size, 0)));
        DrawIconEx(sheet.Dc(), x, y, cursor.Get(), size, size, 0, nullptr, DI_NORMAL);
        x += size + gap;
    }
    newRow();
    ASSERT_LE(y, height) << "the sheet is too small";

    EXPECT_FALSE(testsupport::SaveBgraAsScreenshot(sheet.Bits(), width, y, L"pictures").empty());
}

}  // namespace
