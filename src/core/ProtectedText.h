// Protected form of a setting text (the profile password). Values are written in the current
// form: the text as UTF-16 with its terminator, protected by the Data Protection API for the
// current user with the program's entropy, stored as PROTECTED_FORM_PREFIX followed by the Base64
// of the protected blob. Values of the older form, which earlier versions wrote (Base64 of the
// text RC4-encrypted under a pass phrase's key), are still read; the next write replaces them.
#pragma once

#include <windows.h>

#include "platform/SystemApiTable.h"
#include "text/WString.h"

// Starts every value of the current form. '{' is outside the Base64 alphabet and is no white
// space, so no value of the older form starts with it.
extern const wchar_t PROTECTED_FORM_PREFIX[];

// What protected values are tied to.
struct TextProtection
{
    // Given to the Data Protection API with every value of the current form: a value protected
    // with other entropy (another program's) is not read.
    const BYTE* entropy;
    DWORD entropySize;
    // The RC4 key's pass phrase of values in the older form.
    const char* oldPassPhrase;
};

// The program's own: its entropy and the pass phrase its earlier versions wrote under.
TextProtection ProgramTextProtection();
// The pass phrase of the older form, fixed when the program is built.
const char* ProtectedPassPhrase();

// RFC 4648 Base64, "=" filling the last group, no line breaks.
int Base64Encode(const BYTE* data, DWORD size, WString& out);
// Decodes into `out`, which holds at least as many bytes as `text` has characters; characters
// outside the alphabet (line breaks, spaces) are skipped. The decoded length.
DWORD Base64Decode(const wchar_t* text, BYTE* out);
// 1 when `text` is whole Base64 groups of the alphabet, "=" only filling the last one, with
// nothing else but white space (which the older form's reader skipped too).
int IsStoredBase64(const wchar_t* text);

// RC4 over `data` in place, starting a fresh key stream from the pass phrase; CryptoAPI when a
// provider is there, else the program's own MD5 and RC4, which give the same bytes as the
// default provider's 128-bit key. 1 on success.
int ApplyPassPhraseCipher(BYTE* data, DWORD size, const char* passPhrase, int encrypt);
// The program's own derivation only (used where CryptoAPI is missing).
void ApplyStandInCipher(BYTE* data, DWORD size, const char* passPhrase);

// The stored text of `text` in the current form; 0 when it cannot be made (no Data Protection
// API, or it refuses).
int ProtectText(const wchar_t* text, const TextProtection& protection, WString& stored,
                SystemApiTable& api = SystemApi());
// The text from its stored form, current or older; 0 when the stored text is in neither form or
// does not open with `protection` (another user's, another program's, damaged).
int UnprotectText(const wchar_t* stored, const TextProtection& protection, WString& text,
                  SystemApiTable& api = SystemApi());
// 1 when `stored` is in the current form.
int IsCurrentProtectedForm(const wchar_t* stored);
