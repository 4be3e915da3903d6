// Resources of a module found for a language, with the fallback that lets resources stored under
// one language serve every user language, and the string table lookup built on it.
#pragma once

#include <windows.h>

// The language order tried: `language`; its primary language with the default sublanguage; the
// primary language alone; 0x409; 0x809; 9; 0x407. Returns the locked data (null when none of them
// has the resource or its size is 0) and its size when `size` is given.
const void* FindLocalizedResource(HMODULE module, LPCWSTR type, LPCWSTR name, LANGID language, DWORD* size);

// Language modes of the string lookup.
const WORD LANGUAGE_MODE_USER_DEFAULT = 0x400;
const WORD LANGUAGE_MODE_SYSTEM_DEFAULT = 0x800;
const WORD LANGUAGE_MODE_SYSTEM_UI = 0;

// The language that a mode stands for: 0x400 the user default, 0x800 the system default, 0 the
// system default UI language (9 where the system lacks it); any other value is a language itself.
LANGID LanguageForMode(WORD languageMode);

// Capacity of a string buffer: texts are cut to 599 characters and terminated.
const unsigned STRING_BUFFER_LENGTH = 600;

// Copies string `id` of the module's string table into `buffer` (STRING_BUFFER_LENGTH units) and
// returns `buffer`; a missing block or an empty entry gives "?".
wchar_t* LoadStringResource(HMODULE module, UINT id, WORD languageMode, wchar_t* buffer);
