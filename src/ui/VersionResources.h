// The program's path and folder and the values of a file's version block.
#pragma once

#include <windows.h>

#include "text/WString.h"

// Full path of `module` (the program's own when null), at most 260 code units; 1/0.
int GetModulePath(HMODULE module, WString& out);
// The path cut after its last '\' (which stays); empty when the path has none; 1/0.
int GetModuleFolder(HMODULE module, WString& out);
// The folder part of a path as GetModuleFolder cuts it.
void CutAfterLastBackslash(WString& path);

// File version of the file at `path` from its "FileVersion" text (German then US English string
// table), read as "%u.%u"; 1 when a text was found. Without one, the product version of the fixed
// record fills major and minor (and `text`), and the result is still 0. Missing numbers leave
// their outputs unchanged.
int ReadFileVersion(const wchar_t* path, unsigned* major, unsigned* minor, WString* text);

// (major & 0xFF) * 256 + (minor & 0xFF) of the module's file version, 1.1 when it cannot be read.
void GetVersionWord(HMODULE module, WORD* word, WString* text);

// Value `name` of the version block of `path` (the program's own file when null), from the German
// then the US English string table; 1/0, `out` unchanged on 0.
int ReadVersionString(WString& out, const wchar_t* name, const wchar_t* path);

// Window titles with the program's version.
class VersionReader
{
public:
    static const unsigned TITLE_LENGTH = 260;

    VersionReader();

    // "%s [%u.%02u]" of `name` and the module's file version (1.01 when nothing can be read), into
    // `out` (TITLE_LENGTH units) or the reader's own buffer.
    const wchar_t* FormatVersionTitle(const wchar_t* name, HMODULE module, wchar_t* out = nullptr);

private:
    wchar_t title[TITLE_LENGTH];
};
