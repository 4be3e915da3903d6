#include "core/ProtectedText.h"

#include <stdlib.h>
#include <string.h>
#include <wincrypt.h>

#ifndef VEROMARK_PASS_PHRASE
#error "VEROMARK_PASS_PHRASE is set by the build (cache value of the same name)"
#endif

namespace {

const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The program's entropy for the Data Protection API. Not a key (it is in every copy); it keeps
// other programs of the same user from opening the values with a plain CryptUnprotectData. Values
// stored under it read back only with it: never change it.
const char PROGRAM_ENTROPY[] = "VeromarkNetwork\\Corvina protected setting";

int Base64Value(wchar_t ch)
{
    if (ch >= L'A' && ch <= L'Z')
        return ch - L'A';
    if (ch >= L'a' && ch <= L'z')
        return ch - L'a' + 26;
    if (ch >= L'0' && ch <= L'9')
        return ch - L'0' + 52;
    if (ch == L'+')
        return 62;
    if (ch == L'/')
        return 63;
    return -1;
}

int IsStoredSpace(wchar_t ch) { return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n'; }

// The text of UTF-16 units that end in their one terminator, as every protected value's clear
// bytes do; 0 for anything else (what a wrong key or a text never protected gives).
int TextFromTerminatedUnits(const BYTE* bytes, DWORD size, WString& text)
{
    if (size < sizeof(wchar_t) || size % sizeof(wchar_t) != 0)
        return 0;
    const wchar_t* units = reinterpret_cast<const wchar_t*>(bytes);
    unsigned count = size / sizeof(wchar_t) - 1;
    if (units[count] != 0)
        return 0;
    for (unsigned i = 0; i < count; ++i)
        if (units[i] == 0)
            return 0;
    return text.Assign(units, count);
}

// Buffers holding clear text are wiped before they are freed.
void WipeAndFree(void* buffer, size_t size)
{
    if (!buffer)
        return;
    SecureZeroMemory(buffer, size);
    free(buffer);
}

// MD5 (RFC 1321) and RC4, for systems without a CryptoAPI provider.
class Md5
{
public:
    Md5() : length(0)
    {
        state[0] = 0x67452301;
        state[1] = 0xefcdab89;
        state[2] = 0x98badcfe;
        state[3] = 0x10325476;
    }
    void Update(const BYTE* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            block[length % 64] = data[i];
            ++length;
            if (length % 64 == 0)
                Transform();
        }
    }
    void Final(BYTE digest[16])
    {
        unsigned long long bits = length * 8;
        BYTE pad = 0x80;
        Update(&pad, 1);
        pad = 0;
        while (length % 64 != 56)
            Update(&pad, 1);
        BYTE lengthBytes[8];
        for (int i = 0; i < 8; ++i)
            lengthBytes[i] = static_cast<BYTE>(bits >> (8 * i));
        Update(lengthBytes, 8);
        for (int i = 0; i < 16; ++i)
            digest[i] = static_cast<BYTE>(state[i / 4] >> (8 * (i % 4)));
    }

private:
    static DWORD Rotate(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }
    void Transform()
    {
        static const DWORD K[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        DWORD m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) |
                   (static_cast<DWORD>(block[i * 4 + 3]) << 24);
        DWORD a = state[0], b = state[1], c = state[2], d = state[3];
        for (int i = 0; i < 64; ++i) {
            DWORD f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            DWORD next = d;
            d = c;
            c = b;
            b = b + Rotate(a + f + K[i] + m[g], S[i]);
            a = next;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }

    DWORD state[4];
    BYTE block[64];
    unsigned long long length;
};

void Rc4(const BYTE* key, size_t keySize, BYTE* data, DWORD size)
{
    BYTE s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<BYTE>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keySize]) & 255;
        BYTE t = s[i];
        s[i] = s[j];
        s[j] = t;
    }
    for (DWORD n = 0, i = 0, j = 0; n < size; ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        BYTE t = s[i];
        s[i] = s[j];
        s[j] = t;
        data[n] ^= s[(s[i] + s[j]) & 255];
    }
    SecureZeroMemory(s, sizeof(s));
}

// A CryptoAPI RC4 key from the pass phrase, released with its provider.
class CryptoKey
{
public:
    CryptoKey() : provider(0), hash(0), key(0) {}
    CryptoKey(const CryptoKey&) = delete;
    CryptoKey& operator=(const CryptoKey&) = delete;
    ~CryptoKey()
    {
        if (key)
            CryptDestroyKey(key);
        if (hash)
            CryptDestroyHash(hash);
        if (provider)
            CryptReleaseContext(provider, 0);
    }
    // 1 when the provider is there (even if the key then fails).
    int AcquireProvider()
    {
        return CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ? 1 : 0;
    }
    int Derive(const char* passPhrase)
    {
        if (!CryptCreateHash(provider, CALG_MD5, 0, 0, &hash))
            return 0;
        if (!CryptHashData(hash, reinterpret_cast<const BYTE*>(passPhrase), static_cast<DWORD>(strlen(passPhrase)), 0))
            return 0;
        return CryptDeriveKey(provider, CALG_RC4, hash, CRYPT_EXPORTABLE, &key) ? 1 : 0;
    }
    HCRYPTKEY Get() const { return key; }

private:
    HCRYPTPROV provider;
    HCRYPTHASH hash;
    HCRYPTKEY key;
};

}  // namespace

const char* ProtectedPassPhrase() { return VEROMARK_PASS_PHRASE; }

int Base64Encode(const BYTE* data, DWORD size, WString& out)
{
    DWORD capacity = 2 * size + 4;
    if (!out.Reserve(capacity))
        return 0;
    wchar_t* text = out.Text();
    DWORD n = 0, i = 0;
    for (; i + 2 < size; i += 3) {
        BYTE b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        text[n++] = BASE64_ALPHABET[b0 >> 2];
        text[n++] = BASE64_ALPHABET[((b0 & 3) << 4) | (b1 >> 4)];
        text[n++] = BASE64_ALPHABET[((b1 & 15) << 2) | (b2 >> 6)];
        text[n++] = BASE64_ALPHABET[b2 & 63];
    }
    if (size - i == 1) {
        BYTE b0 = data[i];
        text[n++] = BASE64_ALPHABET[b0 >> 2];
        text[n++] = BASE64_ALPHABET[(b0 & 3) << 4];
        text[n++] = L'=';
        text[n++] = L'=';
    } else if (size - i == 2) {
        BYTE b0 = data[i], b1 = data[i + 1];
        text[n++] = BASE64_ALPHABET[b0 >> 2];
        text[n++] = BASE64_ALPHABET[((b0 & 3) << 4) | (b1 >> 4)];
        text[n++] = BASE64_ALPHABET[(b1 & 15) << 2];
        text[n++] = L'=';
    }
    text[n] = 0;
    out.UpdateLength();
    return 1;
}

DWORD Base64Decode(const wchar_t* text, BYTE* out)
{
    DWORD length = 0;
    DWORD bits = 0;
    int positions = 0;
    int letters = 0;
    static const DWORD GROWTH[5] = {0, 1, 1, 2, 3};
    for (const wchar_t* p = text; p && *p; ++p) {
        int value = Base64Value(*p);
        if (value < 0 && *p != L'=')
            continue;
        bits = (bits << 6) | static_cast<DWORD>(value < 0 ? 0 : value);
        if (value >= 0)
            ++letters;
        if (++positions == 4) {
            out[length] = static_cast<BYTE>(bits >> 16);
            out[length + 1] = static_cast<BYTE>(bits >> 8);
            out[length + 2] = static_cast<BYTE>(bits);
            length += GROWTH[letters];
            bits = 0;
            positions = 0;
            letters = 0;
        }
    }
    return length;
}

void ApplyStandInCipher(BYTE* data, DWORD size, const char* passPhrase)
{
    BYTE digest[16];
    Md5 md5;
    md5.Update(reinterpret_cast<const BYTE*>(passPhrase), strlen(passPhrase));
    md5.Final(digest);
    Rc4(digest, sizeof(digest), data, size);
    SecureZeroMemory(digest, sizeof(digest));
}

int ApplyPassPhraseCipher(BYTE* data, DWORD size, const char* passPhrase, int encrypt)
{
    if (!passPhrase)
        return 0;
    CryptoKey key;
    if (!key.AcquireProvider()) {
        ApplyStandInCipher(data, size, passPhrase);
        return 1;
    }
    if (!key.Derive(passPhrase))
        return 0;
    DWORD length = size;
    BOOL done = encrypt ? CryptEncrypt(key.Get(), 0, TRUE, 0, data, &length, size)
                        : CryptDecrypt(key.Get(), 0, TRUE, 0, data, &length);
    return done && length == size ? 1 : 0;
}

int IsStoredBase64(const wchar_t* text)
{
    unsigned letters = 0;
    unsigned padding = 0;
    for (const wchar_t* p = text; p && *p; ++p) {
        if (IsStoredSpace(*p))
            continue;
        if (*p == L'=') {
            ++padding;
            continue;
        }
        if (Base64Value(*p) < 0 || padding)
            return 0;
        ++letters;
    }
    // Whole groups; a last group of two or three letters filled with "=".
    unsigned positions = letters + padding;
    return positions > 0 && positions % 4 == 0 && padding <= 2 && (padding == 0 || letters % 4 == 4 - padding) ? 1 : 0;
}

TextProtection ProgramTextProtection()
{
    TextProtection protection = {reinterpret_cast<const BYTE*>(PROGRAM_ENTROPY),
                                 static_cast<DWORD>(sizeof(PROGRAM_ENTROPY) - 1), ProtectedPassPhrase()};
    return protection;
}

const wchar_t PROTECTED_FORM_PREFIX[] = L"{DPAPI}";

int IsCurrentProtectedForm(const wchar_t* stored)
{
    size_t length = wcslen(PROTECTED_FORM_PREFIX);
    return stored && wcsncmp(stored, PROTECTED_FORM_PREFIX, length) == 0 ? 1 : 0;
}

int ProtectText(const wchar_t* text, const TextProtection& protection, WString& stored, SystemApiTable& api)
{
    if (!text)
        text = L"";
    DWORD size = static_cast<DWORD>(wcslen(text) + 1) * static_cast<DWORD>(sizeof(wchar_t));
    BYTE* buffer = static_cast<BYTE*>(malloc(size));
    if (!buffer)
        return 0;
    memcpy(buffer, text, size);
    DATA_BLOB clear = {size, buffer};
    DATA_BLOB entropy = {protection.entropySize, const_cast<BYTE*>(protection.entropy)};
    DATA_BLOB blob = {0, nullptr};
    // The system salts every call afresh, so no two values share a key stream; nothing may ask
    // the user.
    int done = api.CryptProtectData(&clear, nullptr, protection.entropy ? &entropy : nullptr, nullptr, nullptr,
                                    CRYPTPROTECT_UI_FORBIDDEN, &blob)
                   ? 1
                   : 0;
    WipeAndFree(buffer, size);
    if (!done)
        return 0;
    WString encoded;
    done = Base64Encode(blob.pbData, blob.cbData, encoded) && stored.Assign(PROTECTED_FORM_PREFIX) &&
           stored.Append(encoded);
    LocalFree(blob.pbData);
    return done;
}

namespace {

int UnprotectCurrentForm(const wchar_t* encoded, const TextProtection& protection, WString& text, SystemApiTable& api)
{
    if (!IsStoredBase64(encoded))
        return 0;
    size_t characters = wcslen(encoded);
    BYTE* buffer = static_cast<BYTE*>(malloc(characters + 4));
    if (!buffer)
        return 0;
    DATA_BLOB blob = {Base64Decode(encoded, buffer), buffer};
    DATA_BLOB entropy = {protection.entropySize, const_cast<BYTE*>(protection.entropy)};
    DATA_BLOB clear = {0, nullptr};
    int done = api.CryptUnprotectData(&blob, nullptr, protection.entropy ? &entropy : nullptr, nullptr, nullptr,
                                      CRYPTPROTECT_UI_FORBIDDEN, &clear)
                   ? 1
                   : 0;
    free(buffer);
    if (!done)
        return 0;
    done = TextFromTerminatedUnits(clear.pbData, clear.cbData, text);
    if (clear.pbData) {
        SecureZeroMemory(clear.pbData, clear.cbData);
        LocalFree(clear.pbData);
    }
    return done;
}

int UnprotectOlderForm(const wchar_t* stored, const char* passPhrase, WString& text)
{
    if (!IsStoredBase64(stored))
        return 0;
    size_t characters = wcslen(stored);
    BYTE* buffer = static_cast<BYTE*>(malloc(characters + 4));
    if (!buffer)
        return 0;
    DWORD length = Base64Decode(stored, buffer);
    int done = ApplyPassPhraseCipher(buffer, length, passPhrase, 0) && TextFromTerminatedUnits(buffer, length, text);
    WipeAndFree(buffer, characters + 4);
    return done;
}

}  // namespace

int UnprotectText(const wchar_t* stored, const TextProtection& protection, WString& text, SystemApiTable& api)
{
    if (!stored)
        return 0;
    if (IsCurrentProtectedForm(stored))
        return UnprotectCurrentForm(stored + wcslen(PROTECTED_FORM_PREFIX), protection, text, api);
    return UnprotectOlderForm(stored, protection.oldPassPhrase, text);
}
