// Version readers on copies of this test program whose version block is one of the fixtures.
#include "TemplateBytes.h"
#include "support/WineApp.h"
#include "ui/VersionResources.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const LANGID ENGLISH = 0x0409;

// A copy of this program in the temporary folder whose version 1 is fixture `block`.
class VersionedCopy
{
public:
    explicit VersionedCopy(int block)
    {
        path = testsupport::TempFolder() + L"version_fixture_" + std::to_wstring(block) + L".exe";
        if (!CopyFileW(testsupport::TestExePath().c_str(), path.c_str(), FALSE))
            return;
        std::vector<BYTE> data = ResourceBytes(RT_VERSION, block, ENGLISH);
        HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
        if (!update || data.empty())
            return;
        if (!UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(1), ENGLISH, data.data(),
                             static_cast<DWORD>(data.size()))) {
            EndUpdateResourceW(update, TRUE);
            return;
        }
        ready = EndUpdateResourceW(update, FALSE) != FALSE;
    }
    ~VersionedCopy() { DeleteFileW(path.c_str()); }

    std::wstring path;
    bool ready = false;
};

TEST(ReadFileVersion, ReadsTheVersionTextOrTheFixedRecord)
{
    struct Case
    {
        int block;
        int result;
        unsigned major, minor;
        const wchar_t* text;
        const wchar_t* title;
    };
    const Case cases[] = {
        {2, 1, 3, 77, L"3", L"Tool [3.01]"},   // only the US English table; no minor number
        {3, 0, 2, 3, L"2.3", L"Tool [2.03]"},  // no string table: the fixed record's product version
        {4, 1, 2, 5, L"2.5", L"Tool [2.05]"},  // the German table before the English one
    };
    for (const Case& c : cases) {
        VersionedCopy copy(c.block);
        ASSERT_TRUE(copy.ready) << c.block;
        unsigned major = 77, minor = 77;
        WString text;
        EXPECT_EQ(c.result, ReadFileVersion(copy.path.c_str(), &major, &minor, &text)) << c.block;
        EXPECT_EQ(c.major, major) << c.block;
        EXPECT_EQ(c.minor, minor) << c.block;
        EXPECT_STREQ(c.text, text.Text()) << c.block;

        HMODULE module = LoadLibraryExW(copy.path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(nullptr, module);
        VersionReader reader;
        wchar_t title[VersionReader::TITLE_LENGTH];
        EXPECT_STREQ(c.title, reader.FormatVersionTitle(L"Tool", module, title)) << c.block;
        EXPECT_STREQ(c.title, reader.FormatVersionTitle(L"Tool", module)) << c.block;
        WORD word = 0;
        GetVersionWord(module, &word, nullptr);
        EXPECT_EQ(((c.major & 0xFF) << 8) | ((c.minor == 77 ? 1 : c.minor) & 0xFF), word) << c.block;
        FreeLibrary(module);
    }
}

TEST(ReadFileVersion, MissingFileOrBlockChangesNothing)
{
    unsigned major = 7, minor = 8;
    WString text;
    text = L"kept";
    EXPECT_EQ(0, ReadFileVersion(L"C:\\no\\such\\file.exe", &major, &minor, &text));
    // This program itself carries no version block.
    EXPECT_EQ(0, ReadFileVersion(testsupport::TestExePath().c_str(), &major, &minor, &text));
    EXPECT_EQ(7u, major);
    EXPECT_EQ(8u, minor);
    EXPECT_STREQ(L"kept", text.Text());

    VersionReader reader;
    EXPECT_STREQ(L"Name [1.01]", reader.FormatVersionTitle(L"Name", nullptr));
    WORD word = 0;
    GetVersionWord(nullptr, &word, nullptr);
    EXPECT_EQ(0x0101, word);
}

TEST(ReadVersionString, ReadsNamedValuesGermanFirst)
{
    VersionedCopy both(4), english(2);
    ASSERT_TRUE(both.ready && english.ready);
    WString out;
    EXPECT_EQ(1, ReadVersionString(out, L"ProductName", both.path.c_str()));
    EXPECT_STREQ(L"Deutsch", out.Text());
    EXPECT_EQ(1, ReadVersionString(out, L"ProductName", english.path.c_str()));
    EXPECT_STREQ(L"US only", out.Text());
    EXPECT_EQ(0, ReadVersionString(out, L"CompanyName", english.path.c_str()));
    EXPECT_STREQ(L"US only", out.Text());
    EXPECT_EQ(0, ReadVersionString(out, L"ProductName", nullptr));
}

TEST(ModulePath, FolderKeepsTheTrailingBackslash)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* folder;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Tool\\tool.exe", L"C:\\Program Files\\Tool\\"},
        {L"C:\\tool.exe", L"C:\\"},
        {L"tool.exe", L""},
    };
    for (const Case& c : cases) {
        WString path;
        path = c.path;
        CutAfterLastBackslash(path);
        EXPECT_STREQ(c.folder, path.Text());
    }

    WString path, folder;
    ASSERT_EQ(1, GetModulePath(nullptr, path));
    EXPECT_EQ(testsupport::TestExePath(), std::wstring(path.Text()));
    ASSERT_EQ(1, GetModuleFolder(nullptr, folder));
    std::wstring self = testsupport::TestExePath();
    EXPECT_EQ(self.substr(0, self.rfind(L'\\') + 1), std::wstring(folder.Text()));
}

}  // namespace
