// Texts of the program's string table by number.
#pragma once

#include <windows.h>

#include "core/ResourceLookup.h"

class StringLoader
{
public:
    // `languageMode` as for LoadStringResource: 0x400 user default, 0x800 system default,
    // 0 system UI language, any other value a language id.
    explicit StringLoader(HMODULE module = nullptr, WORD languageMode = LANGUAGE_MODE_USER_DEFAULT);

    // String `id` into `out` (STRING_BUFFER_LENGTH units) or, without one, into the loader's own
    // buffer, which holds it until the next such call; "?" when the table lacks it.
    const wchar_t* Load(UINT id, wchar_t* out = nullptr);

    HMODULE Module() const { return module; }
    WORD LanguageMode() const { return languageMode; }

private:
    HMODULE module;
    WORD languageMode;
    wchar_t textBuffer[STRING_BUFFER_LENGTH];
};
