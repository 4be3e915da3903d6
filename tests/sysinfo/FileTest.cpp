// The file wrapper on real files of the prefix: open modes, reads and writes, mappings, and the
// closed state after every failure.
#include "support/WineApp.h"
#include "sysinfo/File.h"

#include <gtest/gtest.h>
#include <string>
#include <string.h>

namespace {

class FileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = testsupport::TempFolder() + L"veromark_file_test_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        for (const std::wstring& path : made)
            DeleteFileW(path.c_str());
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring PathOf(const wchar_t* name)
    {
        std::wstring path = folder + L"\\" + name;
        made.push_back(path);
        return path;
    }
    void WriteWhole(const std::wstring& path, const char* bytes)
    {
        File file;
        ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_WRITE_CREATE, FILE_ATTRIBUTE_NORMAL, 0));
        ASSERT_EQ(1, file.Write(static_cast<DWORD>(strlen(bytes)), nullptr, bytes));
    }

    std::wstring folder;
    std::vector<std::wstring> made;
};

TEST_F(FileTest, ModeOutsideTheTableFailsWithoutTouchingTheFileSystem)
{
    std::wstring path = PathOf(L"never.txt");
    File file;
    EXPECT_EQ(0, file.Open(path.c_str(), 6, FILE_ATTRIBUTE_NORMAL, 0));
    EXPECT_EQ(0, file.IsOpen());
    EXPECT_EQ(6u, file.OpenMode());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

TEST_F(FileTest, WritesReadsAndCloses)
{
    std::wstring path = PathOf(L"data.bin");
    File file;
    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_WRITE_CREATE, FILE_ATTRIBUTE_NORMAL, 0));
    DWORD written = 99;
    EXPECT_EQ(1, file.Write(0, &written, "x"));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(1, file.Write(5, &written, "hello"));
    EXPECT_EQ(5u, written);
    EXPECT_EQ(1, file.Write(6, nullptr, " world"));
    EXPECT_EQ(11u, file.GetSize());
    EXPECT_EQ(1, file.Close());
    EXPECT_EQ(0, file.Close()) << "nothing left to close";

    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_READ, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE));
    char buffer[32] = {};
    DWORD read = 0;
    EXPECT_EQ(1, file.Read(sizeof(buffer), &read, buffer));
    EXPECT_EQ(11u, read);
    EXPECT_STREQ("hello world", buffer);
    // A second open closes the first handle and records the new mode.
    EXPECT_EQ(1, file.Open(path.c_str(), FILE_MODE_READ_WRITE_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
    EXPECT_EQ(5u, file.OpenMode());
}

TEST_F(FileTest, ModesFollowTheirDisposition)
{
    std::wstring path = PathOf(L"modes.txt");
    File file;
    EXPECT_EQ(0, file.Open(path.c_str(), FILE_MODE_READ, 0, 0)) << "read needs an existing file";
    EXPECT_EQ(0, file.Open(path.c_str(), FILE_MODE_WRITE_EXISTING, 0, 0));
    EXPECT_EQ(0, file.Open(path.c_str(), FILE_MODE_READ_WRITE_EXISTING, 0, 0));
    EXPECT_EQ(0, file.IsOpen());
    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_WRITE_ALWAYS, 0, 0)) << "creates";
    ASSERT_EQ(1, file.Write(3, nullptr, "abc"));
    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_READ_WRITE_ALWAYS, 0, 0));
    EXPECT_EQ(3u, file.GetSize()) << "open-always keeps the contents";
    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_WRITE_CREATE, 0, 0));
    EXPECT_EQ(0u, file.GetSize()) << "create-always empties";
}

TEST_F(FileTest, ReadOnlyMappingOfModeZero)
{
    std::wstring path = PathOf(L"map.txt");
    WriteWhole(path, "mapped contents");
    File file;
    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_READ, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE));
    const char* view = static_cast<const char*>(file.Map(0, 0, nullptr, 0));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(0, memcmp(view, "mapped contents", 15));
    MEMORY_BASIC_INFORMATION region;
    ASSERT_NE(0u, VirtualQuery(view, &region, sizeof(region)));
    EXPECT_EQ(static_cast<DWORD>(PAGE_READONLY), region.Protect) << "writing through it would fault";
    // Mapping again replaces the view.
    const char* again = static_cast<const char*>(file.Map(0, 0, nullptr, 0));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ('m', again[0]);
    EXPECT_EQ(1, file.Close());
}

TEST_F(FileTest, WritableMappingChangesTheFile)
{
    std::wstring path = PathOf(L"rw.txt");
    WriteWhole(path, "abcdef");
    {
        File file;
        ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_READ_WRITE_EXISTING, FILE_ATTRIBUTE_NORMAL, 0));
        char* view = static_cast<char*>(file.Map(0, 0, nullptr, 0));
        ASSERT_NE(nullptr, view);
        view[0] = 'X';
    }
    File file;
    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_READ, 0, FILE_SHARE_READ));
    char buffer[8] = {};
    ASSERT_EQ(1, file.Read(6, nullptr, buffer));
    EXPECT_STREQ("Xbcdef", buffer);
}

TEST_F(FileTest, MappingAnEmptyFileFailsAndClosesEverything)
{
    std::wstring path = PathOf(L"empty.txt");
    WriteWhole(path, "");
    File file;
    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_READ, 0, FILE_SHARE_READ));
    EXPECT_EQ(nullptr, file.Map(0, 0, nullptr, 0));
    EXPECT_EQ(0, file.IsOpen()) << "a failed mapping closes the file as well";
}

TEST_F(FileTest, NamedMappingIsOpenedByName)
{
    const wchar_t name[] = L"Local\\VeromarkFileTestMapping";
    HANDLE shared = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
    ASSERT_NE(nullptr, shared);
    char* writer = static_cast<char*>(MapViewOfFile(shared, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(nullptr, writer);
    strcpy(writer, "shared");
    std::wstring path = PathOf(L"any.txt");
    WriteWhole(path, "file");
    File file;
    ASSERT_EQ(1, file.Open(path.c_str(), FILE_MODE_READ, 0, FILE_SHARE_READ));
    const char* view = static_cast<const char*>(file.Map(0, 16, name, FILE_MAP_READ));
    ASSERT_NE(nullptr, view);
    EXPECT_STREQ("shared", view);
    file.Close();
    EXPECT_EQ(nullptr, file.Map(0, 16, L"Local\\VeromarkNoSuchMapping", FILE_MAP_READ));
    UnmapViewOfFile(writer);
    CloseHandle(shared);
}

}  // namespace
