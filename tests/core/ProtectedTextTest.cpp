// Protected setting texts: protected for the user by the Data Protection API with the program's
// entropy, and the older form (RC4 under the pass phrase's key, in Base64) still read, through the
// real CryptoAPI and registry of the prefix.
#include "core/ProtectedText.h"
#include "core/SettingsStore.h"

#include "support/PrivateSettings.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

std::wstring Str(const WString& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

struct Base64Case
{
    const char* bytes;
    const wchar_t* text;
};

// RFC 4648 test vectors.
const Base64Case RFC_VECTORS[] = {
    {"", L""},
    {"f", L"Zg=="},
    {"fo", L"Zm8="},
    {"foo", L"Zm9v"},
    {"foob", L"Zm9vYg=="},
    {"fooba", L"Zm9vYmE="},
    {"foobar", L"Zm9vYmFy"},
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

// The form earlier versions stored: Base64 of the text and its terminator, RC4-encrypted.
std::wstring OlderForm(const wchar_t* text, const char* passPhrase)
{
    DWORD size = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    std::vector<BYTE> bytes(size);
    memcpy(bytes.data(), text, size);
    EXPECT_EQ(1, ApplyPassPhraseCipher(bytes.data(), size, passPhrase, 1));
    WString encoded;
    EXPECT_EQ(1, Base64Encode(bytes.data(), size, encoded));
    return Str(encoded);
}

// The bytes a stored text holds after its form's prefix, if any.
std::vector<BYTE> StoredBytes(const std::wstring& stored)
{
    std::wstring encoded = stored;
    if (IsCurrentProtectedForm(stored.c_str()))
        encoded = stored.substr(wcslen(PROTECTED_FORM_PREFIX));
    std::vector<BYTE> bytes(encoded.size() + 4);
    bytes.resize(Base64Decode(encoded.c_str(), bytes.data()));
    return bytes;
}

std::wstring Prefixed(const wchar_t* rest) { return std::wstring(PROTECTED_FORM_PREFIX) + rest; }

std::vector<BYTE> ClearBytes(const wchar_t* text)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
    return std::vector<BYTE>(bytes, bytes + (wcslen(text) + 1) * sizeof(wchar_t));
}

// True when some stretch of `first` and `second` is the two clear texts under one key stream:
// both XORed with their clear text at the same place give the same bytes.
bool ShareAKeyStream(const std::vector<BYTE>& first, const std::vector<BYTE>& second,
                     const std::vector<BYTE>& firstClear, const std::vector<BYTE>& secondClear)
{
    size_t n = firstClear.size();
    for (size_t at = 0; at + n <= first.size() && at + n <= second.size(); ++at) {
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = (first[at + i] ^ firstClear[i]) == (second[at + i] ^ secondClear[i]);
        if (same)
            return true;
    }
    return false;
}

size_t DifferingBytes(const std::vector<BYTE>& first, const std::vector<BYTE>& second)
{
    size_t count = first.size() > second.size() ? first.size() - second.size() : second.size() - first.size();
    for (size_t i = 0; i < first.size() && i < second.size(); ++i)
        count += first[i] != second[i] ? 1 : 0;
    return count;
}

class ProtectedSetting : public testing::Test
{
protected:
    testsupport::PrivateSettings key{L"Protected"};
    SettingsStore& store = key.store;
};

TEST_F(ProtectedSetting, EmptyTextReadsBackEmptyInBothForms)
{
    ASSERT_EQ(1, store.WriteProtectedString(L"Password", L""));
    std::wstring stored = key.GetText(L"Password");
    EXPECT_EQ(1, IsCurrentProtectedForm(stored.c_str())) << testing::PrintToString(stored);
    WString text;
    text = L"something";
    EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L"default"));
    EXPECT_EQ(L"", Str(text));

    // Earlier versions stored it as four characters ending in padding.
    std::wstring older = OlderForm(L"", ProtectedPassPhrase());
    ASSERT_EQ(4u, older.size()) << testing::PrintToString(older);
    EXPECT_EQ(L'=', older[3]);
    EXPECT_NE(L'=', older[2]);
    key.PutText(L"Password", older);
    text = L"something";
    EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L"default"));
    EXPECT_EQ(L"", Str(text));
}

TEST_F(ProtectedSetting, RoundTripsAndNoTwoSavesAreAlike)
{
    const wchar_t* texts[] = {L"a", L"s3cret!", L"P\u00e4ssw\u00f6rd \u20ac \u4e2d\u6587",
                              L"0123456789012345678901234567890123456789"};
    for (const wchar_t* original : texts) {
        ASSERT_EQ(1, store.WriteProtectedString(L"Password", original));
        std::wstring first = key.GetText(L"Password");
        ASSERT_EQ(1, store.WriteProtectedString(L"Password", original));
        std::wstring second = key.GetText(L"Password");
        EXPECT_NE(first, second) << "the same text gave the same stored form";
        for (const std::wstring& stored : {first, second}) {
            EXPECT_EQ(1, IsCurrentProtectedForm(stored.c_str()));
            EXPECT_EQ(1, IsStoredBase64(stored.c_str() + wcslen(PROTECTED_FORM_PREFIX)));
            // The clear text is in neither the stored text nor the bytes it encodes.
            if (wcslen(original) > 3) {
                EXPECT_EQ(std::wstring::npos, stored.find(original));
            }
            std::vector<BYTE> bytes = StoredBytes(stored), clear = ClearBytes(original);
            EXPECT_EQ(bytes.end(), std::search(bytes.begin(), bytes.end(), clear.begin(), clear.end()));
        }
        WString text;
        EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L""));
        EXPECT_EQ(std::wstring(original), Str(text));
    }
}

TEST_F(ProtectedSetting, TwoSavesOfDifferentPasswordsShareNoKeyStream)
{
    // Same length, so that a shared key stream would line up.
    const wchar_t first[] = L"password-one";
    const wchar_t second[] = L"password-two";
    ASSERT_EQ(1, store.WriteProtectedString(L"First", first));
    ASSERT_EQ(1, store.WriteProtectedString(L"Second", second));
    std::vector<BYTE> firstBytes = StoredBytes(key.GetText(L"First"));
    std::vector<BYTE> secondBytes = StoredBytes(key.GetText(L"Second"));
    std::vector<BYTE> firstClear = ClearBytes(first), secondClear = ClearBytes(second);
    EXPECT_FALSE(ShareAKeyStream(firstBytes, secondBytes, firstClear, secondClear));
    EXPECT_GT(DifferingBytes(firstBytes, secondBytes), DifferingBytes(firstClear, secondClear))
        << "the stored forms differ no more than the passwords";

    // The check itself: the older form's two values are one key stream over two texts.
    EXPECT_TRUE(ShareAKeyStream(StoredBytes(OlderForm(first, ProtectedPassPhrase())),
                                StoredBytes(OlderForm(second, ProtectedPassPhrase())), firstClear, secondClear));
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

TEST_F(ProtectedSetting, WhiteSpaceInTheStoredTextIsSkipped)
{
    ASSERT_EQ(1, store.WriteProtectedString(L"Password", L"line-broken secret"));
    const std::wstring prefix = PROTECTED_FORM_PREFIX;
    const struct
    {
        std::wstring prefix;
        std::wstring encoded;
    } forms[] = {
        {prefix, key.GetText(L"Password").substr(prefix.size())},
        {L"", OlderForm(L"line-broken secret", ProtectedPassPhrase())},
    };
    for (const auto& form : forms) {
        std::wstring spaced = form.prefix;
        for (size_t i = 0; i < form.encoded.size(); ++i) {
            spaced += form.encoded[i];
            if (i % 5 == 4)
                spaced += (i % 10 == 9) ? L"\r\n" : L" ";
        }
        key.PutText(L"Password", spaced);
        WString text;
        EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L""));
        EXPECT_EQ(L"line-broken secret", Str(text)) << testing::PrintToString(spaced);
    }
}

// A value of another form (typed in by hand, left by another program, damaged) is no password.
TEST_F(ProtectedSetting, TextsInNoProtectedFormReadAsTheDefault)
{
    ASSERT_EQ(1, store.WriteProtectedString(L"Password", L"genuine"));
    const std::wstring current = key.GetText(L"Password");
    const std::wstring older = OlderForm(L"genuine", ProtectedPassPhrase());
    const std::wstring texts[] = {
        L"secret12",                            // plain text that is also Base64
        L"hunter2",                             // not whole groups
        L"pa ss!",                              // outside the alphabet
        L"Zm9vYmFy",                            // Base64 of text never protected
        L"Zg=",                                 // padding short of a group
        L"Zm9v=Zm9v",                           // padding before the end
        L"====",                                //
        L"",                                    //
        older.substr(0, older.size() - 4),      // cut short
        older + L"AAAA",                        // one group more
        PROTECTED_FORM_PREFIX,                  // the prefix alone
        Prefixed(L"Zm9vYmFy"),                  // not a protected blob
        Prefixed(L"not Base64!"),               //
        current.substr(0, current.size() - 8),  // cut short
        current.substr(0, current.size() / 2) + (current[current.size() / 2] == L'A' ? L"B" : L"A") +
            current.substr(current.size() / 2 + 1),  // one character changed
        older.substr(0, 2) + PROTECTED_FORM_PREFIX + older.substr(2),
    };
    int index = 0;
    for (const std::wstring& stored : texts) {
        SCOPED_TRACE(testing::PrintToString(stored) + " (" + std::to_string(index++) + ")");
        key.PutText(L"Password", stored);
        WString text;
        EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L"fallback"));
        EXPECT_EQ(L"fallback", Str(text));
        EXPECT_EQ(1, store.Read(SETTING_PASSWORD, text));
        EXPECT_EQ(L"", Str(text)) << "the password";
    }
}

TEST_F(ProtectedSetting, AValueProtectedWithOtherEntropyIsNotRead)
{
    // Another program of the same user (standing in for another user too, which the test
    // platform cannot provide) protects with entropy of its own.
    const char other[] = "another program's entropy";
    TextProtection another = {reinterpret_cast<const BYTE*>(other), static_cast<DWORD>(sizeof(other) - 1),
                              ProtectedPassPhrase()};
    TextProtection none = {nullptr, 0, ProtectedPassPhrase()};
    ASSERT_EQ(1, store.WriteProtectedString(L"Other", L"their secret", nullptr, &another));
    ASSERT_EQ(1, store.WriteProtectedString(L"NoEntropy", L"their secret", nullptr, &none));
    ASSERT_EQ(1, store.WriteProtectedString(L"Own", L"our secret"));
    WString text;
    for (const wchar_t* name : {L"Other", L"NoEntropy"}) {
        EXPECT_EQ(1, store.ReadProtectedString(name, text, L""));
        EXPECT_EQ(L"", Str(text)) << testing::PrintToString(std::wstring(name));
    }
    EXPECT_EQ(1, store.ReadProtectedString(L"Own", text, L"", nullptr, &another));
    EXPECT_EQ(L"", Str(text));
    // Each with its own.
    EXPECT_EQ(1, store.ReadProtectedString(L"Other", text, L"", nullptr, &another));
    EXPECT_EQ(L"their secret", Str(text));
    EXPECT_EQ(1, store.ReadProtectedString(L"Own", text, L""));
    EXPECT_EQ(L"our secret", Str(text));
}

TEST_F(ProtectedSetting, AnOlderValueIsReadAndWrittenAgainInTheCurrentForm)
{
    // Worked out apart from the program: RC4 keyed with the MD5 digest of "Quiet Marsh 77b"
    // over the UTF-16LE text "s3cr&t <Päss>" and its terminator, in Base64.
    key.PutText(L"Password", L"CbAaR+JiH/n/v5wsrzLhVO9dBhL67q8C6n9BTA==");
    WString text;
    EXPECT_EQ(1, store.ReadProtectedString(L"Password", text, L""));
    EXPECT_EQ(L"s3cr&t <P\u00e4ss>", Str(text));
    ASSERT_EQ(1, store.WriteProtectedString(L"Password", text));
    std::wstring stored = key.GetText(L"Password");
    EXPECT_EQ(1, IsCurrentProtectedForm(stored.c_str())) << testing::PrintToString(stored);
    WString again;
    EXPECT_EQ(1, store.ReadProtectedString(L"Password", again, L""));
    EXPECT_EQ(L"s3cr&t <P\u00e4ss>", Str(again));
}

TEST_F(ProtectedSetting, PassPhraseOpensOnlyOlderValuesOfItsOwn)
{
    key.PutText(L"A", OlderForm(L"same text", "first phrase"));
    key.PutText(L"B", OlderForm(L"same text", "second phrase"));
    EXPECT_NE(key.GetText(L"A"), key.GetText(L"B"));
    TextProtection first = ProgramTextProtection(), second = ProgramTextProtection();
    first.oldPassPhrase = "first phrase";
    second.oldPassPhrase = "second phrase";
    WString text;
    store.ReadProtectedString(L"A", text, L"", nullptr, &second);
    EXPECT_EQ(L"", Str(text)) << "a wrong pass phrase gives no password, not garbage";
    store.ReadProtectedString(L"A", text, L"", nullptr, &first);
    EXPECT_EQ(L"same text", Str(text));

    // The program's own pass phrase is the one used when none is given.
    key.PutText(L"C", OlderForm(L"same text", ProtectedPassPhrase()));
    store.ReadProtectedString(L"C", text, L"");
    EXPECT_EQ(L"same text", Str(text));
    EXPECT_STREQ(ProtectedPassPhrase(), ProgramTextProtection().oldPassPhrase);
    EXPECT_GT(strlen(ProtectedPassPhrase()), 0u);
}

TEST(ProtectedText, WithoutTheDataProtectionApiNothingIsWrittenAndOlderValuesStillRead)
{
    SystemApiTable::Libraries libraries = SystemApiTable::SystemLibraries();
    libraries.crypt = L"veromark_no_such_library.dll";
    SystemApiTable missing(libraries);
    TextProtection protection = ProgramTextProtection();
    WString stored;
    stored = L"untouched";
    EXPECT_EQ(0, ProtectText(L"secret", protection, stored, missing));
    EXPECT_STREQ(L"untouched", stored);

    ASSERT_EQ(1, ProtectText(L"secret", protection, stored));
    WString text;
    EXPECT_EQ(0, UnprotectText(stored, protection, text, missing));
    EXPECT_EQ(1, UnprotectText(stored, protection, text));
    EXPECT_STREQ(L"secret", text);
    std::wstring older = OlderForm(L"secret", ProtectedPassPhrase());
    text = L"";
    EXPECT_EQ(1, UnprotectText(older.c_str(), protection, text, missing));
    EXPECT_STREQ(L"secret", text);
}

}  // namespace
