#include "core/ResourceLookup.h"

#include "platform/SystemApiTable.h"

const void* FindLocalizedResource(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language, DWORD* size)
{
    const LANGID candidates[] = {
        language,
        static_cast<LANGID>((language & 0x3FF) | 0x400),
        static_cast<LANGID>(language & 0x3FF),
        0x409,
        0x809,
        9,
        0x407,
    };
    HRSRC found = nullptr;
    for (LANGID candidate : candidates) {
        found = FindResourceExW(module, type, name, candidate);
        if (found)
            break;
    }
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded)
        return nullptr;
    DWORD bytes = SizeofResource(module, found);
    if (bytes == 0)
        return nullptr;
    if (size)
        *size = bytes;
    return LockResource(loaded);
}

LANGID LanguageForMode(WORD languageMode)
{
    switch (languageMode) {
    case LANGUAGE_MODE_USER_DEFAULT:
        return GetUserDefaultLangID();
    case LANGUAGE_MODE_SYSTEM_DEFAULT:
        return GetSystemDefaultLangID();
    case LANGUAGE_MODE_SYSTEM_UI:
        return SystemApi().GetSystemDefaultUILanguage();
    default:
        return languageMode;
    }
}

wchar_t* LoadStringResource(HMODULE module, UINT id, WORD languageMode, wchar_t* buffer)
{
    if (!buffer)
        return nullptr;
    DWORD size = 0;
    // Sixteen strings per block; block n holds ids (n - 1) * 16 ... n * 16 - 1.
    const WORD* block = static_cast<const WORD*>(
        FindLocalizedResource(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), LanguageForMode(languageMode), &size));
    const WORD* entry = nullptr;
    unsigned length = 0;
    if (block) {
        const DWORD units = size / sizeof(WORD);
        DWORD position = 0;
        for (UINT index = 0; index <= id % 16 && position < units; ++index) {
            length = block[position];
            entry = block + position + 1;
            position += 1 + length;
            if (position > units) {
                // An entry that runs past the block's end is not a text.
                entry = nullptr;
                break;
            }
            if (index < id % 16)
                entry = nullptr;
        }
    }
    if (!entry || length == 0) {
        lstrcpyW(buffer, L"?");
        return buffer;
    }
    if (length > STRING_BUFFER_LENGTH - 1)
        length = STRING_BUFFER_LENGTH - 1;
    memcpy(buffer, entry, length * sizeof(wchar_t));
    buffer[length] = 0;
    return buffer;
}
