// The program's string table and version as the windows read them.
#include "ExpectedStrings.h"
#include "support/WineApp.h"
#include "ui/StringLoader.h"
#include "ui/VersionResources.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class ProductResources : public testing::Test
{
protected:
    void SetUp() override
    {
        image = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, image);
    }
    void TearDown() override
    {
        if (image)
            FreeLibrary(image);
    }
    HMODULE image = nullptr;
};

TEST_F(ProductResources, EveryStringOfTheTableInEveryLanguageMode)
{
    for (WORD mode : {WORD(0x400), WORD(0x800), WORD(0), WORD(0x0407), WORD(0x0409), WORD(0x0411)}) {
        StringLoader strings(image, mode);
        for (const ExpectedString& expected : EXPECTED_STRINGS)
            EXPECT_STREQ(expected.text, strings.Load(expected.id)) << expected.id << " mode " << mode;
        for (UINT unused : {0u, 10u, 23u, 63u, 1000u})
            EXPECT_STREQ(L"?", strings.Load(unused)) << unused;
    }
    StringLoader strings(image);
    wchar_t own[STRING_BUFFER_LENGTH];
    EXPECT_EQ(own, strings.Load(52, own));
    EXPECT_STREQ(L"You've reached your data limit!", own);
    EXPECT_STREQ(L"You've nearly reached your data limit!", strings.Load(53));
}

TEST_F(ProductResources, StringTableIsStoredUnderGerman)
{
    for (int block = 1; block <= 4; ++block) {
        EXPECT_NE(nullptr, FindResourceExW(image, RT_STRING, MAKEINTRESOURCEW(block), 0x0407)) << block;
        EXPECT_EQ(nullptr, FindResourceExW(image, RT_STRING, MAKEINTRESOURCEW(block), 0x0409)) << block;
    }
    EXPECT_NE(nullptr, FindResourceExW(image, RT_DIALOG, MAKEINTRESOURCEW(102), 0x0407));
}

TEST(ProductVersion, TitleCarriesTheFileVersion)
{
    std::wstring path = testsupport::ProductExePath();
    unsigned major = 0, minor = 0;
    WString text;
    EXPECT_EQ(1, ReadFileVersion(path.c_str(), &major, &minor, &text));
    EXPECT_EQ(1u, major);
    EXPECT_EQ(4u, minor);
    EXPECT_STREQ(L"1.04", text.Text());

    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, module);
    VersionReader reader;
    EXPECT_STREQ(L"Veromark 4G Utility [1.04]", reader.FormatVersionTitle(L"Veromark 4G Utility", module));
    WORD word = 0;
    GetVersionWord(module, &word, &text);
    EXPECT_EQ(0x0104, word);
    FreeLibrary(module);

    WString name;
    EXPECT_EQ(1, ReadVersionString(name, L"ProductName", path.c_str()));
    EXPECT_STREQ(L"Veromark 4G Utility", name.Text());
}

} // namespace
