// Resources of this test program stored under several languages: the fallback order, and the
// string table lookup by block and entry.
#include "core/ResourceLookup.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Found(int name, LANGID language, DWORD* sizeOut = nullptr)
{
    DWORD size = 0;
    const void* data = FindLocalizedResource(GetModuleHandleW(nullptr), RT_RCDATA, MAKEINTRESOURCEW(name), language,
                                             &size);
    if (sizeOut)
        *sizeOut = size;
    if (!data)
        return "none";
    return std::string(static_cast<const char*>(data), size);
}

TEST(FindLocalizedResource, FollowsTheLanguageFallbackOrder)
{
    struct Case
    {
        int name;
        LANGID language;
        const char* expected;
    };
    // Stored: 101 {0C0C, 040C, 0407}; 102 {040C, 0409, 0407}; 103 {000C, 0409}; 104 {0409, 0809, 0407};
    // 105 {0809, 0407}; 106 {0009, 0407}; 107 {0407}; 108 {0411}.
    const Case cases[] = {
        {101, 0x0C0C, "0C0C"},  // the language given
        {102, 0x0C0C, "040C"},  // its primary language with the default sublanguage
        {103, 0x0C0C, "000C"},  // the primary language alone
        {104, 0x0C0C, "0409"}, {105, 0x0C0C, "0809"}, {106, 0x0C0C, "0009"},
        {107, 0x0C0C, "0407"}, {108, 0x0C0C, "none"}, {104, 0x0407, "0407"},  // the language given comes before English
        {102, 0x140C, "040C"}, {105, 0x0411, "0809"}, {108, 0x0411, "0411"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Found(c.name, c.language)) << c.name << " for " << std::hex << c.language;
}

TEST(FindLocalizedResource, ReportsTheSizeAndNothingForMissingNames)
{
    DWORD size = 0;
    EXPECT_EQ("0407", Found(107, 0x0409, &size));
    EXPECT_EQ(4u, size);
    size = 77;
    EXPECT_EQ(nullptr,
              FindLocalizedResource(GetModuleHandleW(nullptr), RT_RCDATA, MAKEINTRESOURCEW(199), 0x0407, &size));
    EXPECT_EQ(77u, size);
    EXPECT_NE(nullptr,
              FindLocalizedResource(GetModuleHandleW(nullptr), RT_RCDATA, MAKEINTRESOURCEW(107), 0x0407, nullptr));
}

std::wstring LoadString(UINT id, WORD mode = 0x0407)
{
    wchar_t buffer[STRING_BUFFER_LENGTH];
    for (wchar_t& ch : buffer)
        ch = L'#';
    wchar_t* result = LoadStringResource(GetModuleHandleW(nullptr), id, mode, buffer);
    EXPECT_EQ(buffer, result);
    return result;
}

TEST(LoadStringResource, FindsEachEntryOfItsBlock)
{
    struct Case
    {
        UINT id;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {0, L"zero"},
        {15, L"fifteen"},
        {16, L"sixteen"},
        {31, L"thirty-one"},
        {32, L"thirty-two"},
        {36, L"thirty-six"},
        {37, L"thirty-seven"},  // block 3, entry 5
        {47, L"forty-seven"},
        {48, L"forty-eight"},
        {1, L"?"},
        {38, L"?"},
        {39, L"?"},  // missing and empty entries
        {100, L"?"},
        {0xFFFF, L"?"},  // missing blocks
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), LoadString(c.id)) << c.id;
}

TEST(LoadStringResource, CutsLongTextsAt599Characters)
{
    std::wstring text = LoadString(40);
    ASSERT_EQ(599u, text.size());
    for (size_t i = 0; i < text.size(); ++i)
        ASSERT_EQ(static_cast<wchar_t>(L'0' + i % 10), text[i]) << i;
}

TEST(LoadStringResource, EveryLanguageModeFallsBackToTheStoredLanguage)
{
    for (WORD mode : {LANGUAGE_MODE_USER_DEFAULT, LANGUAGE_MODE_SYSTEM_DEFAULT, LANGUAGE_MODE_SYSTEM_UI, WORD(0x0411),
                      WORD(0x0407)})
        EXPECT_EQ(L"thirty-seven", LoadString(37, mode)) << std::hex << mode;
}

TEST(LanguageForMode, NamesTheSystemLanguages)
{
    EXPECT_EQ(GetUserDefaultLangID(), LanguageForMode(0x400));
    EXPECT_EQ(GetSystemDefaultLangID(), LanguageForMode(0x800));
    EXPECT_EQ(GetSystemDefaultUILanguage(), LanguageForMode(0));
    EXPECT_EQ(0x0C0C, LanguageForMode(0x0C0C));
}

}  // namespace
