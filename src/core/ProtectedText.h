// Protected form of a setting text: the text as UTF-16 with its terminator, encrypted with RC4
// under a key made from a pass phrase (MD5 of its narrow bytes), stored as Base64.
#pragma once

#include <windows.h>

#include "text/WString.h"

// The pass phrase of the program's protected values, fixed when the program is built.
const char* ProtectedPassPhrase();

// RFC 4648 Base64, "=" filling the last group, no line breaks.
int Base64Encode(const BYTE* data, DWORD size, WString& out);
// Decodes into `out`, which holds at least as many bytes as `text` has characters; characters
// outside the alphabet (line breaks, spaces) are skipped. The decoded length.
DWORD Base64Decode(const wchar_t* text, BYTE* out);

// RC4 over `data` in place, starting a fresh key stream from the pass phrase; CryptoAPI when a
// provider is there, else the program's own MD5 and RC4, which give the same bytes as the
// default provider's 128-bit key. 1 on success.
int ApplyPassPhraseCipher(BYTE* data, DWORD size, const char* passPhrase, int encrypt);
// The program's own derivation only (used where CryptoAPI is missing).
void ApplyStandInCipher(BYTE* data, DWORD size, const char* passPhrase);

// The stored text of `text`; 0 when it cannot be made.
int ProtectText(const wchar_t* text, const char* passPhrase, WString& stored);
// The text from its stored form; 0 when it cannot be decoded or decrypted.
int UnprotectText(const wchar_t* stored, const char* passPhrase, WString& text);
