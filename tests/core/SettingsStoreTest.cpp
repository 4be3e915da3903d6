// The settings store and the registry key wrapper, through the real registry of the prefix.
#include "core/RegistryKey.h"
#include "core/SettingsStore.h"

#include "support/PrivateSettings.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

std::wstring Str(const WString& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

class SettingsStoreTest : public testing::Test
{
protected:
    testsupport::PrivateSettings key{L"Settings"};
    SettingsStore& store = key.store;
};

TEST_F(SettingsStoreTest, DefaultsWhenTheKeyIsMissing)
{
    ASSERT_FALSE(key.Exists());
    EXPECT_EQ(5u, store.ReadInt(L"DataLimit", 5));
    WString text;
    EXPECT_EQ(0, store.ReadString(L"Profile", text, L"My Profile"));
    EXPECT_EQ(L"My Profile", Str(text));
    EXPECT_FALSE(key.Exists()) << "reads never create the key";
}

TEST_F(SettingsStoreTest, DefaultsWhenTheValueIsMissing)
{
    key.PutText(L"Other", L"x");
    EXPECT_EQ(1u, store.ReadInt(L"DataLimitUnit", 1));
    WString text;
    text = L"old contents";
    EXPECT_EQ(0, store.ReadString(L"Type", text, L"NONE"));
    EXPECT_EQ(L"NONE", Str(text));
}

TEST_F(SettingsStoreTest, FirstWriteCreatesTheKey)
{
    ASSERT_FALSE(key.Exists());
    EXPECT_EQ(1, store.WriteInt(L"DataLimit", 12));
    EXPECT_TRUE(key.Exists());
    EXPECT_EQ(12u, store.ReadInt(L"DataLimit", 5));
    EXPECT_EQ(1, store.WriteString(L"APN", L"internet.example"));
    WString text;
    EXPECT_EQ(1, store.ReadString(L"APN", text, L""));
    EXPECT_EQ(L"internet.example", Str(text));
    EXPECT_EQ(L"internet.example", key.GetText(L"APN"));
}

TEST_F(SettingsStoreTest, ValuesOfTheWrongTypeGiveTheDefault)
{
    key.PutText(L"ShortText", L"5");  // 4 bytes: fits the integer buffer, still a text
    key.PutText(L"LongText", L"123456789");
    BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    key.Put(L"Binary", REG_BINARY, eight, 4);
    key.Put(L"Wide", REG_QWORD, eight, 8);
    DWORD number = 77;
    key.Put(L"Number", REG_DWORD, &number, sizeof(number));

    for (const wchar_t* name : {L"ShortText", L"LongText", L"Binary", L"Wide"})
        EXPECT_EQ(5u, store.ReadInt(name, 5)) << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(77u, store.ReadInt(L"Number", 5));

    WString text;
    EXPECT_EQ(0, store.ReadString(L"Number", text, L"fallback")) << "an integer is not a text";
    EXPECT_EQ(L"fallback", Str(text));
}

TEST_F(SettingsStoreTest, TextLongerThanTheBufferIsReadCompletely)
{
    std::wstring longText;
    for (int i = 0; i < 700; ++i)
        longText += static_cast<wchar_t>(L'a' + i % 26);
    key.PutText(L"Long", longText);

    WString small(8);
    ASSERT_EQ(8u, small.Capacity());
    EXPECT_EQ(1, store.ReadString(L"Long", small, L""));
    EXPECT_EQ(longText, Str(small));
    EXPECT_EQ(700u, small.Length());

    WString standard;
    EXPECT_EQ(1, store.ReadString(L"Long", standard, L""));
    EXPECT_EQ(longText, Str(standard));
}

TEST_F(SettingsStoreTest, TextEndsAtItsFirstNulAndMayLackATerminator)
{
    const wchar_t embedded[] = L"first\0second";
    key.Put(L"Embedded", REG_SZ, embedded, sizeof(embedded));
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    key.Put(L"Unterminated", REG_SZ, unterminated, sizeof(unterminated));
    WString text(4);
    EXPECT_EQ(1, store.ReadString(L"Embedded", text, L""));
    EXPECT_EQ(L"first", Str(text));
    EXPECT_EQ(1, store.ReadString(L"Unterminated", text, L""));
    EXPECT_EQ(L"abc", Str(text));
}

TEST_F(SettingsStoreTest, SectionsAreSubkeys)
{
    EXPECT_EQ(1, store.WriteInt(L"Count", 3, L"Extra"));
    EXPECT_EQ(3u, RegistryKey::ReadIntValue(HKEY_CURRENT_USER, key.Sub(L"Extra").c_str(), L"Count", 0));
    EXPECT_EQ(3u, store.ReadInt(L"Count", 0, L"Extra"));
    EXPECT_EQ(0u, store.ReadInt(L"Count", 0)) << "not directly under the key";
}

TEST_F(SettingsStoreTest, NamedSettingsReadTheirOwnDefaultsAndWhatWasWritten)
{
    EXPECT_EQ(SETTING_DATA_LIMIT.defaultValue, store.Read(SETTING_DATA_LIMIT));
    WString text;
    EXPECT_EQ(0, store.Read(SETTING_PROFILE, text));
    EXPECT_EQ(std::wstring(SETTING_PROFILE.defaultText), Str(text));

    EXPECT_EQ(1, store.Write(SETTING_DATA_LIMIT_TYPE, 2));
    EXPECT_EQ(2u, store.Read(SETTING_DATA_LIMIT_TYPE));
    EXPECT_EQ(2u, store.ReadInt(L"DataLimitType", 0));

    EXPECT_EQ(1, store.Write(SETTING_PASSWORD, L"s3cret"));
    EXPECT_NE(L"s3cret", key.GetText(L"Password")) << "the password is never stored in clear";
    EXPECT_EQ(1, store.Read(SETTING_PASSWORD, text));
    EXPECT_EQ(L"s3cret", Str(text));
}

TEST_F(SettingsStoreTest, ClosedStoreReadsDefaultsAndWritesNothing)
{
    store.Close();
    EXPECT_EQ(0, store.IsOpen());
    EXPECT_EQ(0, store.WriteInt(L"DataLimit", 9));
    EXPECT_EQ(5u, store.ReadInt(L"DataLimit", 5));
    EXPECT_FALSE(key.Exists());
}

TEST(RegistryKey, OperationsOnOneKey)
{
    testsupport::TestUserKey key(L"Key");
    RegistryKey registry;
    EXPECT_EQ(0, registry.OpenRead(HKEY_CURRENT_USER, key.Path()));
    EXPECT_EQ(1, registry.Close()) << "closing with nothing open is fine";
    ASSERT_EQ(1, registry.Create(HKEY_CURRENT_USER, key.Path()));
    EXPECT_EQ(1, registry.SetInt(L"n", 0xFFFFFFFFu));
    EXPECT_EQ(1, registry.SetString(L"s", L"text"));
    DWORD value = 0;
    EXPECT_EQ(1, registry.QueryInt(L"n", &value));
    EXPECT_EQ(0xFFFFFFFFu, value);
    WString text;
    EXPECT_EQ(1, registry.QueryString(L"s", text));
    EXPECT_EQ(L"text", Str(text));
    EXPECT_EQ(0, registry.QueryInt(L"missing", &value));
    EXPECT_EQ(1, registry.Close());
    EXPECT_EQ(0, registry.SetInt(L"n", 1));

    EXPECT_EQ(1, RegistryKey::WriteStringValue(HKEY_CURRENT_USER, key.Path(), L"t", L"two"));
    EXPECT_EQ(1, RegistryKey::ReadStringValue(HKEY_CURRENT_USER, key.Path(), L"t", text, L"d"));
    EXPECT_EQ(L"two", Str(text));
    EXPECT_EQ(0, RegistryKey::ReadStringValue(HKEY_CURRENT_USER, key.Path(), L"u", text, L"d"));
    EXPECT_EQ(L"d", Str(text));
}

TEST(RegistryKey, ViewsAreDroppedOutsideWow64)
{
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    REGSAM both = RegistryKey::VIEW_64 | RegistryKey::VIEW_32;
    EXPECT_EQ(wow64 ? both : 0u, RegistryKey::EffectiveView(both));
    EXPECT_EQ(0u, RegistryKey::EffectiveView(KEY_WRITE)) << "only view flags pass";

    testsupport::TestUserKey key(L"View");
    EXPECT_EQ(1, RegistryKey::WriteIntValue(HKEY_CURRENT_USER, key.Path(), L"v", 4, RegistryKey::VIEW_32));
    EXPECT_EQ(4u, RegistryKey::ReadIntValue(HKEY_CURRENT_USER, key.Path(), L"v", 0, RegistryKey::VIEW_32));
}

struct Seen
{
    std::vector<std::wstring> names;
    std::vector<DWORD> types;
    std::vector<std::wstring> texts;
    size_t stopAfter = 1000;
};

int Collect(const wchar_t* name, DWORD type, DWORD size, const BYTE* data, void* context)
{
    Seen* seen = static_cast<Seen*>(context);
    seen->names.push_back(name);
    seen->types.push_back(type);
    seen->texts.push_back(type == REG_SZ && data ? std::wstring(reinterpret_cast<const wchar_t*>(data)) : L"");
    return seen->names.size() < seen->stopAfter ? 1 : 0;
}

TEST(RegistryKey, EnumValuesSkipsValuesLargerThanTheBufferAndStopsOnRequest)
{
    testsupport::TestUserKey key(L"EnumValues");
    Seen seen;
    EXPECT_EQ(0, RegistryKey::EnumValues(HKEY_CURRENT_USER, key.Path(), Collect, &seen)) << "no key";
    key.PutText(L"Placeholder", L"p");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key.Path(), L"Placeholder");
    BYTE buffer[64];
    EXPECT_EQ(1, RegistryKey::EnumValues(HKEY_CURRENT_USER, key.Path(), Collect, &seen, buffer, sizeof(buffer)))
        << "a key without values";
    EXPECT_TRUE(seen.names.empty());

    key.PutText(L"Short", L"ok");
    key.PutText(L"Large", std::wstring(100, L'x'));  // 202 bytes: more than the buffer
    DWORD number = 9;
    key.Put(L"Number", REG_DWORD, &number, sizeof(number));
    EXPECT_EQ(1, RegistryKey::EnumValues(HKEY_CURRENT_USER, key.Path(), Collect, &seen, buffer, sizeof(buffer)));
    // The registry's enumeration order is its own; compare by name.
    std::map<std::wstring, std::pair<DWORD, std::wstring>> byName;
    for (size_t i = 0; i < seen.names.size(); ++i)
        byName[seen.names[i]] = std::make_pair(seen.types[i], seen.texts[i]);
    ASSERT_EQ(2u, byName.size()) << "the large value is skipped, the others are passed once";
    EXPECT_EQ(std::make_pair(static_cast<DWORD>(REG_SZ), std::wstring(L"ok")), byName[L"Short"]);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), byName[L"Number"].first);

    Seen first;
    first.stopAfter = 1;
    EXPECT_EQ(0, RegistryKey::EnumValues(HKEY_CURRENT_USER, key.Path(), Collect, &first, buffer, sizeof(buffer)));
    EXPECT_EQ(1u, first.names.size());
}

TEST(RegistryKey, EnumSubkeysInEnumerationOrder)
{
    testsupport::TestUserKey key(L"EnumSubkeys");
    Seen seen;
    EXPECT_EQ(0, RegistryKey::EnumSubkeys(HKEY_CURRENT_USER, key.Path(), Collect, &seen));
    key.PutText(L"x", L"");
    EXPECT_EQ(1, RegistryKey::EnumSubkeys(HKEY_CURRENT_USER, key.Path(), Collect, &seen));
    EXPECT_TRUE(seen.names.empty());
    DWORD one = 1;
    for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"})
        key.Put(L"v", REG_DWORD, &one, sizeof(one), name);
    EXPECT_EQ(1, RegistryKey::EnumSubkeys(HKEY_CURRENT_USER, key.Path(), Collect, &seen));
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}), seen.names);
    EXPECT_EQ(0u, seen.types[0]);

    Seen two;
    two.stopAfter = 2;
    EXPECT_EQ(0, RegistryKey::EnumSubkeys(HKEY_CURRENT_USER, key.Path(), Collect, &two));
    EXPECT_EQ((std::vector<std::wstring>{L"Alpha", L"Beta"}), two.names);
}

}  // namespace
