// Protected setting texts: RC4 under the pass phrase's key, stored as Base64, through the real
// CryptoAPI and registry of the prefix.
#include "core/ProtectedText.h"
#include "core/SettingsStore.h"

#include "support/PrivateSettings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::wstring Str(const WString& text)
{
    return std::wstring(static_cast<const wchar_t*>(text));
}

struct Base64Case
{
    const char* bytes;
    const wchar_t* text;
};

// RFC 4648 test vectors.
const Base64Case RFC_VECTORS[] = {
    {"", L""},           {"f", L"Zg=="},         {"fo", L"Zm8="},        {"foo", L"Zm9v"},
    {"foob", L"Zm9vYg=="}, {"fooba", L"Zm9vYmE="}, {"foobar", L"Zm9vYmFy"},
};

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    for (const Base64Case& c : RFC_VECTORS) {
        WString encoded;
        DWORD size = static_cast<DWORD>(strlen(c.bytes));
        ASSERT_EQ(1, Base64Encode(reinterpret_cast<const BYTE*>(c.bytes), size, encoded));
        EXPECT_EQ(std::wstring(c.text), Str(encoded)) << c.bytes;
        BYTE decoded[16] = {};
        EXPECT_EQ(size, Base64Decode(c.text, decoded)) << c.bytes;
        EXPECT_EQ(std::string(c.bytes), std::string(reinterpret_cast<char*>(decoded), size));
    }
    BYTE all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<BYTE>(255 - i);
    WString encoded;
    ASSERT_EQ(1, Base64Encode(all, sizeof(all), encoded));
    std::vector<BYTE> decoded(encoded.Length());
    ASSERT_EQ(256u, Base64Decode(encoded, decoded.data()));
    EXPECT_EQ(0, memcmp(all, decoded.data(), sizeof(all)));
}

TEST(Base64, DecodingSkipsForeignCharacters)
{
    BYTE decoded[32] = {};
    EXPECT_EQ(6u, Base64Decode(L" Zm9v\r\nYm\tFy \u00e9", decoded));
    EXPECT_EQ(0, memcmp("foobar", decoded, 6));
    EXPECT_EQ(0u, Base64Decode(L"====", decoded)) << "a group of only padding adds nothing";
    EXPECT_EQ(0u, Base64Decode(L"", decoded));
}

TEST(ProtectedText, CryptoApiAndTheStandInGiveTheSameBytes)
{
    // Where CryptoAPI is missing the program derives the key itself; both must give the same
    // stored form, or values would not survive a change of system.
    const char* phrases[] = {"Quiet Marsh 77b", "another pass phrase", "x"};
    for (const char* phrase : phrases) {
        for (DWORD size : {2u, 17u, 300u}) {
            std::vector<BYTE> original(size);
            for (DWORD i = 0; i < size; ++i)
                original[i] = static_cast<BYTE>(i * 7 + 3);
            std::vector<BYTE> system = original, standIn = original;
            ASSERT_EQ(1, ApplyPassPhraseCipher(system.data(), size, phrase, 1));
            ApplyStandInCipher(standIn.data(), size, phrase);
            EXPECT_EQ(system, standIn) << phrase << " / " << size;
            EXPECT_NE(original, system) << "nothing was encrypted";
            ASSERT_EQ(1, ApplyPassPhraseCipher(system.data(), size, phrase, 0));
            EXPECT_EQ(original, system);
        }
    }
}

class ProtectedSetting : public testing::Test
{
protected:
    testsupport::PrivateSettings key{L"Protected"};
    SettingsStore& store = key.store;
};

TEST_F(ProtectedSetting, EmptyTextIsFourCharactersEndingInPadding)
{
    ASSERT_EQ(1, store.WriteProtectedString(L"Password", L""));
    std::wstring stored = key.GetText(L"Password");
    ASSERT_EQ(4u, stored.size()) << testing::PrintToString(stored);
    EXPECT_EQ(L'=', stored[3]);
    EXPECT_NE(L'=', stored[2]);
    WString text;
    text = L"something";
    EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L"default"));
    EXPECT_EQ(L"", Str(text));
}

TEST_F(ProtectedSetting, RoundTripsAndIsDeterministic)
{
    const wchar_t* texts[] = {L"a", L"s3cret!", L"P\u00e4ssw\u00f6rd \u20ac \u4e2d\u6587", L"0123456789012345678901234567890123456789"};
    for (const wchar_t* original : texts) {
        ASSERT_EQ(1, store.WriteProtectedString(L"Password", original));
        std::wstring first = key.GetText(L"Password");
        ASSERT_EQ(1, store.WriteProtectedString(L"Password", original));
        EXPECT_EQ(first, key.GetText(L"Password")) << "the same text gives the same stored form";
        // (length + 1) * 2 bytes of ciphertext, in padded Base64.
        size_t bytes = (wcslen(original) + 1) * 2;
        EXPECT_EQ((bytes + 2) / 3 * 4, first.size());
        EXPECT_EQ(std::wstring::npos, first.find(original));

        WString text;
        EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L""));
        EXPECT_EQ(std::wstring(original), Str(text));
    }
}

TEST_F(ProtectedSetting, MissingValueReadsAsTheDefault)
{
    WString text;
    EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L"fallback"));
    EXPECT_EQ(L"fallback", Str(text));
    key.PutText(L"Other", L"x");
    EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L"fallback"));
    EXPECT_EQ(L"fallback", Str(text));
}

TEST_F(ProtectedSetting, ForeignCharactersInTheStoredTextAreSkipped)
{
    ASSERT_EQ(1, store.WriteProtectedString(L"Password", L"line-broken secret"));
    std::wstring stored = key.GetText(L"Password");
    std::wstring spaced;
    for (size_t i = 0; i < stored.size(); ++i) {
        spaced += stored[i];
        if (i % 5 == 4)
            spaced += (i % 10 == 9) ? L"\r\n" : L" ";
    }
    key.PutText(L"Password", spaced);
    WString text;
    EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L""));
    EXPECT_EQ(L"line-broken secret", Str(text));
}

TEST_F(ProtectedSetting, PassPhraseDecidesTheStoredForm)
{
    ASSERT_EQ(1, store.WriteProtectedString(L"A", L"same text", nullptr, "first phrase"));
    ASSERT_EQ(1, store.WriteProtectedString(L"B", L"same text", nullptr, "second phrase"));
    EXPECT_NE(key.GetText(L"A"), key.GetText(L"B"));
    WString text;
    store.ReadProtectedString(L"A", text, L"", nullptr, "second phrase");
    EXPECT_NE(L"same text", Str(text));
    store.ReadProtectedString(L"A", text, L"", nullptr, "first phrase");
    EXPECT_EQ(L"same text", Str(text));

    // The program's own pass phrase is the one used when none is given.
    ASSERT_EQ(1, store.WriteProtectedString(L"C", L"same text"));
    ASSERT_EQ(1, store.WriteProtectedString(L"D", L"same text", nullptr, ProtectedPassPhrase()));
    EXPECT_EQ(key.GetText(L"C"), key.GetText(L"D"));
    EXPECT_GT(strlen(ProtectedPassPhrase()), 0u);
}

} // namespace
