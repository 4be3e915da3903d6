#include "ui/StringLoader.h"

StringLoader::StringLoader(HMODULE module, WORD languageMode) : module(module), languageMode(languageMode)
{
    textBuffer[0] = 0;
}

const wchar_t* StringLoader::Load(UINT id, wchar_t* out)
{
    return LoadStringResource(module, id, languageMode, out ? out : textBuffer);
}
